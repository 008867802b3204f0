// The speed-up progress dialog, run modally as the program runs it: which panel the last speed-up
// leads to (the 360-second rule with the clock that went back), the trim on the worker with its bar,
// the result texts and what is recorded, the keys that must not close it, and closing it while its
// worker is held in the middle of a trim.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/ini_file.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "monitor/format/quantity_format.h"
#include "optimize/vireo_sys_perf_opt.h"
#include "speedup_test_support.h"

namespace {

using namespace speedup_test;

// Sends one message from another process, as any program of the session can; the helper's exit code.
DWORD SendFromAnotherProgram(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::wstring arguments = std::to_wstring(reinterpret_cast<UINT_PTR>(window)) + L" " +
                                   std::to_wstring(message) + L" " + std::to_wstring(wParam) + L" " +
                                   std::to_wstring(static_cast<UINT_PTR>(lParam));
    ChildProcess sender = StartProgram(TestProgramFolder() + L"\\send_message.exe", arguments);
    return sender.process ? WaitPumping(sender, 60000) : 2;
}
using namespace sysperfopt;

class SysPerfOptTest : public RealTablesTest {
protected:
    void SetUp() override { ASSERT_EQ(0, RunningSpeedUpWorkers()); }
    void TearDown() override {
        services_.trim->Release();
        EXPECT_TRUE(WaitUntil([] { return RunningSpeedUpWorkers() == 0; }));
    }

    void SeedIni(const std::string& text) { TempFolder::WriteBytes(ini_, text); }
    std::unique_ptr<CVireoSysPerfOpt> MakeDialog() {
        auto dialog = std::make_unique<CVireoSysPerfOpt>(&flags_, ini_, services_.Make());
        EXPECT_TRUE(dialog->LoadLayerResource(kLayoutId));
        flags_.progressDialogOpen = true;
        return dialog;
    }
    int VisiblePanel(CVireoSysPerfOpt& dialog) {
        int shown = 0;
        for (int panel : {kProgressPanel, kResultPanel, kJustOptimizedPanel}) {
            if (dialog.IsElementVisible(panel, false)) shown = shown == 0 ? panel : -1;
        }
        return shown;
    }

