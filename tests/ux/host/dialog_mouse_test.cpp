// The dialog host's input: mouse messages posted to a real view as a user's actions produce them
// (hover, press, capture, release over the same or another element, double clicks, links, the
// header's drag and maximise), the tooltip, and the keyboard shortcuts of the dialog window.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "ux/dialog_test_support.h"
#include "uxframework/elements/window_registry.h"

using namespace dialog_test;

namespace {

// Drives a real dialog window with mouse, key and notification messages and checks what comes out.
// The fixture loads this layer and sends messages to the view's window. The view turns them into
// hover and pressed states, clicks and system commands, and RecordingDialog collects the results,
// while opened links land in a list of the fixture. Later tests put spy procedures in front of the
// dialog and a native list box, or send notifications from another thread and another process. The
// fixture is built anew for each test, so the recorded counts belong to that test alone.
const char kLayer[] =
    "<layer width=\"420\" height=\"300\" resize=\"1\">"
    "<header class=\"msgboxhead\" height=\"31\">"
    "<text id=\"9\" class=\"dlgtitle\" pos=\"25,10\">Title</text>"
    "<imgbtn id=\"60001\" class=\"linkimage\" skin=\"closebtn\" pos=\"-45,2\"/>"
    "</header>"
    "<body crbg=\"FFFFFF\">"
    "<button id=\"11\" class=\"normalbtn\" pos=\"20,20,110,48\">One</button>"
    "<button id=\"12\" class=\"normalbtn\" pos=\"130,20,220,48\" tip=\"Second button\">Two</button>"
    "<link id=\"13\" class=\"linktext\" pos=\"20,80\" href=\"https://example.com/page\">Web page</link>"
    "<link id=\"14\" class=\"linktext\" pos=\"20,110\" href=\"C:\\Windows\\System32\\cmd.exe\">Program</link>"
    "<text id=\"15\" pos=\"20,140\">Plain text</text>"
    "<check id=\"16\" pos=\"20,170\">Check</check>"
    "<button pos=\"240,20,330,48\" class=\"normalbtn\">No id</button>"
    "</body>"
    "<footer crbg=\"EEEEEE\" height=\"40\"/>"
    "</layer>";

class DialogMouse : public ::testing::Test {
protected:
    // The link opener is replaced before any element can be clicked, so a test records an address
    // instead of opening it. A failed ASSERT here keeps the test body from running, but TearDown
    // still runs.
    void SetUp() override {
        LoadRealTables();
        // The opener belongs to the class, not to one view, and this lambda keeps a pointer to the
        // fixture. TearDown has to take it out before the fixture is destroyed.
        CUxDialogView::SetLinkOpener([this](const std::wstring& href) { opened_.push_back(href); });
        ASSERT_TRUE(dialog_.LoadLayer(kLayer));
        // Left equals right and top equals bottom, so the rectangle carries a position but no
        // size.
        const RECT rect{100, 100, 100, 100};
        ASSERT_NE(dialog_.Create(nullptr, &rect), nullptr);
        ::SetWindowPos(dialog_.GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
        view_ = dialog_.GetView().GetHwnd();
        // Showing the window queues messages. They are handled here so that they do not mix with
        // the ones a test sends.
        Pump(30);
    }
    void TearDown() override {
        CUxDialogView::SetLinkOpener(nullptr);
        // A test that stops between press and release can leave the capture with the view. Capture
        // held by another window is left alone.
        if (::GetCapture() == view_) ::ReleaseCapture();
    }

    CUxWindow& Element(int id) {
        CUxWindow* element = dialog_.FindElement(id);
        EXPECT_NE(element, nullptr) << "element " << id;
        return *element;
    }
    // The rectangle is read at each call, in the view's coordinates. The header is 31 high, so
    // button 11 covers x 20 to 110 and y 51 to 79, and its centre is near 65,65.
    POINT At(int id) { return CenterOf(Element(id).GetRect()); }
    void Move(POINT p) { Mouse(view_, WM_MOUSEMOVE, p.x, p.y); }
    // The button flag is set while the button is down, as Windows reports it. Up leaves it out
    // because the button is already released by then.
    void Down(POINT p) { Mouse(view_, WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON); }
    void Up(POINT p) { Mouse(view_, WM_LBUTTONUP, p.x, p.y); }
    void DoubleClick(POINT p) { Mouse(view_, WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON); }

    RecordingDialog dialog_;
    HWND view_ = nullptr;
    std::vector<std::wstring> opened_;
};

TEST_F(DialogMouse, PressAndReleaseOnAButtonClicksItOnce) {
    const POINT one = At(11);
    Move(one);
    // The view reports the hovered element by handle, not by layer id, and 0 stands for none.
    EXPECT_EQ(dialog_.GetView().GetHoverElement(), Element(11).GetHandle());
    EXPECT_TRUE(Element(11).GetState() & UX_STATE_HOVER);
    Down(one);
    EXPECT_TRUE(Element(11).GetState() & UX_STATE_PRESSED);
    // With the capture, the release reaches the view even if the mouse has left the window by
    // then.
    EXPECT_EQ(::GetCapture(), view_);
    Up(one);
    EXPECT_FALSE(Element(11).GetState() & UX_STATE_PRESSED);
    EXPECT_NE(::GetCapture(), view_);
    ASSERT_EQ(dialog_.clicks.size(), 1u);
    EXPECT_EQ(dialog_.clicks[0].id, 11);
    // The reported class is the element's tag in the layer, not its class attribute, which is
    // "normalbtn" here.
    EXPECT_EQ(dialog_.clicks[0].className, "button");
}

// A click needs press and release on the same element; where the mouse went in between does not
// matter. The click count runs through the whole test: 0 after the first part, 1 after the second,
// and still 1 after the link.
TEST_F(DialogMouse, ReleasingElsewhereGivesNothingComingBackGivesOne) {
    const POINT one = At(11);
    const POINT two = At(12);
    // Press, move onto another element, release there.
    Move(one);
    Down(one);
    Move(two);
    EXPECT_EQ(dialog_.GetView().GetHoverElement(), Element(12).GetHandle()) << "hover follows the mouse while pressed";
    Up(two);
    EXPECT_TRUE(dialog_.clicks.empty());
    EXPECT_FALSE(Element(11).GetState() & UX_STATE_PRESSED);

    // Press, move off onto the body's background, come back, release.
    Move(one);
    Down(one);
    // This point is clear of the button without an id, which ends at y 79 (31 for the header plus
    // 48).
    Move(POINT{300, 150});
    Move(one);
    Up(one);
    ASSERT_EQ(dialog_.clicks.size(), 1u);
    EXPECT_EQ(dialog_.clicks[0].id, 11);

    // Press on a link, release outside the window: no click and no link opened.
    const POINT web = At(13);
    Move(web);
    Down(web);
    // A negative x is left of the view's client area. Windows delivers such positions to a window
    // that holds the capture.
    Move(POINT{-30, 150});
    Up(POINT{-30, 150});
    EXPECT_EQ(dialog_.clicks.size(), 1u);
    EXPECT_TRUE(opened_.empty());
}

// Windows reports the second press of a double click as WM_LBUTTONDBLCLK in place of
// WM_LBUTTONDOWN, so the sequence is down, up, double click, up. The first pair gives the click
// and the second pair adds none.
TEST_F(DialogMouse, DoubleClickOnAButtonGivesOneCommand) {
    const POINT one = At(11);
    Move(one);
    Down(one);
    Up(one);
    DoubleClick(one);
    Up(one);
    ASSERT_EQ(dialog_.clicks.size(), 1u);
    EXPECT_EQ(dialog_.clicks[0].id, 11);
    EXPECT_TRUE(dialog_.sysCommands.empty()) << "a button's double click does not maximise";
}

TEST_F(DialogMouse, LinksOpenWebAddressesOnlyAndSendNothing) {
    ClickElement(view_, Element(13));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], L"https://example.com/page");
    EXPECT_TRUE(dialog_.clicks.empty()) << "an element with a link and an id opens it and sends no click";

