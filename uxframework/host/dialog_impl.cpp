// The dialog host: creation, the modal loop, the frameless window's messages and the shortcuts.
#include "uxframework/host/dialog_impl.h"

#include <utility>
#include <vector>

#include "base/startup_trace.h"
#include "uxframework/host/layer.h"
#include "uxframework/elements/notify.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/ui_scale.h"

CUxDialogHost::CUxDialogHost(int layoutId, const std::wstring& (*className)())
    : layoutId_(layoutId), className_(className) {}

CUxDialogHost::~CUxDialogHost() {
    // The view (a member) and the host's own handling are still whole here; the dialog class's
    // part is not, so its handlers no longer run.
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

std::wstring CUxDialogHost::RegisterDialogClass() {
    UINT style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (::GetVersionExW(&version) && WantsDropShadow(version.dwMajorVersion, version.dwMinorVersion)) {
        style |= CS_DROPSHADOW;
    }
    return RegisterUxClass(L"UxDialog", style);
}

// ----------------------------------------------------------------------------- the layer

bool CUxDialogHost::LoadLayerResource(int id) {
    if (id <= 0) return false;
    // A skin-folder layout that cannot be used (it does not parse, or breaks a bound) gives way to
    // the built-in one, so the window still opens.
    return UxResLoader::UseXml(static_cast<unsigned>(id), [this](std::string_view text) { return LoadLayer(text); });
}

bool CUxDialogHost::LoadLayer(std::string_view utf8) { return view_.LoadLayer(utf8); }

// ---------------------------------------------------------------------------- the window

void CUxDialogHost::SwitchOffVisualStyles() {
    // Only when the theme library is already in the process: it is never loaded for this.
    HMODULE theme = ::GetModuleHandleW(L"uxtheme.dll");
    if (!theme) return;
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    const auto setTheme =
        reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void (*)()>(::GetProcAddress(theme, "SetWindowTheme")));
    if (setTheme) setTheme(hwnd_, L"", L"");
}

HWND CUxDialogHost::Create(HWND owner, const RECT* rect) {
    HWND window = CreateWindowAndView(owner, rect);
    return window ? InitialiseWindow(window, false) : nullptr;
}

HWND CUxDialogHost::CreateWindowAndView(HWND owner, const RECT* rect) {
    if (hwnd_) return nullptr;
    if (!view_.IsLayerLoaded()) {
        if (layoutId_ == 0 || !LoadLayerResource(layoutId_)) return nullptr;
    }
    const RECT empty{0, 0, 0, 0};
    const std::wstring& title = view_.GetTitle();
    HWND window = CreateNative(GetDialogClassName(), owner, rect ? rect : &empty, title.empty() ? nullptr : title.c_str(),
                               view_.GetWindowStyle(), view_.GetWindowExStyle(), 0);
    base::StartupMark("host: window made");
    if (!window) return nullptr;
    // Born over its owner, the dialog is on the owner's monitor: a DPI announced to the owner
    // (WM_DPICHANGED) holds for it too until the system announces its own.
    if (const int ownerDpi = UxAnnouncedDpi(owner); ownerDpi > 0) UxRememberWindowDpi(window, ownerDpi);
    SwitchOffVisualStyles();
    if (!view_.Create(window, rect)) {
        ::DestroyWindow(window);
        return nullptr;
    }
    return window;
}

HWND CUxDialogHost::InitialiseWindow(HWND window, bool answerBetween) {
    if (hwnd_ != window || !::IsWindow(window)) return nullptr;
    ::SendMessageW(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(window), 0);
    // The dialog may have destroyed itself while initialising.
    if (hwnd_ != window || !::IsWindow(window)) return hwnd_;
    if (answerBetween) AnswerWaitingMessages();
    if (hwnd_ != window || !::IsWindow(window)) return hwnd_;
    view_.ShowRealWindows(true);
    if (hwnd_ != window) return hwnd_;
    if (view_.GetLayerWidth() != 0 && view_.GetLayerHeight() != 0) {
        // The layer's size is in pixels at 96 DPI: the window takes it at its monitor's scale.
        UxWindowDpiScope dpi(window);
        ResizeClient(UxScaled(view_.GetLayerWidth()), UxScaled(view_.GetLayerHeight()), false);
        base::StartupMark("host: laid out");
    }
    return hwnd_;
}

