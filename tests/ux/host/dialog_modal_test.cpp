// The dialog host's modal run: the owner disabled and given back, centring, EndModal waking the
// loop, a WM_QUIT left for the outer loop, and the failures that make RunModal answer 0.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ux/dialog_test_support.h"

using namespace dialog_test;

namespace {

// These tests drive a real modal dialog over a real owner window. RunModal blocks, so each test
// first loads a layer, hooks its callbacks and arms timed steps, then enters the run and lets
// those steps act from inside its message loop. What the steps see is kept in locals and checked
// after the run returns, when the dialog window no longer exists. A watchdog declared just before
// each run gives it an answer of its own if nothing else ends it.
const char kSmallLayer[] =
    "<layer width=\"200\" height=\"100\"><header class=\"msgboxhead\" height=\"31\"/>"
    "<body crbg=\"FFFFFF\"><button id=\"7\" class=\"normalbtn\" pos=\"10,10,90,38\">End</button></body></layer>";

// The owner's procedure in the test of the opening: it records a question another thread sends
// and a message posted to it.
constexpr UINT kAsked = WM_APP + 17;
constexpr UINT kPosted = WM_APP + 18;
std::atomic<bool> g_answered{false};
bool g_postedHandled = false;
// The procedure AnsweringProc replaced. It must be set before AnsweringProc is installed, because
// every message but the two test ones is forwarded through it.
WNDPROC g_chained = nullptr;

LRESULT CALLBACK AnsweringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAsked) {
        g_answered = true;
        return 1;
    }
    if (message == kPosted) {
        g_postedHandled = true;
        return 0;
    }
    // CallWindowProcW is needed because the value GetWindowLongPtrW returns for a procedure may be
    // a handle, not an address that can be called directly.
    return ::CallWindowProcW(g_chained, window, message, wParam, lParam);
}

// A plain visible top-level window to own the dialogs.
class OwnerWindow {
public:
    OwnerWindow() {
        // The class stays registered for the life of the process while each test builds its own
        // owner, so the static makes registration happen once; a second attempt under the same
        // name would fail.
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &::DefWindowProcW;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"DialogModalTestOwner";
            return ::RegisterClassExW(&wc) != 0;
        }();
        (void)registered;
        // Position and size matter: they give the rectangle (100,100)-(600,500) from which the
        // centring test takes its expected numbers.
        window_ = ::CreateWindowExW(0, L"DialogModalTestOwner", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                    500, 400, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~OwnerWindow() {
        if (window_) ::DestroyWindow(window_);
    }
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

class DialogModal : public ::testing::Test {
protected:
    void SetUp() override {
        LoadRealTables();
        // A fatal failure in SetUp keeps the test body from running without an owner.
        ASSERT_NE(owner_.Get(), nullptr);
        Pump(20);
    }
    // Built with the fixture before SetUp and destroyed after the test body, so it outlives the
    // dialogs declared there.
    OwnerWindow owner_;
};

TEST_F(DialogModal, EndModalEndsTheRunAndGivesTheOwnerBack) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.LoadLayer(kSmallLayer));
    bool ownerDisabledDuringRun = false;
    bool visibleDuringRun = false;
    RECT placed{};
    TimedSteps steps(50, {[&] {
                         ownerDisabledDuringRun = !::IsWindowEnabled(owner_.Get());
                         visibleDuringRun = ::IsWindowVisible(dialog.GetHwnd()) != FALSE;
                         ::GetWindowRect(dialog.GetHwnd(), &placed);
                         // The rectangle and flags above have to be read before this call, since
                         // the window is gone once RunModal returns.
                         dialog.EndModal(42);
                     }});
    ModalWatchdog watchdog1(EndWithWatchdogAnswer(dialog));
    EXPECT_EQ(dialog.RunModal(owner_.Get()), 42);
    EXPECT_TRUE(ownerDisabledDuringRun);
    EXPECT_TRUE(visibleDuringRun);
    // Centred over the owner (100,100)-(600,500).
    EXPECT_TRUE(SameRect(placed, RECT{250, 250, 450, 350}));
    EXPECT_TRUE(::IsWindowEnabled(owner_.Get()));
    EXPECT_EQ(dialog.GetHwnd(), nullptr) << "the window is destroyed after the run";
    EXPECT_FALSE(dialog.IsEnding()) << "the end flag is cleared for the next run";