    ClickElement(view_, Element(14));
    EXPECT_EQ(opened_.size(), 1u) << "a program path is never handed to the shell";
    EXPECT_TRUE(dialog_.clicks.empty());
}

TEST_F(DialogMouse, ElementsWithoutIdAndDisabledElementsSendNothing) {
    // The button without an id cannot be found with FindElement, so it is hit by position: 240 to
    // 330 across and 51 to 79 down, header included.
    CUxWindow* noId = dialog_.GetView().HitTestElement(285, 60);
    ASSERT_NE(noId, nullptr);
    ASSERT_TRUE(noId->IsClass("button"));
    ClickElement(view_, *noId);
    EXPECT_TRUE(dialog_.clicks.empty());

    ASSERT_TRUE(dialog_.EnableElement(12, false));
    const POINT two = At(12);
    Move(two);
    EXPECT_FALSE(Element(12).GetState() & UX_STATE_HOVER) << "a disabled element is not lit";
    Down(two);
    // A press on a disabled element must not take the capture either, or later mouse messages
    // would go to the view with nothing pressed.
    EXPECT_NE(::GetCapture(), view_);
    EXPECT_FALSE(Element(12).GetState() & UX_STATE_PRESSED);
    Up(two);
    EXPECT_TRUE(dialog_.clicks.empty());

    // A check box toggles and reports its click.
    ClickElement(view_, Element(16));
    EXPECT_TRUE(dialog_.IsElementChecked(16));
    // This is the first click recorded in the test, which also confirms that the two elements
    // above sent none.
    ASSERT_EQ(dialog_.clicks.size(), 1u);
    EXPECT_EQ(dialog_.clicks[0].className, "check");
}

