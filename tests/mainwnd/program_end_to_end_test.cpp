// The real QuillonMemOpt.exe started as a user would: its window appears; a second start hands its
// request over and exits with 0 (the running copy re-sorts by CPU, or comes to the front); the
// host suite's quit event, set from another process, and the close button end it with 0; keys
// typed on the keyboard move the focus mark through the list.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/single_instance.h"
#include "base/gdi_guards.h"
#include "base/handle.h"
#include "base/strings.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "end_to_end_support.h"

namespace {

using end_to_end::kBound;
using end_to_end::WaitFor;

class Program : public ::testing::Test {
protected:
    void TearDown() override { end_to_end::EndIfRunning(program_); }

    static std::wstring Executable() { return ProgramUnderTest(); }

    // Starts the program and waits for its main window.
    void Start() {
        program_ = StartProgram(Executable(), L"");
        ASSERT_TRUE(program_.process) << "cannot start the program";
        ASSERT_TRUE(WaitFor([&] { return (window_ = end_to_end::MainWindowOf(program_.id)) != nullptr; }))
            << "the main window did not appear";
        view_ = ::GetWindow(window_, GW_CHILD);
        ASSERT_NE(nullptr, view_);
    }

    // A second start with these arguments; its exit code.
    DWORD SecondStart(const std::wstring& arguments) {
        ChildProcess second = StartProgram(Executable(), arguments);
        EXPECT_TRUE(second.process);
        return second.process ? WaitPumping(second, kBound) : 1;
    }

    DWORD WaitForExit() { return WaitPumping(program_, kBound); }

    // Whether the sort arrow shows at the right end of the column ending at x (in the list's
    // coordinates), read from the screen: a few pixels of its dark blue in its 12 x 12 box.
    bool ArrowAt(int x) {
        RECT window{};
        ::GetWindowRect(window_, &window);
        // The list panel's inner left edge is at 9, its column header band at 170.
        const int left = window.left + 9 + x - 12;
        const int top = window.top + 170 + 5;
        base::WindowDc screen(nullptr);
        base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(12, 12);
        if (!canvas || !::BitBlt(canvas.Dc(), 0, 0, 12, 12, screen.Get(), left, top, SRCCOPY)) return false;
        int dark = 0;
        for (int i = 0; i < 144; ++i) {
            const DWORD pixel = canvas.Bits()[i];
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            if (r < 0x80 && g < 0x90 && b > 0x90) ++dark;
        }
        return dark >= 6;
    }

    // Real mouse messages on the view at a client point.
    void Click(int x, int y) {
        POINT screen{x, y};
        ::ClientToScreen(view_, &screen);
        ::SetCursorPos(screen.x, screen.y);
        ::PostMessageW(view_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        ::PostMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::PostMessageW(view_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    ChildProcess program_;
    HWND window_ = nullptr;
    HWND view_ = nullptr;
};

TEST_F(Program, ShowsItsWindowAndEndsWithZeroWhenTheQuitEventIsSet) {
    Start();
    RECT client{};
    ::GetClientRect(window_, &client);
    EXPECT_EQ(800, client.right - client.left);
    EXPECT_EQ(570, client.bottom - client.top);
    EXPECT_TRUE(WaitFor([&] { return ArrowAt(570); })) << "sorted by memory at first";

    EXPECT_EQ(0u, end_to_end::SetQuitEvent()) << "the program's quit event exists";
    EXPECT_EQ(0u, WaitForExit());
}

TEST_F(Program, SecondStartsSortTheRunningCopyOrBringItToTheFront) {
    Start();
    ASSERT_TRUE(WaitFor([&] { return ArrowAt(570); }));
    EXPECT_FALSE(ArrowAt(470));

    EXPECT_EQ(0u, SecondStart(L"-Cpu"));
    EXPECT_TRUE(WaitFor([&] { return ArrowAt(470) && !ArrowAt(570); })) << "the running copy sorts by CPU";

    ::ShowWindow(window_, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return ::IsIconic(window_) != FALSE; }));
    EXPECT_EQ(0u, SecondStart(L""));
    EXPECT_TRUE(WaitFor([&] { return ::IsIconic(window_) == FALSE && ::IsWindowVisible(window_); }))
        << "the running copy came back";
    EXPECT_TRUE(::IsWindow(window_)) << "and still runs";
}

// An ordinary program that took the single-instance names first, with a record naming a window of
// its own, neither stops the program nor receives its request: with objects of default security and
// with objects that pass for the administrators' (which Wine lets anybody make), where only the
// window tells.
TEST_F(Program, NamesTakenFirstByAnotherProgramNeitherStopItNorReceiveItsRequest) {
    for (const wchar_t* sddl : {L"-", L"O:BAD:(A;;GA;;;WD)"}) {
        SCOPED_TRACE(base::WideToUtf8(sddl));
        const std::wstring tag = base::FormatW(L"%lu-%ls", ::GetCurrentProcessId(), sddl[0] == L'-' ? L"a" : L"b");
        const std::wstring readyName = L"qmo-test-squat-ready-" + tag;
        const std::wstring quitName = L"qmo-test-squat-quit-" + tag;
        base::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        base::UniqueHandle quit(::CreateEventW(nullptr, TRUE, FALSE, quitName.c_str()));
        ChildProcess squatter =
            StartProgram(TestProgramFolder() + L"\\object_squatter.exe",
                         std::wstring(L"instance ") + kInstanceMutexName + L" " + kInstanceMappingName + L" \"" + sddl +
                             L"\" " + readyName + L" " + quitName);
        ASSERT_TRUE(squatter.process);
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready.Get(), kBound)) << "the squatter holds the names";
        HWND squatterWindow = ::FindWindowW(L"QmoObjectSquatter", nullptr);
        ASSERT_NE(nullptr, squatterWindow);

