// Shared pieces of the speed-up dialog and request tests: a trimmer system that frees what it is
// told and can hold a trim in the middle, a clock, scripts that run inside a dialog's modal loop,
// bounded waits that keep the messages flowing, element clicks and screenshots of real windows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "common/bitmap_file.h"
#include "common/temp_folder.h"
#include "optimize/speedup_services.h"
#include "optimize/working_set_trimmer.h"
#include "ux/dialog_test_support.h"
#include "uxframework/controls/controls.h"
#include "uxframework/elements/notify.h"
#include "uxframework/host/dialog_impl.h"

namespace speedup_test {

constexpr uint64_t kMB = 1024ull * 1024ull;
// Generous bound of every wait for the other side (a worker, a child process, a window).
constexpr DWORD kWaitMs = 60000;

// A trim that "frees" freedPerProcess for each process it empties (available memory rises by that
// much), over processCount made-up processes. It can hold the trim at the holdAt-th process until
// released, and it can move available memory by a given amount at a given reading (1 = the first
// reading ever), to play memory that rises or falls while windows close.
class FakeTrimSystem : public TrimSystem {
public:
    FakeTrimSystem()
        : entered_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    uint32_t processCount = 4;
    uint64_t freedPerProcess = 0;
    // 0: never hold.
    int holdAt = 0;

    void MoveAtReading(int reading, int64_t delta) {
        std::lock_guard<std::mutex> hold(lock_);
        moves_[reading] = delta;
    }

    bool AvailablePhysicalMemory(uint64_t& bytes) override {
        std::lock_guard<std::mutex> hold(lock_);
        ++readings_;
        const auto move = moves_.find(readings_);
        if (move != moves_.end()) available_ = static_cast<uint64_t>(static_cast<int64_t>(available_) + move->second);
        bytes = available_;
        return true;
    }
    bool EnumerateProcessIds(uint32_t* ids, uint32_t capacity, uint32_t& bytesReturned) override {
        ++enumerations;
        const uint32_t count = processCount < capacity ? processCount : capacity;
        for (uint32_t i = 0; i < count; ++i) ids[i] = 1000 + i;
        bytesReturned = count * 4;
        return true;
    }
    bool EnableDebugPrivilege() override { return true; }
    void EmptyProcessWorkingSet(uint32_t) override {
        const int index = ++emptied;
        if (holdAt > 0 && index == holdAt) {
            ::SetEvent(entered_.Get());
            ::WaitForSingleObject(release_.Get(), kWaitMs);
        }
        std::lock_guard<std::mutex> hold(lock_);
        available_ += freedPerProcess;
    }

    // Waits (pumping messages) until a trim reaches the held process.
    bool WaitUntilHeld() const;
    void Release() { ::SetEvent(release_.Get()); }
    bool Held() const { return ::WaitForSingleObject(entered_.Get(), 0) == WAIT_OBJECT_0; }
    int Readings() {
        std::lock_guard<std::mutex> hold(lock_);
        return readings_;
    }

    std::atomic<int> enumerations{0};
    std::atomic<int> emptied{0};

private:
    base::UniqueHandle entered_;
    base::UniqueHandle release_;
    std::mutex lock_;
    uint64_t available_ = 2048 * kMB;
    int readings_ = 0;
    std::map<int, int64_t> moves_;
};

// Runs the messages of this thread until `done` answers true or kWaitMs (or `boundMs`) pass;
// answers `done` at the end. Not a timing check: the bound only keeps a broken test from hanging.
inline bool WaitUntil(const std::function<bool()>& done, DWORD boundMs = kWaitMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > boundMs) return done();
        dialog_test::Pump(10);
    }
    return true;
}

inline bool FakeTrimSystem::WaitUntilHeld() const {
    return WaitUntil([this] { return Held(); });
}

// The services of a test: a fixed clock, a fake trim and a prompt that answers for the user.
struct TestServices {
    std::shared_ptr<FakeTrimSystem> trim = std::make_shared<FakeTrimSystem>();
    std::shared_ptr<std::atomic<int64_t>> clock = std::make_shared<std::atomic<int64_t>>(1700000000);

    SpeedUpServices Make(IUserPrompt* prompt = nullptr) const {
        SpeedUpServices services;
        auto time = clock;
        services.now = [time] { return time->load(); };
        services.trimSystem = trim;
        services.prompt = prompt;
        return services;
    }
    int64_t Now() const { return clock->load(); }
};

