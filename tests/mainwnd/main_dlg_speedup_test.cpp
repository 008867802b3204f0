// The main window with the real speed-up request and dialogs (a fake trim that can be held on its
// worker): the dialog belongs to the main window, which keeps sampling and painting behind it and
// shows the new summary once it closes; a second start's speed-up, the start-up speed-up and the
// quit event while a dialog is open.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/single_instance.h"
#include "helpers/host_table_writer.h"
#include "main_dlg_test_support.h"
#include "monitor/format/quantity_format.h"
#include "optimize/speedup_test_support.h"
#include "optimize/vireo_sys_perf_opt.h"
#include "optimize/vireo_wnd_optdlg.h"

namespace {

using mainwnd_test::MainDlgFixture;
using mainwnd_test::WaitUntil;
using speedup_test::kMB;

// Runs `step` on every tick of a thread timer (so inside whatever modal loop this thread runs)
// until it answers true, for at most a generous bound; `atBound` then ends what is open.
class PollingScript {
public:
    PollingScript(std::function<bool()> step, std::function<void()> atBound)
        : step_(std::move(step)), atBound_(std::move(atBound)), start_(::GetTickCount()) {
        Current() = this;
        id_ = ::SetTimer(nullptr, 0, 50, &PollingScript::Fire);
    }
    ~PollingScript() {
        if (id_) ::KillTimer(nullptr, id_);
        if (Current() == this) Current() = nullptr;
    }
    PollingScript(const PollingScript&) = delete;
    PollingScript& operator=(const PollingScript&) = delete;
    bool Finished() const { return finished_; }

private:
    static PollingScript*& Current() {
        static PollingScript* current = nullptr;
        return current;
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
        PollingScript* self = Current();
        if (!self || self->id_ != id || self->busy_) return;
        self->busy_ = true;
        const bool done = self->step_();
        const bool overdue = !done && ::GetTickCount() - self->start_ > speedup_test::kWaitMs;
        if (done || overdue) {
            ::KillTimer(nullptr, id);
            self->id_ = 0;
            self->finished_ = done;
            if (overdue && self->atBound_) self->atBound_();
        }
        self->busy_ = false;
    }

    std::function<bool()> step_;
    std::function<void()> atBound_;
    DWORD start_;
    UINT_PTR id_ = 0;
    bool busy_ = false;
    bool finished_ = false;
};

class MainWindowSpeedUp : public MainDlgFixture {
protected:
    void SetUp() override {
        MainDlgFixture::SetUp();
        speed.clock->store(now);
        speed.trim->processCount = 4;
        speed.trim->freedPerProcess = 10 * kMB;
        // The real request with its real dialogs; `inside` runs once in the first dialog's loop,
        // which it must end.
        services.speedUp = [this](ISpeedUpHost& host) {
            ++requests;
            // A request the test did not expect closes its dialog at once, so the test fails
            // instead of waiting for ever.
            std::unique_ptr<speedup_test::ModalScript> modal;
            if (inside || requests > 1) {
                modal = std::make_unique<speedup_test::ModalScript>(std::move(inside),
                                                                    [] { CloseSpeedUpDialogsOfThisThread(); });
                inside = nullptr;
            }
            RunSpeedUpRequest(host, speed.Make());
        };
    }

    void TearDown() override {
        speed.trim->Release();
        EXPECT_TRUE(speedup_test::WaitUntil([] { return RunningSpeedUpWorkers() == 0; }));
        MainDlgFixture::TearDown();
    }

    static HWND ProgressDialog() { return speedup_test::FindThreadWindow(CVireoSysPerfOpt::WindowClassName()); }

    // Their close buttons, for a test that left them open.
    static void CloseSpeedUpDialogsOfThisThread() {
        for (const std::wstring& name : {CVireoSysPerfOpt::WindowClassName(), CVireoWndOptdlg::WindowClassName()}) {
            if (HWND open = speedup_test::FindThreadWindow(name)) speedup_test::SendClick(open, 102);
        }
    }