        program_ = StartProgram(Executable(), L"-cpu");
        ASSERT_TRUE(program_.process);
        ASSERT_TRUE(WaitFor([&] {
            return (window_ = end_to_end::MainWindowOf(program_.id)) != nullptr ||
                   ::WaitForSingleObject(program_.process.Get(), 0) == WAIT_OBJECT_0;
        }));
        EXPECT_NE(nullptr, window_) << "the program exited instead of running as the first copy";
        EXPECT_TRUE(::IsIconic(squatterWindow)) << "the other program's window was not restored";

        EXPECT_EQ(0u, end_to_end::SetQuitEvent());
        EXPECT_EQ(0u, WaitForExit());
        ::SetEvent(quit.Get());
        EXPECT_EQ(0u, WaitPumping(squatter, kBound)) << "requests the other program received";
        window_ = nullptr;
    }
}

// The top of the focus mark in the list (main window client coordinates, read from the screen down
// the middle of the list), or -1 when none shows.
int FocusMarkTop(HWND window) {
    const base::MemoryCanvas canvas = end_to_end::CaptureWindow(window);
    for (int y = 180; y < canvas.Height() - 40; ++y) {
        if (PixelAt(canvas, 300, y) == 0x7BA7DC && PixelAt(canvas, 500, y) == 0x7BA7DC) return y;
    }
    return -1;
}

// Keys pressed and released as the keyboard makes them.
void TypeKey(WORD key) {
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = key;
    inputs[1].type = INPUT_KEYBOARD;
    inputs[1].ki.wVk = key;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

TEST_F(Program, KeysMoveTheFocusMarkThroughTheList) {
    Start();
    ::SetForegroundWindow(window_);
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_; }));
    int first = -1;
    ASSERT_TRUE(WaitFor([&] { return (first = FocusMarkTop(window_)) != -1; })) << "the first row has the mark";
    TypeKey(VK_END);
    int last = -1;
    EXPECT_TRUE(WaitFor([&] { return (last = FocusMarkTop(window_)) > first; })) << "End moves it down";
    SaveCanvasForReview(end_to_end::CaptureWindow(window_), L"program_keyboard_end");
    TypeKey(VK_HOME);
    EXPECT_TRUE(WaitFor([&] { return FocusMarkTop(window_) == first; })) << "Home takes it back";

    EXPECT_EQ(0u, end_to_end::SetQuitEvent());
    EXPECT_EQ(0u, WaitForExit());
}

TEST_F(Program, CloseButtonEndsItWithZero) {
    Start();
    // The close button sits at the right end of the title bar.
    Click(777, 12);
    EXPECT_EQ(0u, WaitForExit());
}

}  // namespace
