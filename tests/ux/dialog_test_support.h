// Shared pieces of the dialog host and message box tests: the program's real tables, a dialog
// class that records what the host tells it, mouse and keyboard input posted the way a user's
// actions arrive, message pumping, and rendering a view into a DIB.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/gdi_guards.h"
#include "uxframework/host/dialog_impl.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/elements/notify.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/host/round_rect_frame.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"
#include "uxframework/elements/window.h"
#include "ux_test_support.h"

namespace dialog_test {

// Runs the messages waiting on this thread, for at least `ms` milliseconds.
inline void Pump(DWORD ms = 20) {
    const DWORD start = ::GetTickCount();
    do {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Not ours to eat: put it back for whoever asked for it.
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(1);
    } while (::GetTickCount() - start < ms);
}

// Posts one mouse message to the view at client point (x, y), with the real cursor put there
// first (so the system's leave tracking agrees with where the mouse is), then runs the queue.
inline void Mouse(HWND view, UINT message, int x, int y, WPARAM keys = 0, bool pump = true) {
    POINT screen{x, y};
    ::ClientToScreen(view, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::PostMessageW(view, message, keys, MAKELPARAM(x, y));
    if (pump) Pump(5);
}

inline POINT CenterOf(const RECT& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

// A press and release at the centre of an element, preceded by a move there (no pumping when
// called from inside a modal loop's timer: the loop itself will run them).
inline void ClickElement(HWND view, const CUxWindow& element, bool pump = true) {
    const POINT p = CenterOf(element.GetRect());
    Mouse(view, WM_MOUSEMOVE, p.x, p.y, 0, pump);
    Mouse(view, WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON, pump);
    Mouse(view, WM_LBUTTONUP, p.x, p.y, 0, pump);
}

// The program's own skins, styles and strings (other tests load fixtures into the same tables).
inline void LoadRealTables() {
    UxResLoader::SetSkinFolder(L"");
    UxResLoader::SetModule(nullptr);
    UxFontPool::SetDefaultFont(L"Tahoma", -12);
    UxString::Clear();
    UxSkinPool::Load(100);
    UxStylePool::Load(101);
    UxString::Load(102);
}

struct Click {
    int id;
    std::string className;
};

// A dialog that records the host's notifications and, unless told otherwise, keeps system
// commands (window drag, maximise) from running so that tests see them without a move loop.
class RecordingDialog : public CUxDialogImpl<RecordingDialog>, public CRoundRectFrameHelper<RecordingDialog> {
public:
    explicit RecordingDialog(int layoutId = 0) : CUxDialogImpl<RecordingDialog>(layoutId) {}

    std::vector<Click> clicks;
    std::vector<WPARAM> sysCommands;
    int enters = 0;
    int leaves = 0;
    int initDialogs = 0;
    int wheels = 0;
    bool swallowSysCommands = true;
    std::function<void(RecordingDialog&)> onInit;
    std::function<void(RecordingDialog&, const Click&)> onClick;

    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        switch (message) {
            case WM_INITDIALOG:
                ++initDialogs;
                if (onInit) onInit(*this);
                result = TRUE;
                return true;
            case WM_NOTIFY: {
                const auto* header = reinterpret_cast<const NMHDR*>(lParam);
                if (header && header->idFrom == static_cast<UINT_PTR>(CUxDialogView::kControlId)) {
                    if (header->code == UXN_CLICK) {
                        const auto* record = reinterpret_cast<const UxNmItemClick*>(lParam);
                        const Click click{record->itemId, record->className ? record->className : "(null)"};
                        clicks.push_back(click);
                        if (onClick) onClick(*this, click);
                    } else if (header->code == UXN_MOUSE_ENTER) {
                        ++enters;
                    } else if (header->code == UXN_MOUSE_LEAVE) {
                        ++leaves;
                    }
                }
                break;
            }
            case WM_SYSCOMMAND:
                sysCommands.push_back(wParam);
                if (swallowSysCommands) {
                    result = 0;
                    return true;
                }
                break;
            case WM_MOUSEWHEEL:
                ++wheels;
                break;
            default:
                break;
        }
        ProcessFrameMessage(message, wParam, lParam, result);
        return CUxDialogImpl<RecordingDialog>::ProcessMessage(message, wParam, lParam, result);
    }
};

// Renders the view's trees (through WM_PRINT) into a new DIB of the client's size.
inline base::MemoryCanvas RenderView(CUxDialogView& view) {
    RECT client{};
    ::GetClientRect(view.GetHwnd(), &client);
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(client.right, client.bottom);
    if (canvas) ::SendMessageW(view.GetHwnd(), WM_PRINT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    return canvas;
}

// 0xRRGGBB of a DIB pixel.
inline unsigned Pixel(const base::MemoryCanvas& canvas, int x, int y) {
    return canvas.Bits()[static_cast<size_t>(y) * canvas.Width() + x] & 0xFFFFFFu;
}

using ux_test::SameRect;

inline SIZE ClientSize(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

// Thread-timer steps that run one after another, `intervalMs` apart, from inside whatever message
// loop is running (a modal loop included). One set of steps at a time.
class TimedSteps {
public:
    TimedSteps(DWORD intervalMs, std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
        Current() = this;
        id_ = ::SetTimer(nullptr, 0, intervalMs, &TimedSteps::Fire);
    }
    ~TimedSteps() {
        if (id_) ::KillTimer(nullptr, id_);
        if (Current() == this) Current() = nullptr;
    }
    TimedSteps(const TimedSteps&) = delete;
    TimedSteps& operator=(const TimedSteps&) = delete;
    size_t Done() const { return next_; }

private:
    static TimedSteps*& Current() {
        static TimedSteps* current = nullptr;
        return current;
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
        TimedSteps* self = Current();
        if (!self || self->id_ != id) {
            ::KillTimer(nullptr, id);
            return;
        }
        if (self->next_ >= self->steps_.size()) {
            ::KillTimer(nullptr, id);
            self->id_ = 0;
            return;
        }
        // A step may run a loop of its own: count it first so that it is not run twice.
        const size_t index = self->next_++;
        if (self->steps_[index]) self->steps_[index]();
    }

    std::vector<std::function<void()>> steps_;
    UINT_PTR id_ = 0;
    size_t next_ = 0;
};

// Ends a modal run that the test's own steps did not end (a click that missed its button would
// otherwise leave the loop waiting until CTest's time-out, without a word): after `ms` it reports
// a test failure naming `what`, then calls `end` from inside the running loop. Make one before
// every modal run; it is quiet when the run ends in time.
class ModalWatchdog {
public:
    static constexpr DWORD kDefaultMs = 30000;

    explicit ModalWatchdog(std::function<void()> end, std::string what = "the modal run", DWORD ms = kDefaultMs)
        : end_(std::move(end)), what_(std::move(what)), ms_(ms) {
        id_ = ::SetTimer(nullptr, 0, ms, &ModalWatchdog::Fire);
        if (id_) Watchdogs()[id_] = this;
        EXPECT_NE(id_, 0u) << "no timer for the watchdog of " << what_;
    }
    ~ModalWatchdog() {
        if (!id_) return;
        ::KillTimer(nullptr, id_);
        Watchdogs().erase(id_);
    }
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

    bool Fired() const { return fired_; }

private:
    static std::map<UINT_PTR, ModalWatchdog*>& Watchdogs() {
        static std::map<UINT_PTR, ModalWatchdog*> watchdogs;
        return watchdogs;
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        const auto found = Watchdogs().find(id);
        if (found == Watchdogs().end()) return;
        ModalWatchdog* self = found->second;
        Watchdogs().erase(found);
        self->id_ = 0;
        self->fired_ = true;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        ADD_FAILURE() << (test ? test->name() : "?") << ": " << self->what_ << " was still running after " << self->ms_
                      << " ms: a step did not reach it (a missed click?); the watchdog ended it";
        if (self->end_) self->end_();
    }
    std::function<void()> end_;
    std::string what_;
    DWORD ms_;
    UINT_PTR id_ = 0;
    bool fired_ = false;
};

// The answer a modal run gets when its watchdog ends it.
constexpr int kWatchdogAnswer = -4242;

// A watchdog that ends `dialog`'s modal run with kWatchdogAnswer.
template <class Dialog>
std::function<void()> EndWithWatchdogAnswer(Dialog& dialog) {
    return [&dialog] { dialog.EndModal(kWatchdogAnswer); };
}

}  // namespace dialog_test
