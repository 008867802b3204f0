// The speed-up request through a stand-in for the main window: which dialog a request opens (the
// checklist, the progress dialog, or the just-optimised message), the `check` switch with its
// 300-second rule, and that a request while a dialog is open does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/process_test_support.h"
#include "optimize/speedup_request.h"
#include "optimize/vireo_sys_perf_opt.h"
#include "optimize/vireo_wnd_optdlg.h"
#include "speedup_test_support.h"
#include "uxframework/msgbox/vireo_msgbox.h"

namespace {

using namespace speedup_test;
using process_test::ScriptedPrompt;

class FakeHost : public ISpeedUpHost {
public:
    explicit FakeHost(std::wstring ini) : ini_(std::move(ini)) {}

    void RefreshOpenedWindows() override {
        ++refreshes;
        shown = records;
    }
    const std::vector<CWindowRecord>& OpenedWindows() const override { return shown; }
    SpeedUpDialogFlags& DialogFlags() override { return flags; }
    void UpdateOptimizeSummary() override { ++summaries; }
    std::wstring SettingsPath() const override { return ini_; }

    std::vector<CWindowRecord> records;  // what the next refresh finds
    std::vector<CWindowRecord> shown;
    SpeedUpDialogFlags flags;
    int refreshes = 0;
    int summaries = 0;

private:
    std::wstring ini_;
};

CWindowRecord MadeUpRecord(uintptr_t window, WindowState state, const std::wstring& title) {
    CWindowRecord record;
    record.window = reinterpret_cast<HWND>(window);
    record.state = state;
    record.title = title;
    record.processId = 0x7FFFFFF0;
    return record;
}

// What a request showed: the dialogs found in its modal loop, by class.
struct Opened {
    int progress = 0;
    int checklist = 0;
};

class SpeedUpRequestTest : public RealTablesTest {
protected:
    void TearDown() override {
        services_.trim->Release();
        EXPECT_TRUE(WaitUntil([] { return RunningSpeedUpWorkers() == 0; }));
    }

    // Runs a request; the first dialog it opens is looked at from inside its loop and closed with
    // its close button (after `inside`, when given).
    Opened Request(const std::function<void()>& inside = nullptr) {
        Opened opened;
        ModalScript script(
            [&] {
                opened.progress = CountThreadWindows(CVireoSysPerfOpt::WindowClassName());
                opened.checklist = CountThreadWindows(CVireoWndOptdlg::WindowClassName());
                if (inside) inside();
            },
            [&] {
                for (const std::wstring& name :
                     {CVireoSysPerfOpt::WindowClassName(), CVireoWndOptdlg::WindowClassName()}) {
                    if (HWND dialog = FindThreadWindow(name)) SendClick(dialog, 102);
                }
            });
        RunSpeedUpRequest(host_, services_.Make(&prompt_));
        // A script that never ran: no dialog was opened.
        return opened;
    }

    void SeedIni(const std::string& text) { TempFolder::WriteBytes(ini_, text); }

    TempFolder folder_;
    std::wstring ini_ = folder_.File(L"vellum.ini");
    TestServices services_;
    ScriptedPrompt prompt_{IDOK};
    FakeHost host_{ini_};
};

TEST_F(SpeedUpRequestTest, OnlyDownloadsUnusedOpensTheProgressDialog) {
    host_.records = {
        MadeUpRecord(0x10, WindowState::Normal, L"editor"),
        MadeUpRecord(0x14, WindowState::Unused, L"Browser - 3\u4E2A\u6587\u4EF6\u6B63\u5728\u4E0B\u8F7D"),
        MadeUpRecord(0x18, WindowState::Unused, L"12\u4E2A\u6587\u4EF6\u6B63\u5728\u4E0B\u8F7D"),
    };
    const Opened opened = Request();
    EXPECT_EQ(1, opened.progress);
    EXPECT_EQ(0, opened.checklist);
    EXPECT_EQ(1, host_.refreshes);
    EXPECT_EQ(1, host_.summaries);
    EXPECT_FALSE(host_.flags.progressDialogOpen);
    EXPECT_TRUE(prompt_.questions.empty());
}

TEST_F(SpeedUpRequestTest, FrozenOrUnusedWindowOpensTheChecklist) {
    for (const WindowState state : {WindowState::Frozen, WindowState::Unused}) {
        host_.records = {MadeUpRecord(0x10, WindowState::Normal, L"editor"), MadeUpRecord(0x14, state, L"viewer")};
        const Opened opened = Request();
        EXPECT_EQ(0, opened.progress);
        EXPECT_EQ(1, opened.checklist);
        EXPECT_FALSE(host_.flags.oneClickDialogOpen);
    }
    EXPECT_EQ(2, host_.summaries);
}

// With `check` 0 the windows are not looked at; a speed-up at most 300 seconds ago (and not in the
// future) shows the message, anything else opens the progress dialog.
TEST_F(SpeedUpRequestTest, CheckZeroAndTheThreeHundredSecondRule) {
    host_.records = {MadeUpRecord(0x10, WindowState::Frozen, L"frozen")};
    const int64_t now = services_.Now();
    const struct {
        int64_t freeTime;
        bool message;
    } cases[] = {
        {now - 200, true},  {now - 300, true},  {now, true}, {now - 301, false},
        {now - 400, false}, {now + 100, false}, {0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(now - c.freeTime);
        SeedIni("[perfopt]\r\ncheck=0\r\n[FreeMem]\r\nFreeTime=" + std::to_string(c.freeTime) + "\r\n");
        prompt_.questions.clear();
        const int summaries = host_.summaries;
        const Opened opened = Request();
        EXPECT_EQ(0, host_.refreshes);
        EXPECT_EQ(0, opened.checklist);
        if (c.message) {
            EXPECT_EQ(0, opened.progress);
            ASSERT_EQ(1u, prompt_.questions.size());
            EXPECT_EQ(
                L"Memory was optimized just now, \\nso there is nothing more to free for the moment. \\nPlease try "
                L"again in a few minutes.",
                prompt_.questions[0].text);
            EXPECT_EQ(L"Quillon Memory Optimizer", prompt_.questions[0].caption);
            EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), prompt_.questions[0].style);
            EXPECT_EQ(summaries, host_.summaries);
        } else {
            EXPECT_EQ(1, opened.progress);
            EXPECT_TRUE(prompt_.questions.empty());
            EXPECT_EQ(summaries + 1, host_.summaries);
        }
    }
}