    // The object runs again, this time ended by a click on its button.
    dialog.onClick = [](RecordingDialog& d, const Click& click) {
        if (click.id == 7) d.EndModal(7);
    };
    // The element is looked up when the step runs, not here, because the window of the second run
    // does not exist yet.
    TimedSteps click(50, {[&] { ClickElement(dialog.GetView().GetHwnd(), *dialog.FindElement(7), false); }});
    ModalWatchdog watchdog2(EndWithWatchdogAnswer(dialog));
    EXPECT_EQ(dialog.RunModal(owner_.Get()), 7);
    // The counter belongs to the object and adds up over both runs, so 2 means one initialisation
    // for each.
    EXPECT_EQ(dialog.initDialogs, 2);
    EXPECT_TRUE(::IsWindowEnabled(owner_.Get()));
}

TEST_F(DialogModal, EscapeInAModalDialogReachesItsHandler) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.LoadLayer(kSmallLayer));
    dialog.onClick = [](RecordingDialog& d, const Click& click) {
        // Escape arrives as a click with the id IDCANCEL, and it is the handler that ends the run.
        if (click.id == IDCANCEL) d.EndModal(click.id);
    };
    // Posted, not sent, so that the key goes through the queue the modal loop reads; a sent
    // message would go straight to the window procedure.
    TimedSteps steps(50, {[&] { ::PostMessageW(dialog.GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0); }});
    ModalWatchdog watchdog3(EndWithWatchdogAnswer(dialog));
    EXPECT_EQ(dialog.RunModal(owner_.Get()), IDCANCEL);
}

TEST_F(DialogModal, AFailedLayerShowsNothingAndRestoresTheOwner) {
    // Three ways to have no layer: none loaded, a wrong root element and markup that is cut off.
    // The cast lets the list deduce one element type, as a bare nullptr would not match the
    // strings.
    for (const char* text : {static_cast<const char*>(nullptr), "<notalayer/>", "<layer"}) {
        RecordingDialog dialog;  // layout id 0: nothing to load by itself
        if (text) {
            EXPECT_FALSE(dialog.LoadLayer(text));
        }
        ModalWatchdog watchdog4(EndWithWatchdogAnswer(dialog));
        EXPECT_EQ(dialog.RunModal(owner_.Get()), 0);
        EXPECT_TRUE(::IsWindowEnabled(owner_.Get()));
        EXPECT_EQ(dialog.initDialogs, 0);
        EXPECT_EQ(dialog.GetHwnd(), nullptr);
    }
    RecordingDialog missing(876543);
    ModalWatchdog watchdog5(EndWithWatchdogAnswer(missing));
    EXPECT_EQ(missing.RunModal(owner_.Get()), 0);
    EXPECT_TRUE(::IsWindowEnabled(owner_.Get()));

    // An owner that was already disabled is left disabled.
    ::EnableWindow(owner_.Get(), FALSE);
    // No layer is loaded here either, so the run fails while the owner is already disabled;
    // RunModal must put back the state it found, not simply enable the owner.
    RecordingDialog again;
    ModalWatchdog watchdog6(EndWithWatchdogAnswer(again));
    EXPECT_EQ(again.RunModal(owner_.Get()), 0);
    EXPECT_FALSE(::IsWindowEnabled(owner_.Get()));
    ::EnableWindow(owner_.Get(), TRUE);
}

TEST_F(DialogModal, ADialogThatDestroysItselfWhileInitialisingCountsAsFailed) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.LoadLayer(kSmallLayer));
    dialog.onInit = [](RecordingDialog& d) { ::DestroyWindow(d.GetHwnd()); };
    ModalWatchdog watchdog7(EndWithWatchdogAnswer(dialog));
    EXPECT_EQ(dialog.RunModal(owner_.Get()), 0);
    // One initialisation tells this case from a failed layer, where the count stays 0.
    EXPECT_EQ(dialog.initDialogs, 1);
    EXPECT_TRUE(::IsWindowEnabled(owner_.Get()));
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

TEST_F(DialogModal, AQuitMessageEndsTheLoopAndStaysForTheOuterLoop) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.LoadLayer(kSmallLayer));
    TimedSteps steps(50, {[] { ::PostQuitMessage(5); }});
    ModalWatchdog watchdog8(EndWithWatchdogAnswer(dialog));
    EXPECT_EQ(dialog.RunModal(owner_.Get()), 0);
    EXPECT_TRUE(::IsWindowEnabled(owner_.Get()));
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    MSG message{};
    // Taking WM_QUIT out of the queue also keeps it from ending the message loops of later tests
    // on this thread.
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 5u);
}