TEST_F(DialogMouse, HeaderDragsMaximisesAndHasButtons) {
    const POINT title = At(9);
    // Free header between the title, which starts at x 25, and the close button near the right
    // edge of a layer 420 wide.
    const POINT background{200, 15};
    Move(background);
    Down(background);
    Up(background);
    Down(title);
    Up(title);
    ASSERT_EQ(dialog_.sysCommands.size(), 2u);
    // 0xF012 is SC_MOVE (0xF010) with HTCAPTION (2) in the low four bits. Likewise 0xF032 below is
    // built on SC_MAXIMIZE and 0xF122 on SC_RESTORE, so a comparison with the plain SC_ constants
    // would fail.
    EXPECT_EQ(dialog_.sysCommands[0], 0xF012u) << "the header's background starts the window drag";
    EXPECT_EQ(dialog_.sysCommands[1], 0xF012u) << "so does a text in the header";
    EXPECT_TRUE(dialog_.clicks.empty());

    DoubleClick(background);
    ASSERT_EQ(dialog_.sysCommands.size(), 3u);
    EXPECT_EQ(dialog_.sysCommands[2], 0xF032u);

    ClickElement(view_, Element(60001));
    ASSERT_EQ(dialog_.clicks.size(), 1u);
    EXPECT_EQ(dialog_.clicks[0].id, 60001);
    EXPECT_EQ(dialog_.clicks[0].className, "imgbtn");

    // Maximised: no drag, and a double click restores.
    dialog_.swallowSysCommands = false;
    ::ShowWindow(dialog_.GetHwnd(), SW_MAXIMIZE);
    Pump(30);
    ASSERT_TRUE(::IsZoomed(dialog_.GetHwnd()));
    // Swallowing is off just for the real maximising. It is on again before the mouse messages,
    // because this part checks which commands are sent, not what the window does with them.
    dialog_.swallowSysCommands = true;
    // Empties the list so that index 0 below is the double click's command and the three earlier
    // ones do not count.
    dialog_.sysCommands.clear();
    Down(background);
    Up(background);
    EXPECT_TRUE(dialog_.sysCommands.empty());
    DoubleClick(background);
    ASSERT_EQ(dialog_.sysCommands.size(), 1u);
    EXPECT_EQ(dialog_.sysCommands[0], 0xF122u);
}

