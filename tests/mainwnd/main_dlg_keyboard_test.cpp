// The main window from the keyboard: the focus in the shown list with its focus mark, the list keys
// wherever the focus is in the window, Enter, Delete and the menu keys on program and window rows,
// typing to find a program, the tab keys and F5. Keys are posted as the keyboard sends them and run
// through the window's own pre-translation, as its modal loop runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "common/bitmap_file.h"
#include "end_to_end_support.h"
#include "main_dlg_test_support.h"

namespace {

using namespace mainwnd_test;

// The focus mark's colour in the program's skin.
constexpr unsigned kFocusMark = 0x7BA7DC;

class MainKeys : public MainDlgFixture {
protected:
    void TearDown() override {
        if (dialog && ::IsChild(dialog->GetHwnd(), ::GetFocus())) ::SetFocus(nullptr);
        MainDlgFixture::TearDown();
    }

    // Opens the window, makes it the active one and waits for the focus to arrive in the list.
    void OpenActive(int runMode = 3) {
        Open(runMode);
        ::SetForegroundWindow(dialog->GetHwnd());
        ASSERT_TRUE(WaitUntil([&] { return ::GetFocus() == ProcessList().GetHwnd(); }))
            << "the programs list has the keyboard";
        ProcessList().SetTickSource([this] { return ticks; });
    }

    // The messages of this thread as the window's modal loop runs them: its pre-translation first.
    void PumpKeys(DWORD ms = 30) {
        const DWORD start = ::GetTickCount();
        do {
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (dialog && dialog->FilterMessage(&message)) continue;
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            ::Sleep(1);
        } while (::GetTickCount() - start < ms);
    }

    // A key pressed and released on `target` with the modifier keys `held` down (the thread's
    // keyboard state, which is what GetKeyState reads). F10 comes as a system key.
    void Key(HWND target, int key, std::initializer_list<int> held = {}) {
        BYTE saved[256];
        BYTE state[256];
        ::GetKeyboardState(saved);
        ::GetKeyboardState(state);
        for (int modifier : held) state[modifier] |= 0x80;
        ::SetKeyboardState(state);
        const bool system = key == VK_F10;
        const UINT scan = ::MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
        ::PostMessageW(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(key),
                       static_cast<LPARAM>(1 | (scan << 16)));
        PumpKeys();
        ::PostMessageW(target, system ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(key),
                       static_cast<LPARAM>(1 | (scan << 16) | (1u << 30) | (1u << 31)));
        PumpKeys();
        ::SetKeyboardState(saved);
    }
    void Type(HWND target, const std::wstring& text) {
        for (wchar_t c : text) ::PostMessageW(target, WM_CHAR, c, 1);
        PumpKeys();
    }

    HWND Main() { return dialog->GetHwnd(); }
    HWND ProcessListWindow() { return ProcessList().GetHwnd(); }
    CUxNetMonitorListBox& WindowList() { return dialog->GetWindowView().List(); }
    int Selected(CUxNetMonitorListBox& list) { return list.GetSelectedIndex(); }

    // Whether the list shows the focus mark along the top of row `row` (read from the screen).
    bool MarkOn(CUxNetMonitorListBox& list, int row) {
        ::UpdateWindow(list.GetHwnd());
        RECT rect{};
        if (!list.GetItemRect(row, rect)) return false;
        const base::MemoryCanvas canvas = end_to_end::CaptureWindow(list.GetHwnd());
        return PixelAt(canvas, 60, rect.top + 1) == kFocusMark && PixelAt(canvas, 1, rect.top + 10) == kFocusMark;
    }

    // Where the keyboard opens a row's menu: under the row's first line, where its name starts.
    POINT MenuPointOf(CUxNetMonitorListBox& list, int row, int lineHeight) {
        RECT rect{};
        EXPECT_TRUE(list.GetItemRect(row, rect));
        POINT point{rect.left + 50, rect.top + lineHeight};
        ::ClientToScreen(list.GetHwnd(), &point);
        return point;
    }