// Runs `script` once from inside the next message loop of this thread (a modal loop included),
// then `finally`, also when the script stopped at a failed assertion.
class ModalScript {
public:
    ModalScript(std::function<void()> script, std::function<void()> finally)
        : script_(std::move(script)), finally_(std::move(finally)) {
        Current() = this;
        id_ = ::SetTimer(nullptr, 0, 20, &ModalScript::Fire);
    }
    ~ModalScript() {
        if (id_) ::KillTimer(nullptr, id_);
        if (Current() == this) Current() = nullptr;
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    bool Ran() const { return ran_; }

private:
    static ModalScript*& Current() {
        static ModalScript* current = nullptr;
        return current;
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        ModalScript* self = Current();
        if (!self || self->id_ != id || self->ran_) return;
        self->id_ = 0;
        self->ran_ = true;
        if (self->script_) self->script_();
        if (self->finally_) self->finally_();
    }

    std::function<void()> script_;
    std::function<void()> finally_;
    UINT_PTR id_ = 0;
    bool ran_ = false;
};

// Runs the dialog modally as the program does, with `script` running inside its loop; a dialog
// the script left open is ended afterwards.
template <class Dialog>
int RunModalWith(Dialog& dialog, const std::function<void(Dialog&)>& script) {
    ModalScript modal([&] { script(dialog); },
                      [&] {
                          if (dialog.GetHwnd() && !dialog.IsEnding()) dialog.EndModal(-1);
                      });
    const int result = dialog.RunModal(nullptr, nullptr);
    EXPECT_TRUE(modal.Ran());
    return result;
}

// A key as the system delivers it to the window with the keyboard focus (Alt+F4 as
// WM_SYSKEYDOWN with the Alt context bit); with `control`, Ctrl is held (the thread's key state)
// while it is handled: call it again without, or ReleaseKeys, to let go.
inline void PressKey(HWND dialog, WPARAM key, bool control = false) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = control ? 0x80 : 0;
    ::SetKeyboardState(keys);
    HWND focus = ::GetFocus();
    if (key == VK_F4) {
        ::PostMessageW(focus ? focus : dialog, WM_SYSKEYDOWN, VK_F4, 1 | (KF_ALTDOWN << 16));
    } else {
        ::PostMessageW(focus ? focus : dialog, WM_KEYDOWN, key, 1);
    }
    dialog_test::Pump(30);
}
inline void ReleaseKeys() {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = keys[VK_SHIFT] = keys[VK_LSHIFT] = 0;
    ::SetKeyboardState(keys);
}

// A left click at the centre of the element, as the mouse makes it (through the view).
inline void ClickElement(CUxDialogHost& dialog, int id) {
    CUxWindow* element = dialog.FindElement(id);
    ASSERT_NE(nullptr, element) << id;
    ::UpdateWindow(dialog.GetHwnd());
    dialog_test::ClickElement(dialog.GetView().GetHwnd(), *element);
}

// The click notification a dialog gets for element `id` (for dialogs the test holds only by window).
inline void SendClick(HWND dialog, int id) {
    UxNmItemClick record{};
    record.hdr.hwndFrom = dialog;
    record.hdr.idFrom = CUxDialogView::kControlId;
    record.hdr.code = UXN_CLICK;
    record.itemId = id;
    record.className = "";
    ::SendMessageW(dialog, WM_NOTIFY, CUxDialogView::kControlId, reinterpret_cast<LPARAM>(&record));
}

// A left click at a point of a native child (a list), with the cursor really there.
inline void ClickAt(HWND window, int x, int y) {
    dialog_test::Mouse(window, WM_MOUSEMOVE, x, y);
    dialog_test::Mouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    dialog_test::Mouse(window, WM_LBUTTONUP, x, y);
    dialog_test::Pump(20);
}

// The shown windows of this thread with the given class.
struct ThreadWindowSearch {
    const std::wstring* className;
    int count;
    HWND first;

    static BOOL CALLBACK Visit(HWND window, LPARAM data) {
        auto* search = reinterpret_cast<ThreadWindowSearch*>(data);
        wchar_t name[256] = {};
        ::GetClassNameW(window, name, 256);
        if (*search->className == name && ::IsWindowVisible(window)) {
            if (!search->first) search->first = window;
            ++search->count;
        }
        return TRUE;
    }
};

inline ThreadWindowSearch SearchThreadWindows(const std::wstring& className) {
    ThreadWindowSearch search{&className, 0, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), &ThreadWindowSearch::Visit, reinterpret_cast<LPARAM>(&search));
    return search;
}

inline int CountThreadWindows(const std::wstring& className) { return SearchThreadWindows(className).count; }

inline HWND FindThreadWindow(const std::wstring& className) { return SearchThreadWindows(className).first; }

// The window as the screen shows it (native children included), saved for people to look at
// under "<test folder>\screenshots\<name>.bmp".
inline void SaveScreenshot(HWND window, const std::wstring& name) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    dialog_test::Pump(50);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(rect.right - rect.left, rect.bottom - rect.top);
    if (!canvas) return;
    HDC screen = ::GetDC(nullptr);
    ::BitBlt(canvas.Dc(), 0, 0, canvas.Width(), canvas.Height(), screen, rect.left, rect.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    SaveCanvasForReview(canvas, name);
}

// Element lookups.
template <class T>
T* ElementAs(CUxDialogHost& dialog, int id) {
    return dynamic_cast<T*>(dialog.FindElement(id));
}

inline std::wstring ElementText(CUxDialogHost& dialog, int id) {
    CUxWindow* element = dialog.FindElement(id);
    return element ? element->GetInnerText() : L"<no element>";
}

inline int ProgressValue(CUxDialogHost& dialog, int id) {
    auto* bar = ElementAs<CUxProgress>(dialog, id);
    return bar ? static_cast<int>(bar->GetValue()) : -1;
}

inline int SubImage(CUxDialogHost& dialog, int id) {
    auto* image = ElementAs<CUxImageWnd>(dialog, id);
    return image ? image->GetSubImage() : -1;
}

inline bool IsDisabled(CUxDialogHost& dialog, int id) {
    CUxWindow* element = dialog.FindElement(id);
    return element && element->IsDisabled(false);
}

// "vellum.ini" values as text ("<missing>" when absent).
inline std::wstring IniValue(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[64] = {};
    ::GetPrivateProfileStringW(section, key, L"<missing>", buffer, 64, ini.c_str());
    return buffer;
}

inline bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Loads the program's skins, styles and strings once per suite.
class RealTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dialog_test::LoadRealTables(); }
};

}  // namespace speedup_test