    void SetQuitEvent() {
        base::UniqueHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, services.quitEventName.c_str()));
        ASSERT_TRUE(event.IsValid());
        ::SetEvent(event.Get());
    }

    // Empty while no speed-up has been recorded.
    std::wstring FreeTime() const {
        wchar_t value[64] = {};
        ::GetPrivateProfileStringW(L"FreeMem", L"FreeTime", L"", value, 64, services.settingsPath.c_str());
        return value;
    }

    speedup_test::TestServices speed;
    std::function<void()> inside;
    int requests = 0;
};

TEST_F(MainWindowSpeedUp, ProgressDialogBelongsToTheMainWindowWhichKeepsWorkingBehindIt) {
    speed.trim->holdAt = 2;
    Open();
    HWND main = dialog->GetHwnd();
    const std::wstring summaryBefore = dialog->GetSummaryText();
    // Another window of this thread is the active one when the button is clicked.
    base::UniqueWindow other(::CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 200,
                                               100, nullptr, nullptr, nullptr, nullptr));
    ::SetActiveWindow(other.Get());
    ASSERT_EQ(other.Get(), ::GetActiveWindow());

    HWND owner = nullptr;
    bool mainEnabled = true;
    int stage = 0;
    int samplesAtHold = 0;
    // Each step returns to the dialog's own loop: what happens to the main window meanwhile is
    // that loop's doing.
    PollingScript script(
        [&] {
            HWND progress = ProgressDialog();
            if (!progress) return false;
            switch (stage) {
                case 0:
                    if (!speed.trim->Held()) return false;
                    owner = ::GetWindow(progress, GW_OWNER);
                    mainEnabled = ::IsWindowEnabled(main) != FALSE;
                    samplesAtHold = system->queries;
                    ::InvalidateRect(View(), nullptr, FALSE);
                    stage = 1;
                    return false;
                case 1:
                    // The trim is held on its worker; the main window samples and repaints.
                    if (system->queries < samplesAtHold + 2 || ::GetUpdateRect(View(), nullptr, FALSE)) return false;
                    speedup_test::SaveScreenshot(main, L"main_window_progress_trimming");
                    speed.trim->Release();
                    stage = 2;
                    return false;
                default:
                    if (FreeTime().empty()) return false;
                    speedup_test::SaveScreenshot(main, L"main_window_progress_result");
                    speedup_test::SendClick(progress, sysperfopt::kResultOk);
                    return true;
            }
        },
        [] { CloseSpeedUpDialogsOfThisThread(); });
    ClickElement(ZMainDlg::kProgramsSpeedUpButton);

    EXPECT_TRUE(script.Finished()) << "stopped at stage " << stage;
    EXPECT_EQ(1, requests);
    EXPECT_EQ(main, owner) << "the dialog belongs to the main window, not to the active one";
    EXPECT_FALSE(mainEnabled) << "the main window is disabled while the dialog is open";
    EXPECT_TRUE(::IsWindowEnabled(main));
    // The summary tells of the speed-up as soon as the dialog has closed.
    std::wstring freed;
    FormatByteSize(40 * kMB, freed);
    EXPECT_NE(summaryBefore, dialog->GetSummaryText());
    EXPECT_EQ(FormatTableString(522, {freed}), dialog->GetSummaryText());
}

TEST_F(MainWindowSpeedUp, SecondStartsSpeedUpWhileADialogIsOpenDoesNothingNowOrLater) {
    Open();
    HWND main = dialog->GetHwnd();
    int columnWhileOpen = -1;
    inside = [&] {
        // As a second start's posted requests arrive: the speed-up, then the CPU sort.
        ::SendMessageW(main, kMsgActivate, kForwardSpeedUp, 0);
        ::SendMessageW(main, kMsgActivate, kForwardSortByCpu, 0);
        columnWhileOpen = dialog->GetSortColumn();
        speedup_test::SendClick(ProgressDialog(), sysperfopt::kCloseButton);
    };
    ClickElement(ZMainDlg::kProgramsSpeedUpButton);
    EXPECT_EQ(3, columnWhileOpen) << "the sort waits for the dialog";
    EXPECT_TRUE(WaitUntil([&] { return dialog->GetSortColumn() == 2; })) << "and comes after it";
    ASSERT_TRUE(WaitForSamples(2));
    EXPECT_EQ(1, requests) << "the speed-up asked for while the dialog was open is not run afterwards";
    EXPECT_EQ(nullptr, ProgressDialog());
}