// While the window is being built the thread answers what other threads send (a caller waiting
// on it is not held until the window shows), while what was posted to it waits for the loop.
TEST_F(DialogModal, OpeningAnswersSentMessagesBeforeInitialisingAndKeepsPostedOnesForTheLoop) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.LoadLayer(kSmallLayer));
    bool answeredBeforeInit = false;
    bool postedBeforeInit = false;
    // The owner stands for a window of this thread that another thread asks something.
    const HWND owner = owner_.Get();
    auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(owner, GWLP_WNDPROC));
    g_chained = previous;
    // Both flags are globals, so they are reset before the procedure that sets them is installed.
    g_answered = false;
    g_postedHandled = false;
    ::SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AnsweringProc));
    // The send blocks this helper thread until the owner's thread answers; the timeout of 60000 ms
    // bounds the wait so that the join below cannot hang for good.
    std::thread asker([owner] {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(owner, kAsked, 0, 0, SMTO_NORMAL, 60000, &result);
    });
    // The question is waiting in this thread's queue before the run starts.
    const DWORD start = ::GetTickCount();
    while (!(HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) && ::GetTickCount() - start < 60000) ::Sleep(5);
    // Neither GetQueueStatus nor Sleep dispatches messages, so the question is still unanswered
    // when this one is queued behind it.
    EXPECT_TRUE(::PostMessageW(owner, kPosted, 0, 0));
    // Both flags are copied at the moment of initialisation, because by the end of the run they no
    // longer show which came first.
    dialog.onInit = [&](RecordingDialog&) {
        answeredBeforeInit = g_answered.load();
        postedBeforeInit = g_postedHandled;
    };
    TimedSteps steps(50, {[&] { dialog.EndModal(1); }});
    ModalWatchdog watchdog(EndWithWatchdogAnswer(dialog));
    EXPECT_EQ(dialog.RunModal(owner), 1);
    // Joining before the run would block the very thread that has to answer the question.
    asker.join();
    ::SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    EXPECT_TRUE(answeredBeforeInit) << "the waiting caller was answered only once the window was up";
    EXPECT_FALSE(postedBeforeInit) << "a posted message ran before the dialog was initialised";
    EXPECT_TRUE(g_postedHandled) << "the loop handles what was posted";
}

TEST_F(DialogModal, AHiddenOrMinimisedOwnerCentresOnTheWorkArea) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.LoadLayer(kSmallLayer));
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in first.
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(owner_.Get(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    for (int show : {SW_HIDE, SW_MINIMIZE}) {
        ::ShowWindow(owner_.Get(), show);
        Pump(20);
        RECT placed{};
        TimedSteps steps(50, {[&] {
                             ::GetWindowRect(dialog.GetHwnd(), &placed);
                             dialog.EndModal(1);
                         }});
        ModalWatchdog watchdog9(EndWithWatchdogAnswer(dialog));
        EXPECT_EQ(dialog.RunModal(owner_.Get()), 1);
        // With a work area from 0 to 1920, for example, the 200 wide dialog starts at (1920 - 200)
        // / 2 = 860. The streamed value tells which show state failed.
        EXPECT_EQ(placed.left, work.left + ((work.right - work.left) - 200) / 2) << show;
        EXPECT_EQ(placed.top, work.top + ((work.bottom - work.top) - 100) / 2) << show;
        ::ShowWindow(owner_.Get(), SW_RESTORE);
        Pump(20);
    }

    RECT placed{};
    // A given rectangle is kept as it is.
    const RECT rect{30, 40, 130, 90};
    TimedSteps again(50, {[&] {
                         ::GetWindowRect(dialog.GetHwnd(), &placed);
                         dialog.EndModal(2);
                     }});
    ModalWatchdog watchdog10(EndWithWatchdogAnswer(dialog));
    // Centring over the restored owner would give (250,250), so 30 and 40 show that the rectangle
    // takes precedence over the owner.
    EXPECT_EQ(dialog.RunModal(owner_.Get(), &rect), 2);
    EXPECT_EQ(placed.left, 30);
    EXPECT_EQ(placed.top, 40);
}

TEST_F(DialogModal, AWatchdogEndsARunThatNothingElseEndsAndSaysSo) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.LoadLayer(kSmallLayer));
    // Declared outside the block below because the watchdog lives only inside it, while the
    // results are checked afterwards.
    int answer = 0;
    bool fired = false;
    // The macro catches the failure the watchdog reports and passes only if there is exactly one,
    // non-fatal, containing this text; the 300 in the text is the limit given to the watchdog.
    EXPECT_NONFATAL_FAILURE(
        {
            ModalWatchdog watchdog(EndWithWatchdogAnswer(dialog), "a run nobody ends", 300);
            answer = dialog.RunModal(owner_.Get());
            fired = watchdog.Fired();
        },
        "a run nobody ends was still running after 300 ms");
    EXPECT_TRUE(fired);
    EXPECT_EQ(answer, kWatchdogAnswer);
    EXPECT_TRUE(::IsWindowEnabled(owner_.Get()));
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

}  // namespace