    unsigned long long ticks = 10000000;
};

TEST_F(MainKeys, OpeningPutsTheKeyboardOnTheFirstProgramWithTheFocusMark) {
    OpenActive();
    EXPECT_EQ(0, Selected(ProcessList()));
    EXPECT_TRUE(MarkOn(ProcessList(), 0));
    EXPECT_FALSE(MarkOn(ProcessList(), 1));
    SaveCanvasForReview(end_to_end::CaptureWindow(Main()), L"main_keyboard_programs");

    Key(ProcessListWindow(), VK_DOWN);
    EXPECT_EQ(1, Selected(ProcessList()));
    EXPECT_TRUE(MarkOn(ProcessList(), 1));
    EXPECT_FALSE(MarkOn(ProcessList(), 0));

    // The mark shows where the keyboard is: not in a window that lost the focus.
    ::SetFocus(Main());
    PumpKeys();
    EXPECT_FALSE(MarkOn(ProcessList(), 1));

    // A click on a row gives the list the focus, on that row.
    RECT row{};
    ASSERT_TRUE(ProcessList().GetItemRect(3, row));
    dialog_test::Mouse(ProcessListWindow(), WM_MOUSEMOVE, 300, row.top + 20);
    dialog_test::Mouse(ProcessListWindow(), WM_LBUTTONDOWN, 300, row.top + 20, MK_LBUTTON);
    dialog_test::Mouse(ProcessListWindow(), WM_LBUTTONUP, 300, row.top + 20);
    PumpKeys();
    EXPECT_EQ(::GetFocus(), ProcessListWindow());
    EXPECT_EQ(3, Selected(ProcessList()));
    EXPECT_TRUE(MarkOn(ProcessList(), 3));
}

TEST_F(MainKeys, ListKeysReachTheShownListWhereverTheFocusIsInTheWindow) {
    OpenActive();
    const int rows = ProcessList().GetItemCount();
    ASSERT_GE(rows, 7);
    for (HWND elsewhere : {Main(), View()}) {
        ::SetFocus(elsewhere);
        PumpKeys();
        Key(elsewhere, VK_END);
        EXPECT_EQ(::GetFocus(), ProcessListWindow());
        EXPECT_EQ(rows - 1, Selected(ProcessList()));
        ::SetFocus(elsewhere);
        PumpKeys();
        Key(elsewhere, VK_HOME);
        EXPECT_EQ(0, Selected(ProcessList()));
    }
    // Typed text too: the next program whose name starts with it.
    ::SetFocus(Main());
    PumpKeys();
    Type(Main(), L"ch");
    EXPECT_EQ(ShownIndexOf(1009), Selected(ProcessList())) << "charlie";
    ticks += 5000;
    Type(ProcessListWindow(), L"D");
    EXPECT_EQ(ShownIndexOf(1013), Selected(ProcessList())) << "delta, whatever the case";
    ticks += 300;
    Type(ProcessListWindow(), L"e");
    EXPECT_EQ(ShownIndexOf(1013), Selected(ProcessList())) << "\"de\" still fits delta";
    ticks += 5000;
    Type(ProcessListWindow(), L"e");
    EXPECT_EQ(ShownIndexOf(1017), Selected(ProcessList())) << "echo";
}

TEST_F(MainKeys, EnterExpandsAndCollapsesAProgramRowAndDeleteAsksToCloseIt) {
    OpenActive();
    const int alpha = ShownIndexOf(1001);
    ASSERT_GE(alpha, 0);
    // Its shown name (its program file's).
    const std::wstring name = Processes().Cache().Facts(Processes().ShownRows()[static_cast<size_t>(alpha)]).displayName;
    Type(ProcessListWindow(), name);
    ASSERT_EQ(alpha, Selected(ProcessList())) << base::WideToUtf8(name);

    Key(ProcessListWindow(), VK_RETURN);
    EXPECT_EQ(alpha, Processes().GetExpandedRow());
    EXPECT_EQ(100, static_cast<int>(::SendMessageW(ProcessListWindow(), LB_GETITEMHEIGHT, alpha, 0)));
    Key(ProcessListWindow(), VK_RETURN);
    EXPECT_EQ(-1, Processes().GetExpandedRow());

    // Delete is the row's "Close": the same question, answered No here.
    prompt.answer = IDNO;
    Key(ProcessListWindow(), VK_DELETE);
    ASSERT_EQ(1u, prompt.questions.size());
    EXPECT_NE(std::wstring::npos, prompt.questions[0].text.find(name)) << base::WideToUtf8(prompt.questions[0].text);
    EXPECT_NE(-1, ShownIndexOf(1001));
    EXPECT_EQ(alpha, Selected(ProcessList()));
}

TEST_F(MainKeys, MenuKeysOpenTheProgramsMenuAtItsRow) {
    OpenActive();
    Key(ProcessListWindow(), VK_DOWN);
    Key(ProcessListWindow(), VK_DOWN);
    const int row = Selected(ProcessList());
    ASSERT_EQ(2, row);
    const int32_t process = Processes().ShownRows()[2].GetProcessId();

    Key(ProcessListWindow(), VK_APPS);
    ASSERT_EQ(1u, menus.size()) << "one menu for the press and the release";
    EXPECT_EQ(Processes().GetMenu(), menus[0]);
    EXPECT_EQ(process, Processes().GetMenuProcess().GetProcessId());
    const POINT expected = MenuPointOf(ProcessList(), row, ZProcessListView::kRowHeight);
    EXPECT_EQ(expected.x, dialog->LastMenuPosition().x);
    EXPECT_EQ(expected.y, dialog->LastMenuPosition().y);

    Key(ProcessListWindow(), VK_F10, {VK_SHIFT});
    EXPECT_EQ(2u, menus.size());
    ::SetFocus(Main());
    PumpKeys();
    Key(Main(), VK_APPS);
    EXPECT_EQ(3u, menus.size()) << "from elsewhere in the window";
    EXPECT_EQ(expected.y, dialog->LastMenuPosition().y);
}

TEST_F(MainKeys, TabKeysSwitchTabsAndPutTheKeyboardInTheShownList) {
    const auto other = ShowOtherWindow(UniqueName(L"keys"));
    OpenActive();
    ASSERT_TRUE(WaitUntil([&] { return dialog->OpenedWindows().size() == 1 && WindowList().GetItemCount() == 1; }));

    struct Step {
        int key;
        bool shift;
        int tab;
    } steps[] = {
        {VK_TAB, false, 1}, {VK_TAB, true, 0}, {'2', false, 1}, {'2', false, 1},
        {'1', false, 0},    {VK_TAB, false, 1}, {VK_TAB, false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        if (step.shift) {
            Key(::GetFocus(), step.key, {VK_CONTROL, VK_SHIFT});
        } else {
            Key(::GetFocus(), step.key, {VK_CONTROL});
        }
        EXPECT_EQ(step.tab, dialog->GetShownTab());
        EXPECT_EQ(step.tab == 1, dialog->IsElementVisible(ZMainDlg::kWindowsList));
        EXPECT_EQ(::GetFocus(), step.tab == 0 ? ProcessListWindow() : WindowList().GetHwnd());
    }
    // From the window itself as well.
    ::SetFocus(Main());
    PumpKeys();
    Key(Main(), '2', {VK_CONTROL});
    EXPECT_EQ(1, dialog->GetShownTab());
    EXPECT_EQ(0, Selected(WindowList()));
    EXPECT_TRUE(MarkOn(WindowList(), 0));
    SaveCanvasForReview(end_to_end::CaptureWindow(Main()), L"main_keyboard_windows");
}

TEST_F(MainKeys, WindowRowKeysSwitchToTheWindowOpenItsMenuAndCloseIt) {
    const auto other = ShowOtherWindow(UniqueName(L"keys"));
    OpenActive();
    ASSERT_TRUE(WaitUntil([&] { return dialog->OpenedWindows().size() == 1 && WindowList().GetItemCount() == 1; }));
    Key(ProcessListWindow(), '2', {VK_CONTROL});
    ASSERT_EQ(::GetFocus(), WindowList().GetHwnd());
    ASSERT_EQ(0, Selected(WindowList()));

    Key(WindowList().GetHwnd(), VK_APPS);
    ASSERT_EQ(1u, menus.size());
    EXPECT_EQ(dialog->GetWindowView().GetMenu(), menus[0]);
    EXPECT_EQ(other->window, dialog->GetWindowView().GetCurrentWindow().window);
    const POINT expected = MenuPointOf(WindowList(), 0, ZWindowListView::kRowHeight);
    EXPECT_EQ(expected.x, dialog->LastMenuPosition().x);
    EXPECT_EQ(expected.y, dialog->LastMenuPosition().y);

    // Enter: "Open Window".
    Key(WindowList().GetHwnd(), VK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == other->window; }));