TEST_F(MainWindowSpeedUp, StartUpSpeedUpFindsTheUsersSpeedUpUnderWayAndDoesNothing) {
    dialog = std::make_unique<ZMainDlg>(kRunModeSpeedUpAtStart, services);
    ASSERT_NE(nullptr, dialog->Create(nullptr, nullptr));
    ::SetWindowPos(dialog->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    bool startUpTimerCame = false;
    inside = [&] {
        startUpTimerCame = WaitUntil([&] { return !dialog->IsStartSpeedUpPending(); });
        speedup_test::SendClick(ProgressDialog(), sysperfopt::kCloseButton);
    };
    // The user's speed-up, before this thread has handled a single message.
    dialog->RequestSpeedUp();
    EXPECT_TRUE(startUpTimerCame) << "the start-up speed-up is settled while the dialog is open";
    ASSERT_TRUE(WaitForSamples(4));
    EXPECT_EQ(1, requests);
}

TEST_F(MainWindowSpeedUp, QuitEventClosesAnOpenSpeedUpDialogAndEndsTheRun) {
    speed.trim->holdAt = 1;
    Open();
    bool ending = false;
    bool dialogClosed = false;
    inside = [&] {
        ASSERT_TRUE(speed.trim->WaitUntilHeld());
        SetQuitEvent();
        ending = WaitUntil([&] { return dialog->IsEnding(); });
        // Close cleared the flag; the dialog's loop ends once this script returns.
        dialogClosed = !dialog->DialogFlags().progressDialogOpen;
    };
    ClickElement(ZMainDlg::kProgramsSpeedUpButton);
    EXPECT_TRUE(ending);
    EXPECT_TRUE(dialogClosed) << "the quit event closed the dialog";
    EXPECT_EQ(nullptr, ProgressDialog());
    EXPECT_TRUE(FreeTime().empty()) << "the interrupted trim is not recorded";
}


// The quit event while the checklist trims: the trim stops after the process it is at, so the
// program ends without waiting for the rest of the processes (a long trim takes up to a minute).
TEST_F(MainWindowSpeedUp, QuitEventWhileTheChecklistTrimsStopsTheTrim) {
    // A window of another program, unused for 4000 s: the request opens the checklist.
    const auto other = ShowOtherWindow(mainwnd_test::UniqueName(L"unused"));
    ASSERT_NE(nullptr, other->window);
    test_host::SharedTable usage;
    ASSERT_TRUE(usage.Create(services.windowUsageMapping, test_host::UsageMappingSize(test_host::kStandardCapacity)));
    usage.WriteUsageEntry(0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(other->window)), 4000);
    usage.WriteUsageHeader(1, test_host::kStandardCapacity);
    speed.trim->processCount = 1000;
    speed.trim->holdAt = 1;
    Open();
    ASSERT_TRUE(WaitUntil([&] {
        for (const CWindowRecord& record : dialog->OpenedWindows()) {
            if (record.window == other->window) return record.state == WindowState::Unused;
        }
        return false;
    }));

    bool checklistOpen = false;
    bool ending = false;
    inside = [&] {
        checklistOpen = speedup_test::FindThreadWindow(CVireoWndOptdlg::WindowClassName()) != nullptr;
        HWND checklist = speedup_test::FindThreadWindow(CVireoWndOptdlg::WindowClassName());
        if (checklist) speedup_test::SendClick(checklist, wndopt::kMainButton);
        ASSERT_TRUE(speed.trim->WaitUntilHeld());
        SetQuitEvent();
        ending = WaitUntil([&] { return dialog->IsEnding(); });
        // The process under way finishes; then the trim must not go on to the other 999.
        speed.trim->Release();
    };
    ClickElement(ZMainDlg::kProgramsSpeedUpButton);
    EXPECT_TRUE(checklistOpen);
    EXPECT_TRUE(ending);
    EXPECT_EQ(0, RunningSpeedUpWorkers()) << "the checklist waited for its worker";
    EXPECT_EQ(1, speed.trim->emptied.load()) << "the trim went on after the quit";
    EXPECT_TRUE(FreeTime().empty()) << "the interrupted run is not recorded";
    EXPECT_TRUE(::IsWindow(other->window)) << "no window was closed";
}

}  // namespace