TEST_F(SpeedUpRequestTest, CheckOtherThanZeroOffersTheChecklist) {
    host_.records = {MadeUpRecord(0x10, WindowState::Frozen, L"frozen")};
    for (const char* check : {"1", "-5", "yes"}) {
        SCOPED_TRACE(check);
        SeedIni(std::string("[perfopt]\r\ncheck=") + check +
                "\r\n[FreeMem]\r\nFreeTime=" + std::to_string(services_.Now() - 10) + "\r\n");
        const Opened opened = Request();
        // "yes" reads as 0 through GetPrivateProfileInt: the checklist is off.
        EXPECT_EQ(std::string(check) == "yes" ? 0 : 1, opened.checklist);
    }
}

TEST_F(SpeedUpRequestTest, RequestWhileTheChecklistIsOpenDoesNothing) {
    host_.records = {MadeUpRecord(0x10, WindowState::Frozen, L"frozen")};
    int nestedProgress = -1;
    const Opened opened = Request([&] {
        // The main window stays responsive behind the dialog; its button asks again.
        ModalScript nested([&] { nestedProgress = CountThreadWindows(CVireoSysPerfOpt::WindowClassName()); }, nullptr);
        RunSpeedUpRequest(host_, services_.Make(&prompt_));
        EXPECT_FALSE(nested.Ran());
        EXPECT_EQ(1, CountThreadWindows(CVireoWndOptdlg::WindowClassName()));
        EXPECT_TRUE(host_.flags.oneClickDialogOpen);
    });
    EXPECT_EQ(1, opened.checklist);
    EXPECT_EQ(-1, nestedProgress);
    EXPECT_EQ(2, host_.refreshes);
    EXPECT_EQ(1, host_.summaries);
    EXPECT_FALSE(host_.flags.oneClickDialogOpen);

    // Once it is closed, the next request opens it again.
    const Opened again = Request();
    EXPECT_EQ(1, again.checklist);
    EXPECT_EQ(2, host_.summaries);
}

TEST_F(SpeedUpRequestTest, RequestWhileTheProgressDialogIsOpenDoesNothing) {
    services_.trim->holdAt = 1;
    const Opened opened = Request([&] {
        ASSERT_TRUE(services_.trim->WaitUntilHeld());
        RunSpeedUpRequest(host_, services_.Make(&prompt_));
        EXPECT_EQ(1, CountThreadWindows(CVireoSysPerfOpt::WindowClassName()));
        EXPECT_EQ(1, services_.trim->enumerations.load());
    });
    EXPECT_EQ(1, opened.progress);
    EXPECT_EQ(1, host_.summaries);
    EXPECT_FALSE(host_.flags.progressDialogOpen);
}

// The real skinned message box, answered with its OK button.
TEST_F(SpeedUpRequestTest, JustOptimisedMessageInTheSkinnedBox) {
    SeedIni("[perfopt]\r\ncheck=0\r\n[FreeMem]\r\nFreeTime=" + std::to_string(services_.Now() - 60) + "\r\n");
    bool seen = false;
    ModalScript script(
        [&] {
            HWND box = FindThreadWindow(CVireoMsgBox::WindowClassName());
            ASSERT_NE(nullptr, box);
            seen = true;
            SaveScreenshot(box, L"request_just_optimised_message");
            SendClick(box, 1);  // Enter does nothing
            EXPECT_TRUE(::IsWindowVisible(box));
        },
        [&] {
            if (HWND box = FindThreadWindow(CVireoMsgBox::WindowClassName())) {
                // The box ends on a click of a "button" element: its OK.
                UxNmItemClick record{};
                record.hdr.hwndFrom = box;
                record.hdr.idFrom = CUxDialogView::kControlId;
                record.hdr.code = UXN_CLICK;
                record.itemId = IDOK;
                record.className = "button";
                ::SendMessageW(box, WM_NOTIFY, CUxDialogView::kControlId, reinterpret_cast<LPARAM>(&record));
            }
        });
    SpeedUpServices services = services_.Make();
    services.prompt = nullptr;  // the program's own box
    RunSpeedUpRequest(host_, services);
    EXPECT_TRUE(seen);
    EXPECT_EQ(0, host_.summaries);
    EXPECT_EQ(0, CountThreadWindows(CVireoSysPerfOpt::WindowClassName()));
}

}  // namespace