    // Delete: the row's "Close"; this window closes when asked, without a question.
    ::SetForegroundWindow(Main());
    ASSERT_TRUE(WaitUntil([&] { return ::GetFocus() == WindowList().GetHwnd(); }));
    Key(WindowList().GetHwnd(), VK_DELETE);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(other->window); }));
    EXPECT_TRUE(prompt.questions.empty());
}

TEST_F(MainKeys, TheKeyboardsRowStaysWithItsProgramAndTakesTheNextWhenItEnds) {
    OpenActive();
    Type(ProcessListWindow(), L"delta");
    const int delta = ShownIndexOf(1013);
    ASSERT_EQ(delta, Selected(ProcessList()));
    // A program that uses more memory moves delta down a row at the next rebuild.
    system->processes.push_back({1020, L"foxtrot.exe", 100000, 200u << 20, 0, 2, L""});
    ASSERT_TRUE(WaitUntil([&] { return ShownIndexOf(1020) != -1; }));
    EXPECT_EQ(ShownIndexOf(1013), Selected(ProcessList()));
    EXPECT_EQ(delta + 1, Selected(ProcessList()));

    // Delta ends: the row at its place has the keyboard, with the mark.
    const int row = Selected(ProcessList());
    system->processes.erase(std::remove_if(system->processes.begin(), system->processes.end(),
                                           [](const FakeProcess& p) { return p.processId == 1013; }),
                            system->processes.end());
    ASSERT_TRUE(WaitUntil([&] { return ShownIndexOf(1013) == -1; }));
    EXPECT_EQ(row, Selected(ProcessList()));
    EXPECT_TRUE(MarkOn(ProcessList(), row));
}

TEST_F(MainKeys, F5RefreshesAtOnce) {
    OpenActive();
    // Only the key can refresh now.
    ::KillTimer(Main(), ZMainDlg::kProcessListTimer);
    ::KillTimer(Main(), ZMainDlg::kSamplingTimer);
    PumpKeys();
    system->processes.push_back({1020, L"foxtrot.exe", 100000, 1 << 20, 0, 2, L""});
    PumpKeys(100);
    ASSERT_EQ(-1, ShownIndexOf(1020));
    Key(ProcessListWindow(), VK_F5);
    EXPECT_NE(-1, ShownIndexOf(1020));
}

}  // namespace