    TempFolder folder_;
    std::wstring ini_ = folder_.File(L"vellum.ini");
    TestServices services_;
    SpeedUpDialogFlags flags_;
};

TEST(IsJustOptimized, MinutesSinceTheLastSpeedUp) {
    const int64_t now = 1700000000;
    const struct {
        int64_t freeTime;
        bool expected;
    } cases[] = {
        {0, false},                       // never
        {now, true},                      // just now
        {now - 359, true},                // five whole minutes and 59 seconds
        {now - 360, false},               // six minutes
        {now + 1, false},                 // the clock went back
        {now + 100, false}, {-5, false},  // damage reads as a time long ago, or, unsigned, in the future
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, IsJustOptimized(c.freeTime, now)) << c.freeTime;
}

// The panel a run starts on, and whether it trims; the trims record their time.
TEST_F(SysPerfOptTest, LastSpeedUpDecidesBetweenTheJustOptimisedPanelAndATrim) {
    const int64_t now = services_.Now();
    const struct {
        const char* name;
        std::optional<int64_t> freeTime;  // none: no "vellum.ini"
        bool trims;
    } cases[] = {
        {"359 s ago", now - 359, false},
        {"360 s ago", now - 360, true},
        {"in the future", now + 100, true},
        {"no file", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileW(ini_.c_str());
        if (c.freeTime) SeedIni("[FreeMem]\r\nFreeTime=" + std::to_string(*c.freeTime) + "\r\n");
        const int enumerationsBefore = services_.trim->enumerations.load();

        auto dialog = MakeDialog();
        RunModalWith<CVireoSysPerfOpt>(*dialog, [&](CVireoSysPerfOpt& d) {
            if (!c.trims) {
                EXPECT_EQ(kJustOptimizedPanel, VisiblePanel(d));
                EXPECT_FALSE(d.WorkerStarted());
                EXPECT_EQ(0, RunningSpeedUpWorkers());
                if (c.freeTime && *c.freeTime == now - 359) SaveScreenshot(d.GetHwnd(), L"progress_just_optimised");
                ClickElement(d, kJustOptimizedOk);
                return;
            }
            EXPECT_TRUE(d.WorkerStarted());
            ASSERT_TRUE(WaitUntil([&] { return d.ResultShown(); }));
            EXPECT_EQ(kResultPanel, VisiblePanel(d));
            ClickElement(d, kResultOk);
        });
        EXPECT_FALSE(flags_.progressDialogOpen);
        EXPECT_EQ(0, dialog->GetEndValue());
        ASSERT_TRUE(WaitUntil([] { return RunningSpeedUpWorkers() == 0; }));
        if (c.trims) {
            EXPECT_EQ(enumerationsBefore + 1, services_.trim->enumerations.load());
            EXPECT_EQ(std::to_wstring(now), IniValue(ini_, L"FreeMem", L"FreeTime"));
            EXPECT_EQ(L"0", IniValue(ini_, L"FreeMem", L"LastFreeSize"));
        } else {
            EXPECT_EQ(enumerationsBefore, services_.trim->enumerations.load());
            EXPECT_EQ(std::to_wstring(*c.freeTime), IniValue(ini_, L"FreeMem", L"FreeTime"));
            EXPECT_EQ(L"<missing>", IniValue(ini_, L"FreeMem", L"FreeSize"));
        }
    }
}

// The bar follows the reports while the worker trims (none above 200 processes), and the result
// shows what this run and all runs freed.
TEST_F(SysPerfOptTest, BarWhileTrimmingThenResultTexts) {
    const struct {
        uint32_t processes;
        int holdAt;
        int barWhileHeld;
    } cases[] = {
        {4, 3, 50},     // reports (4,1) and (4,2) came before the third process
        {250, 150, 0},  // steps of 0: no value ever
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processes);
        SeedIni("[FreeMem]\r\nFreeSize=52428800\r\nLastFreeSize=5\r\n");
        services_.trim = std::make_shared<FakeTrimSystem>();
        services_.trim->processCount = c.processes;
        services_.trim->freedPerProcess = 100 * kMB / c.processes;
        services_.trim->holdAt = c.holdAt;
        const uint64_t freed = (100 * kMB / c.processes) * c.processes;

        auto dialog = MakeDialog();
        RunModalWith<CVireoSysPerfOpt>(*dialog, [&](CVireoSysPerfOpt& d) {
            EXPECT_EQ(kProgressPanel, VisiblePanel(d));
            ASSERT_TRUE(services_.trim->WaitUntilHeld());
            EXPECT_TRUE(WaitUntil([&] { return ProgressValue(d, kProgressBar) == c.barWhileHeld; }));
            if (c.processes == 4) SaveScreenshot(d.GetHwnd(), L"progress_trimming");
            services_.trim->Release();
            ASSERT_TRUE(WaitUntil([&] { return d.ResultShown(); }));
            EXPECT_EQ(kResultPanel, VisiblePanel(d));
            EXPECT_EQ(100, ProgressValue(d, kProgressBar));
            std::wstring freedText;
            std::wstring totalText;
            FormatByteSize(freed, freedText);
            FormatByteSize(freed + 52428800, totalText);
            EXPECT_EQ(L"Speed-up finished: " + freedText + L" of memory freed", ElementText(d, kFreedText));
            EXPECT_EQ(L"Freed by all speed-ups so far: " + totalText, ElementText(d, kHistoryText));
            if (c.processes == 4) {
                EXPECT_EQ(L"Speed-up finished: 100.00MB of memory freed", ElementText(d, kFreedText));
                EXPECT_EQ(L"Freed by all speed-ups so far: 150.00MB", ElementText(d, kHistoryText));
                SaveScreenshot(d.GetHwnd(), L"progress_result");
            }
            ClickElement(d, kCloseButton);
        });
        EXPECT_EQ(std::to_wstring(freed + 52428800), IniValue(ini_, L"FreeMem", L"FreeSize"));
        EXPECT_EQ(std::to_wstring(freed), IniValue(ini_, L"FreeMem", L"LastFreeSize"));
        EXPECT_EQ(std::to_wstring(services_.Now()), IniValue(ini_, L"FreeMem", L"FreeTime"));
        ASSERT_TRUE(WaitUntil([] { return RunningSpeedUpWorkers() == 0; }));
    }
}

// The trim starts once the dialog is up: making its window starts nothing, its loop starts the one
// worker; a dialog closed before its loop ran starts none, and a stray start message none either.
TEST_F(SysPerfOptTest, TrimStartsOnceTheDialogIsUpAndOnlyOnce) {
    services_.trim->processCount = 10;
    services_.trim->holdAt = 2;
    {
        auto dialog = MakeDialog();
        ASSERT_NE(nullptr, dialog->Create(nullptr, nullptr));
        EXPECT_FALSE(dialog->WorkerStarted());
        EXPECT_EQ(0, RunningSpeedUpWorkers());
        ASSERT_TRUE(WaitUntil([&] { return dialog->WorkerStarted(); }));
        ASSERT_TRUE(services_.trim->WaitUntilHeld());
        ::PostMessageW(dialog->GetHwnd(), 0x8405, 0, 0);
        dialog_test::Pump(50);
        EXPECT_EQ(1, services_.trim->enumerations.load());
        EXPECT_EQ(1, RunningSpeedUpWorkers());
        dialog->Close();
        services_.trim->Release();
        ASSERT_TRUE(WaitUntil([] { return RunningSpeedUpWorkers() == 0; }));
    }
    {
        auto dialog = MakeDialog();
        ASSERT_NE(nullptr, dialog->Create(nullptr, nullptr));
        dialog->Close();
        ::DestroyWindow(dialog->GetHwnd());
        dialog_test::Pump(50);
        EXPECT_FALSE(dialog->WorkerStarted());
        EXPECT_EQ(1, services_.trim->enumerations.load()) << "no second trim";
    }
}

// While the trim runs, Esc, Alt+F4, WM_CLOSE and Enter leave the dialog open (its bar is what the
// user waits for); once the result shows, Enter presses its OK, which has the keyboard's mark.
TEST_F(SysPerfOptTest, KeysWaitForTheTrimThenEnterPressesOk) {
    services_.trim->holdAt = 1;
    auto dialog = MakeDialog();
    RunModalWith<CVireoSysPerfOpt>(*dialog, [&](CVireoSysPerfOpt& d) {
        HWND window = d.GetHwnd();
        ASSERT_TRUE(services_.trim->WaitUntilHeld());
        EXPECT_EQ(window, ::GetFocus()) << "the dialog has the keyboard";
        for (const WPARAM key : {WPARAM{VK_ESCAPE}, WPARAM{VK_F4}, WPARAM{VK_RETURN}}) PressKey(window, key);
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        dialog_test::Pump(100);
        EXPECT_TRUE(::IsWindowVisible(window));
        EXPECT_FALSE(d.IsEnding());
        EXPECT_TRUE(d.IsWorking());
        services_.trim->Release();
        ASSERT_TRUE(WaitUntil([&] { return d.ResultShown(); }));
        EXPECT_FALSE(d.IsWorking());
        EXPECT_EQ(kResultOk, d.FocusedButton());
        EXPECT_TRUE(d.FindElement(kResultOk)->GetState() & UX_STATE_FOCUSED);
        PressKey(window, VK_RETURN);
        EXPECT_TRUE(d.IsEnding());
    });
    EXPECT_FALSE(flags_.progressDialogOpen);
}

// The just-optimised panel (nothing runs): Esc, Alt+F4 and WM_CLOSE close it, and so does Enter.
TEST_F(SysPerfOptTest, KeysCloseTheJustOptimisedPanel) {
    const struct {
        const char* what;
        WPARAM key;  // 0: WM_CLOSE
    } cases[] = {{"Esc", VK_ESCAPE}, {"Alt+F4", VK_F4}, {"WM_CLOSE", 0}, {"Enter", VK_RETURN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SeedIni("[FreeMem]\r\nFreeTime=" + std::to_string(services_.Now() - 10) + "\r\n");
        auto dialog = MakeDialog();
        RunModalWith<CVireoSysPerfOpt>(*dialog, [&](CVireoSysPerfOpt& d) {
            EXPECT_EQ(kJustOptimizedOk, d.FocusedButton());
            if (c.key != 0) {
                PressKey(d.GetHwnd(), c.key);
            } else {
                ::PostMessageW(d.GetHwnd(), WM_CLOSE, 0, 0);
                dialog_test::Pump(50);
            }
            EXPECT_TRUE(d.IsEnding());
        });
        EXPECT_FALSE(flags_.progressDialogOpen);
        EXPECT_EQ(0, services_.trim->enumerations.load());
    }
}

// The dialog is named in the taskbar and in Alt+Tab.
TEST_F(SysPerfOptTest, TheWindowHasATitle) {
    auto dialog = MakeDialog();
    std::wstring title;
    RunModalWith<CVireoSysPerfOpt>(*dialog, [&](CVireoSysPerfOpt& d) {
        wchar_t text[256] = L"";
        ::GetWindowTextW(d.GetHwnd(), text, 256);
        title = text;
        SaveScreenshot(d.GetHwnd(), L"progress_dialog_trimming");
        ClickElement(d, kCloseButton);
    });
    ASSERT_NE(nullptr, UxString::Get(621));
    EXPECT_EQ(UxString::Get(621), title);
    EXPECT_NE(std::wstring::npos, title.find(L"Quillon Memory Optimizer"));
}

// Closed in the middle of a trim: the dialog goes at once, the trim goes on unseen, and neither its
// later progress nor its result reaches the closed dialog, its destroyed object or "vellum.ini" -
// whether the worker wakes while the closed window still exists (the modal loop has not yet ended)
// or after the object has gone.
TEST_F(SysPerfOptTest, ClosingWhileTrimmingDropsTheRestOfTheRun) {
    for (const bool wakeBeforeTheWindowGoes : {true, false}) {
        SCOPED_TRACE(wakeBeforeTheWindowGoes ? "worker wakes while the window exists" : "worker wakes later");
        services_.trim = std::make_shared<FakeTrimSystem>();
        services_.trim->processCount = 10;
        services_.trim->freedPerProcess = kMB;
        services_.trim->holdAt = 4;
        auto dialog = MakeDialog();
        HWND window = nullptr;
        RunModalWith<CVireoSysPerfOpt>(*dialog, [&](CVireoSysPerfOpt& d) {
            window = d.GetHwnd();
            ASSERT_TRUE(services_.trim->WaitUntilHeld());
            EXPECT_TRUE(WaitUntil([&] { return ProgressValue(d, kProgressBar) == 30; }));
            EXPECT_TRUE(CWorkingSetTrimmer::GetInstance().HasProgressCallback());
            // The worker is held; the dialog still answers the mouse at once.
            ClickElement(d, kCloseButton);
            EXPECT_TRUE(d.IsEnding());
            if (wakeBeforeTheWindowGoes) {
                services_.trim->Release();
                ASSERT_TRUE(WaitUntil([] { return RunningSpeedUpWorkers() == 0; }));
                EXPECT_TRUE(::IsWindow(window));
                EXPECT_FALSE(d.ResultShown());
                EXPECT_EQ(30, ProgressValue(d, kProgressBar));
            }
        });
        EXPECT_FALSE(::IsWindow(window));
        EXPECT_FALSE(flags_.progressDialogOpen);
        EXPECT_FALSE(CWorkingSetTrimmer::GetInstance().HasProgressCallback());
        if (!wakeBeforeTheWindowGoes) {
            EXPECT_TRUE(services_.trim->Held());
            EXPECT_EQ(1, RunningSpeedUpWorkers());
            // The object goes too before the worker wakes.
            dialog.reset();
            services_.trim->Release();
        }
        ASSERT_TRUE(WaitUntil([] { return RunningSpeedUpWorkers() == 0; }));
        EXPECT_EQ(10, services_.trim->emptied.load());  // the trim itself went on to the end
        EXPECT_FALSE(FileExists(ini_));
    }
}

// Reports that are not its worker's - forged by another thread or program while the worker is held
// in the middle of its trim - neither move the bar nor show or record a result; the worker's own
// result still comes.
TEST_F(SysPerfOptTest, ReportsOfAnyoneButItsWorkerChangeNothing) {
    const std::string seeded = "[FreeMem]\r\nFreeSize=5\r\nFreeTime=7\r\nLastFreeSize=3\r\n";
    SeedIni(seeded);
    services_.trim->processCount = 10;
    services_.trim->freedPerProcess = kMB;
    services_.trim->holdAt = 4;
    auto dialog = MakeDialog();
    RunModalWith<CVireoSysPerfOpt>(*dialog, [&](CVireoSysPerfOpt& d) {
        HWND window = d.GetHwnd();
        ASSERT_TRUE(services_.trim->WaitUntilHeld());
        EXPECT_TRUE(WaitUntil([&] { return ProgressValue(d, kProgressBar) == 30; }));
        // The figures of the old message form (low and high 32 bits of the bytes freed), and
        // pointer-sized values that name nothing of this dialog.
        const struct {
            UINT message;
            WPARAM wParam;
            LPARAM lParam;
        } forged[] = {
            {WM_TRIM_DONE, 0x7FFFFFFF, 0x7FFF},
            {WM_TRIM_DONE, 0, 0},
            {WM_TRIM_PROGRESS, 100, 95},
            {WM_TRIM_PROGRESS, 0x10, 0},
        };
        std::atomic<bool> sent{false};
        std::thread other([&] {
            for (const auto& f : forged) ::SendMessageW(window, f.message, f.wParam, f.lParam);
            sent = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return sent.load(); }));
        other.join();
        for (const auto& f : forged) {
            EXPECT_EQ(0u, SendFromAnotherProgram(window, f.message, f.wParam, f.lParam));
        }
        EXPECT_FALSE(d.ResultShown());
        EXPECT_EQ(kProgressPanel, VisiblePanel(d));
        EXPECT_EQ(30, ProgressValue(d, kProgressBar));
        EXPECT_EQ(seeded, TempFolder::ReadBytes(ini_));

        services_.trim->Release();
        ASSERT_TRUE(WaitUntil([&] { return d.ResultShown(); }));
        ClickElement(d, kCloseButton);
    });
    EXPECT_EQ(std::to_wstring(5 + 10 * kMB), IniValue(ini_, L"FreeMem", L"FreeSize"));
    EXPECT_EQ(std::to_wstring(10 * kMB), IniValue(ini_, L"FreeMem", L"LastFreeSize"));
}

}  // namespace