void CUxDialogHost::ResizeClient(int cx, int cy, bool repaint) {
    if (!hwnd_) return;
    RECT window{};
    RECT client{};
    ::GetWindowRect(hwnd_, &window);
    ::GetClientRect(hwnd_, &client);
    const int width = cx + (window.right - window.left) - (client.right - client.left);
    const int height = cy + (window.bottom - window.top) - (client.bottom - client.top);
    POINT corner{window.left, window.top};
    if (::GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_CHILD) ::ScreenToClient(::GetParent(hwnd_), &corner);
    ::MoveWindow(hwnd_, corner.x, corner.y, width, height, repaint ? TRUE : FALSE);
}

void CUxDialogHost::CenterOver(HWND owner) {
    RECT window{};
    ::GetWindowRect(hwnd_, &window);
    const SIZE size{window.right - window.left, window.bottom - window.top};
    const bool overOwner = owner && ::IsWindowVisible(owner) && !::IsIconic(owner);
    HMONITOR monitor = ::MonitorFromWindow(overOwner ? owner : hwnd_, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!monitor || !::GetMonitorInfoW(monitor, &info)) return;
    RECT over = info.rcWork;
    if (overOwner) ::GetWindowRect(owner, &over);
    POINT corner = CenterWindowIn(size, over, info.rcWork);
    if (::GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_CHILD) ::ScreenToClient(::GetParent(hwnd_), &corner);
    ::SetWindowPos(hwnd_, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------- modal run

int CUxDialogHost::RunModal(HWND owner, const RECT* rect) {
    if (!owner) owner = ::GetActiveWindow();
    bool ownerDisabled = false;
    if (owner && owner != ::GetDesktopWindow() && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    endFlag_ = false;
    // Without a rectangle the dialog is born at its owner's corner, so it starts on the owner's
    // monitor and at its DPI; it is centred over the owner below.
    RECT birth{};
    const RECT* placement = rect;
    if (!rect && owner && ::GetWindowRect(owner, &birth)) {
        birth.right = birth.left;
        birth.bottom = birth.top;
        placement = &birth;
    }
    // The window is built in steps, and the thread answers what other threads send, paints and
    // input between them (the owner is disabled already): no step keeps it from answering for long.
    bool answering = AnswerWaitingMessages();
    base::StartupMark("host: window system answers");
    HWND window = endFlag_ ? nullptr : CreateWindowAndView(owner, placement);
    if (window && answering) answering = AnswerWaitingMessages();
    if (window && (endFlag_ || hwnd_ != window)) {
        // Ended (or gone) before it was initialised.
        if (hwnd_ == window && ::IsWindow(window)) ::DestroyWindow(window);
        window = nullptr;
    }
    if (window) window = InitialiseWindow(window, answering);
    if (!window) {
        endFlag_ = false;
        if (ownerDisabled) ::EnableWindow(owner, TRUE);
        return 0;
    }
    if (!rect) CenterOver(owner);
    if (answering) AnswerWaitingMessages();
    if (hwnd_ && ::IsWindow(hwnd_)) ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    base::StartupMark("host: shown");

    MSG message{};
    for (;;) {
        // A WM_QUIT stays in the queue for the loop outside this one.
        if (::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message == WM_QUIT) break;
        if (endFlag_ || !hwnd_ || !::IsWindow(hwnd_)) break;
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) continue;
        if (got == 0) {
            // A quit that arrived while waiting was taken out of the queue: put it back.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (!FilterMessage(&message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    endFlag_ = false;

    // The owner gets the activation back before the dialog disappears, so that hiding the dialog
    // does not hand it to some other program's window.
    const bool wasActive = hwnd_ && ::GetActiveWindow() == hwnd_;
    if (ownerDisabled) ::EnableWindow(owner, TRUE);
    if (owner && wasActive) ::SetActiveWindow(owner);
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        ::DestroyWindow(hwnd_);
    }
    return endValue_;
}

bool CUxDialogHost::AnswerWaitingMessages() {
    // Posted messages and timers are left for the loop: nothing posted runs before the dialog is
    // up (its own initialisation posts some). Bounded: a window that keeps asking to be painted
    // does not hold the open for ever.
    const UINT kinds = PM_QS_INPUT | PM_QS_PAINT | PM_QS_SENDMESSAGE;
    MSG message{};
    for (int handled = 0; handled < 64; ++handled) {
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | kinds)) return true;
        if (message.message == WM_QUIT) {
            // For the loop outside this one.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (!FilterMessage(&message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return true;
}

void CUxDialogHost::EndModal(int value) {
    endValue_ = value;
    endFlag_ = true;
    // Wakes a GetMessageW that is waiting in the loop.
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
}

// ------------------------------------------------------------------------ dialog messages

void CUxDialogHost::SendCommandClick(int id) {
    UxNmItemClick record{};
    record.hdr.hwndFrom = hwnd_;
    record.hdr.idFrom = CUxDialogView::kControlId;
    record.hdr.code = UXN_CLICK;
    record.itemId = id;
    record.className = "";
    SendUxNotify(hwnd_, CUxDialogView::kControlId, &record.hdr);
}

bool CUxDialogHost::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_NCACTIVATE:
        case WM_ERASEBKGND:
            result = TRUE;
            return true;
        case WM_NCCALCSIZE:
            if (wParam) {
                // The client area is the whole window. The first rectangle is the window's new
                // rectangle in every case (also for moves that keep the size).
                auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
                RECT whole = params->rgrc[0];
                if (const WINDOWPOS* pos = params->lppos; pos && !(pos->flags & SWP_NOSIZE)) {
                    POINT corner{pos->x, pos->y};
                    if (pos->flags & SWP_NOMOVE) corner = POINT{whole.left, whole.top};
                    whole = RECT{corner.x, corner.y, corner.x + pos->cx, corner.y + pos->cy};
                }
                params->rgrc[0] = whole;
                params->rgrc[1] = whole;
            }
            result = 0;
            return true;
        case WM_GETMINMAXINFO: {
            HMONITOR monitor = ::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONULL);
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            if (!monitor || !::GetMonitorInfoW(monitor, &info)) return false;
            FillMaximizedInfo(info.rcMonitor, info.rcWork, *reinterpret_cast<MINMAXINFO*>(lParam));
            result = 0;
            return true;
        }
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED && view_.GetHwnd()) {
                RECT client{};
                ::GetClientRect(hwnd_, &client);
                ::MoveWindow(view_.GetHwnd(), 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
            }
            return false;
        case WM_KEYDOWN:
            if (!::IsWindowEnabled(hwnd_)) {
                result = 0;
                return true;
            }
            if (::GetKeyState(VK_CONTROL) >= 0) {
                if (wParam == VK_ESCAPE) {
                    ::SendMessageW(hwnd_, WM_COMMAND, IDCANCEL, 0);
                } else if (wParam == VK_RETURN) {
                    ::SendMessageW(hwnd_, WM_COMMAND, IDOK, 0);
                }
            }
            return false;
        case WM_DPICHANGED: {
            // The window moved to a monitor of another DPI (or the monitor's scale changed): it
            // is laid out again at the new scale, at the rectangle the system suggests.
            const int dpi = HIWORD(wParam) != 0 ? HIWORD(wParam) : LOWORD(wParam);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            UxRememberWindowDpi(hwnd_, dpi);
            UxDpiScope scope(dpi);
            RECT current{};
            ::GetWindowRect(hwnd_, &current);
            const RECT target = RectForDpi(dpi, suggested ? *suggested : current);
            ::SetWindowPos(hwnd_, nullptr, target.left, target.top, target.right - target.left,
                           target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
            view_.OnDpiChanged();
            result = 0;
            return true;
        }
        case WM_CLOSE:
            ::SendMessageW(hwnd_, WM_COMMAND, IDCANCEL, 0);
            result = 0;
            return true;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                SendCommandClick(LOWORD(wParam));
                result = 0;
                return true;
            }
            return false;
        default:
            return false;
    }
}

RECT CUxDialogHost::RectForDpi(int dpi, const RECT& suggested) {
    if (::IsZoomed(hwnd_) || view_.GetLayerWidth() == 0 || view_.GetLayerHeight() == 0) return suggested;
    RECT window{};
    RECT client{};
    ::GetWindowRect(hwnd_, &window);
    ::GetClientRect(hwnd_, &client);
    const int frameX = (window.right - window.left) - (client.right - client.left);
    const int frameY = (window.bottom - window.top) - (client.bottom - client.top);
    const int width = UxScaleValue(view_.GetLayerWidth(), dpi) + frameX;
    const int height = UxScaleValue(view_.GetLayerHeight(), dpi) + frameY;
    return RECT{suggested.left, suggested.top, suggested.left + width, suggested.top + height};
}