// The layer does allow resizing; it is nomaxsize that goes with the missing maximise command here.
// A second dialog is needed because the fixture's layer lacks that attribute.
TEST_F(DialogMouse, NoMaximiseOnDoubleClickWithoutResize) {
    RecordingDialog fixed;
    ASSERT_TRUE(
        fixed.LoadLayer("<layer width=\"200\" height=\"100\" resize=\"1\" nomaxsize=\"1\">"
                        "<header crbg=\"3C8FE0\" height=\"30\"/><body/></layer>"));
    const RECT rect{50, 50, 50, 50};
    ASSERT_NE(fixed.Create(nullptr, &rect), nullptr);
    ::ShowWindow(fixed.GetHwnd(), SW_SHOWNORMAL);
    // The point 100,10 lies in the empty header, 30 high, where the fixture's dialog would answer
    // with a maximise command.
    Mouse(fixed.GetView().GetHwnd(), WM_LBUTTONDBLCLK, 100, 10, MK_LBUTTON);
    EXPECT_TRUE(fixed.sysCommands.empty());
}

TEST_F(DialogMouse, EnterAndLeaveOfTheHostAndTheTooltip) {
    Move(At(11));
    Move(At(12));
    EXPECT_EQ(dialog_.enters, 1) << "only the first move after a leave reports an entry";
    EXPECT_TRUE(Element(12).GetState() & UX_STATE_HOVER);
    EXPECT_FALSE(Element(11).GetState() & UX_STATE_HOVER);

    HWND tooltip = dialog_.GetView().GetTooltip();
    ASSERT_NE(tooltip, nullptr);
    wchar_t tip[64] = L"";
    TTTOOLINFOW tool{};
    // The tooltip control identifies a tool by hwnd and uId together, here the dialog and the
    // view's handle. The size must be set before the call, and the text is copied into the buffer
    // that lpszText points to. If no tool matches, tip stays empty and the comparison fails.
    tool.cbSize = sizeof(tool);
    tool.hwnd = dialog_.GetHwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(view_);
    tool.lpszText = tip;
    ::SendMessageW(tooltip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(tip, L"Second button");

    ::SendMessageW(view_, WM_MOUSELEAVE, 0, 0);
    // The leave message is sent by hand, as no real mouse moves here. It has to clear the hover as
    // well, and it makes the next move count as a new entry.
    EXPECT_EQ(dialog_.leaves, 1);
    EXPECT_EQ(dialog_.GetView().GetHoverElement(), 0u);
    EXPECT_FALSE(Element(12).GetState() & UX_STATE_HOVER);
    Move(At(11));
    EXPECT_EQ(dialog_.enters, 2);
}

TEST_F(DialogMouse, WheelIsSwallowedAndCursorFollowsTheHoveredElement) {
    // The result 0 tells the sender that the wheel was handled, and the dialog's own counter shows
    // that it was not passed on.
    EXPECT_EQ(::SendMessageW(view_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(150, 150)), 0);
    EXPECT_EQ(dialog_.wheels, 0);

    Move(At(13));
    // A result of 1 ends the cursor handling, so the default procedure does not put the window
    // class's cursor back.
    EXPECT_EQ(::SendMessageW(view_, WM_SETCURSOR, reinterpret_cast<WPARAM>(view_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              1);
    // LoadCursorW with a null instance returns the shared system cursor, so equal handles mean the
    // same cursor.
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND)) << "a link shows the hand";
    Move(At(15));
    ::SendMessageW(view_, WM_SETCURSOR, reinterpret_cast<WPARAM>(view_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(DialogMouse, KeysAndCloseBecomeClicksOnOneAndTwo) {
    HWND window = dialog_.GetHwnd();
    ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    // Posted messages stay in the queue until they are pumped, and they come out in the order
    // posted: Escape gives 2, Return gives 1, closing gives 2.
    Pump(30);
    ASSERT_EQ(dialog_.clicks.size(), 3u);
    EXPECT_EQ(dialog_.clicks[0].id, 2);
    // No element was clicked, so the class name is empty. This tells a key or a close from a click
    // on an element with the same id.
    EXPECT_EQ(dialog_.clicks[0].className, "");
    EXPECT_EQ(dialog_.clicks[1].id, 1);
    EXPECT_EQ(dialog_.clicks[2].id, 2);
    EXPECT_TRUE(::IsWindow(window)) << "closing is the dialog's decision";

    // A disabled dialog swallows keys.
    ::EnableWindow(window, FALSE);
    ::SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    ::EnableWindow(window, TRUE);
    // EnableWindow holds back real input but not a message sent directly, so the dialog itself has
    // to ignore the key.
    EXPECT_EQ(dialog_.clicks.size(), 3u);
}

// Spies on the dialog window and on a native child, through window subclassing.
struct ChildSpy {
    // The procedures that the spies replaced. The spies call through them, and the test puts them
    // back at the end.
    WNDPROC dialogProc = nullptr;
    WNDPROC listProc = nullptr;
    int commands = 0;
    int notifies = 0;
    UINT reflected = 0;
};
// Global because a window procedure is a plain function and cannot capture the fixture.
ChildSpy g_spy;

// Counts what concerns child 113 and passes every message on, so the dialog behaves as it does
// without the spy.
LRESULT CALLBACK SpyDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == 113) ++g_spy.commands;
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->idFrom == 113) ++g_spy.notifies;
    return ::CallWindowProcW(g_spy.dialogProc, window, message, wParam, lParam);
}

LRESULT CALLBACK SpyList(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= 0x2000 && message < 0x3000) {
        // Keeps the latest reflected message and answers 77 without calling the list box, so a 77
        // returned by the view must have come from here.
        g_spy.reflected = message;
        return 77;
    }
    return ::CallWindowProcW(g_spy.listProc, window, message, wParam, lParam);
}

TEST_F(DialogMouse, NativeChildMessagesReachTheDialog) {
    // A list box child of the view, as "realwnd" elements place them.
    HWND list = ::CreateWindowExW(0, L"LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 10, 200, 100, 60, view_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(113)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // The reset has to come before the subclassing, since it would wipe the saved procedures. Each
    // one must be stored before the next message to its window, because the spy calls through it.
    g_spy = ChildSpy{};
    g_spy.dialogProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(dialog_.GetHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyDialog)));
    g_spy.listProc =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyList)));

    // Commands and notifications of the child go on to the dialog.
    ::SendMessageW(view_, WM_COMMAND, MAKEWPARAM(113, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    NMHDR header{list, 113, static_cast<UINT>(NM_CLICK)};
    ::SendMessageW(view_, WM_NOTIFY, 113, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(g_spy.commands, 1);
    EXPECT_EQ(g_spy.notifies, 1);

    // Owner-draw messages are reflected to the control as 0x2000 + message, with its answer.
    DRAWITEMSTRUCT draw{};
    draw.CtlID = 113;
    draw.hwndItem = list;
    EXPECT_EQ(::SendMessageW(view_, WM_DRAWITEM, 113, reinterpret_cast<LPARAM>(&draw)), 77);
    // WM_DRAWITEM is 0x002B, so the control sees 0x2000 + 0x2B = 0x202B. WM_MEASUREITEM (0x002C)
    // and WM_NOTIFY (0x004E) follow the same sum below.
    EXPECT_EQ(g_spy.reflected, 0x202Bu);
    MEASUREITEMSTRUCT measure{};
    // MEASUREITEMSTRUCT has no window handle, unlike DRAWITEMSTRUCT, so the child has to be found
    // by its id.
    measure.CtlID = 113;
    EXPECT_EQ(::SendMessageW(view_, WM_MEASUREITEM, 113, reinterpret_cast<LPARAM>(&measure)), 77);
    EXPECT_EQ(g_spy.reflected, 0x202Cu);
    NMHDR customDraw{list, 113, static_cast<UINT>(NM_CUSTOMDRAW)};
    EXPECT_EQ(::SendMessageW(view_, WM_NOTIFY, 113, reinterpret_cast<LPARAM>(&customDraw)), 77);
    EXPECT_EQ(g_spy.reflected, 0x204Eu);
    EXPECT_EQ(g_spy.notifies, 1) << "custom draw goes to the control, not the dialog";

    ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_spy.listProc));
    ::SetWindowLongPtrW(dialog_.GetHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_spy.dialogProc));
    ::DestroyWindow(list);
}

}  // namespace

namespace {

// Sends (or posts) one message from another process; the helper's exit code.
DWORD SendFromAnotherProgram(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool post) {
    const std::wstring arguments = std::to_wstring(reinterpret_cast<UINT_PTR>(window)) + L" " +
                                   std::to_wstring(message) + L" " + std::to_wstring(wParam) + L" " +
                                   std::to_wstring(static_cast<UINT_PTR>(lParam)) + (post ? L" post" : L"");
    ChildProcess sender = StartProgram(TestProgramFolder() + L"\\send_message.exe", arguments);
    // The wait keeps handling messages, because a message sent by the helper is answered by this
    // very thread; a plain wait would leave both sides waiting. The result 2 means that the helper
    // did not start.
    return sender.process ? WaitPumping(sender, 60000) : 2;
}

}  // namespace

// WM_NOTIFY carries a pointer into its sender's memory: a notification of another thread or program
// is never read (a bad pointer would crash the dialog, a good one would be taken for a click), while
// this thread's own notifications still arrive, also while it handles another thread's message.
TEST_F(DialogMouse, NotificationsOfOtherThreadsAndProgramsAreNotRead) {
    HWND window = dialog_.GetHwnd();
    // Windows keeps the lowest 64 KB of a process unmapped, so reading through this address would
    // crash.
    const LPARAM nowhere = 0x10;
    // The opposite case: readable memory in this process with a well-formed click on item 11.
    // Accepting it would not crash but would show up as an extra click.
    UxNmItemClick forged{};
    forged.hdr.hwndFrom = view_;
    forged.hdr.idFrom = CUxDialogView::kControlId;
    forged.hdr.code = UXN_CLICK;
    forged.itemId = 11;
    forged.className = "button";

    std::atomic<bool> done{false};
    // SendMessageW blocks the other thread until this one handles the message. That is why the
    // loop below pumps until done is set and joins afterwards; joining first would hang.
    std::thread other([&] {
        for (HWND target : {window, view_}) {
            ::SendMessageW(target, WM_NOTIFY, CUxDialogView::kControlId, nowhere);
            ::SendMessageW(target, WM_NOTIFY, CUxDialogView::kControlId, reinterpret_cast<LPARAM>(&forged));
        }
        // The host turns WM_CLOSE into a click on item 2, notified by this dialog's own thread.
        ::SendMessageW(window, WM_CLOSE, 0, 0);
        done = true;
    });
    while (!done) Pump(5);
    other.join();
    ASSERT_EQ(1u, dialog_.clicks.size()) << "only the dialog's own notification";
    EXPECT_EQ(2, dialog_.clicks[0].id);

    for (HWND target : {window, view_}) {
        // Wine refuses to send WM_NOTIFY between processes (Windows passes the pointer on as it is);
        // a posted one arrives everywhere.
        SendFromAnotherProgram(target, WM_NOTIFY, CUxDialogView::kControlId, nowhere, false);
        // Exit code 0 is required for the posted message. The result of the sent one above is
        // ignored, since it depends on the platform.
        EXPECT_EQ(0u, SendFromAnotherProgram(target, WM_NOTIFY, CUxDialogView::kControlId, nowhere, true));
        ::PostMessageW(target, WM_NOTIFY, CUxDialogView::kControlId, nowhere);
    }
    // The posted notifications, this thread's own among them, are handled in this call. The count
    // means something only after it.
    Pump(50);
    EXPECT_EQ(1u, dialog_.clicks.size());

    // This thread's own notifications are read as before.
    ClickElement(view_, Element(11));
    ASSERT_EQ(2u, dialog_.clicks.size());
    EXPECT_EQ(11, dialog_.clicks[1].id);
}
