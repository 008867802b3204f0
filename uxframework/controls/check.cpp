// Check boxes and radio buttons: visual-style or classic drawing, toggling, radio groups.
#include <atomic>

#include "base/gdi_guards.h"
#include "base/system_library.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/elements/window_registry.h"

namespace {

constexpr int kCheckBoxPart = 3;     // BP_CHECKBOX
constexpr int kRadioButtonPart = 2;  // BP_RADIOBUTTON
// Pixels at 96 DPI, taken at the current DPI where they are used.
constexpr int kCheckBoxWidth = 13;
constexpr int kCheckTextOffset = 17;
constexpr int kRadioSize = 12;
constexpr int kRadioTextOffset = 14;

std::atomic<bool> g_forceClassic{false};

// The three theme functions, looked up once in the system folder's uxtheme.dll (never a file of that
// name elsewhere); the library stays loaded for the process. A system without it simply has none,
// and the classic controls are drawn.
struct ThemeApi {
    using OpenFn = void*(WINAPI*)(HWND, LPCWSTR);
    using CloseFn = HRESULT(WINAPI*)(void*);
    using DrawFn = HRESULT(WINAPI*)(void*, HDC, int, int, const RECT*, const RECT*);
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    DrawFn draw = nullptr;

    static const ThemeApi& Get() {
        static const ThemeApi api = [] {
            ThemeApi result;
            if (HMODULE module = base::LoadSystemLibrary(L"uxtheme.dll")) {
                result.open =
                    reinterpret_cast<OpenFn>(reinterpret_cast<void*>(::GetProcAddress(module, "OpenThemeData")));
                result.close =
                    reinterpret_cast<CloseFn>(reinterpret_cast<void*>(::GetProcAddress(module, "CloseThemeData")));
                result.draw =
                    reinterpret_cast<DrawFn>(reinterpret_cast<void*>(::GetProcAddress(module, "DrawThemeBackground")));
                if (!result.open || !result.close || !result.draw) result = ThemeApi();
            }
            return result;
        }();
        return api;
    }
};

// The element's rectangle for a point given in the mouse message's lParam.
bool ReleasedOver(const RECT& rect, LPARAM lParam) {
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return ::PtInRect(&rect, point) != FALSE;
}

}  // namespace

// --- theme ---

int UxButtonThemeState(UINT state, bool disabled) {
    int base = 1;
    if (disabled) {
        base = 4;
    } else if (state & UX_STATE_PRESSED) {
        base = 3;
    } else if (state & UX_STATE_HOVER) {
        base = 2;
    }
    return (state & UX_STATE_CHECKED) ? base + 4 : base;
}

void UxButtonTheme::ForceClassicForTesting(bool classic) { g_forceClassic = classic; }

UxButtonTheme::~UxButtonTheme() {
    if (theme_) ThemeApi::Get().close(theme_);
}

void UxButtonTheme::Draw(HWND window, HDC dc, int part, const RECT& rect, UINT state, bool disabled) {
    const ThemeApi& api = ThemeApi::Get();
    if (!opened_ && !g_forceClassic) {
        opened_ = true;
        if (api.open) theme_ = api.open(window, L"BUTTON");
    }
    if (theme_ && !g_forceClassic) {
        if (SUCCEEDED(api.draw(theme_, dc, part, UxButtonThemeState(state, disabled), &rect, nullptr))) return;
    }
    UINT flags = (part == kRadioButtonPart ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | DFCS_TRANSPARENT;
    if (disabled) flags |= DFCS_INACTIVE;
    if (state & UX_STATE_HOVER) flags |= DFCS_HOT;
    if (state & UX_STATE_PRESSED) flags |= DFCS_PUSHED;
    if (state & UX_STATE_CHECKED) flags |= DFCS_CHECKED;
    RECT box = rect;
    ::DrawFrameControl(dc, &box, DFC_BUTTON, flags);
}

// --- "check" ---

int CUxCheckBox::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "check") {
        check_ = ParseDecimal(value);
        return S_OK;
    }
    if (name == "boxskin") {
        boxSkin_ = UxSkinPool::Get(value);
        return S_OK;
    }
    return CUxWindow::SetAttribute(name, value, loading);
}

bool CUxCheckBox::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_LBUTTONUP) {
        SetHandled(true);
        // The host sends the release only over the element it was pressed on; the point is checked
        // here as well so that no other sender can toggle a box the mouse is not over.
        if (ReleasedOver(rect_, lParam)) state_ ^= UX_STATE_CHECKED;
        return true;
    }
    const bool handled = CUxWindow::ProcessMessage(message, wParam, lParam, result);
    if (message == WM_NCCALCSIZE && position_.count != 4) {
        if (auto* size = reinterpret_cast<SIZE*>(lParam)) {
            if (boxSkin_) {
                const SIZE box = boxSkin_->GetSkinSize();
                size->cx += box.cx + UxScaled(kBoxSkinTextGap);
                if (size->cy < box.cy) size->cy = box.cy;
            } else {
                size->cx += UxScaled(kCheckTextOffset);
                if (size->cy < UxScaled(14)) size->cy = UxScaled(13);
            }
        }
    }
    return handled;
}

int CUxCheckBox::PaintBoxSkin(HDC dc) {
    const SIZE size = boxSkin_->GetSkinSize();
    const int top = rect_.top + ((rect_.bottom - rect_.top) - size.cy) / 2;
    const RECT box{rect_.left, top, rect_.left + size.cx, top + size.cy};
    const int frame = (state_ & UX_STATE_CHECKED) ? kBoxSkinCheckedFrame : kBoxSkinUncheckedFrame;
    if (!IsDisabled(true)) {
        boxSkin_->Draw(dc, box, frame);
    } else if (size.cx > 0 && size.cy > 0) {
        // Disabled: the picture over what lies below, blended at a third of its strength.
        base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(size.cx, size.cy);
        if (canvas) {
            ::BitBlt(canvas.Dc(), 0, 0, size.cx, size.cy, dc, box.left, box.top, SRCCOPY);
            boxSkin_->Draw(canvas.Dc(), RECT{0, 0, size.cx, size.cy}, frame);
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, 96, 0};
            ::GdiAlphaBlend(dc, box.left, box.top, size.cx, size.cy, canvas.Dc(), 0, 0, size.cx, size.cy, blend);
        }
    }
    return box.right + UxScaled(kBoxSkinTextGap);
}

void CUxCheckBox::OnPaint(HDC dc) {
    if (!dc) return;
    if (boxSkin_) {
        const int textLeft = PaintBoxSkin(dc);
        style_.textMode = (style_.textMode & ~static_cast<UINT>(DT_BOTTOM)) | DT_VCENTER;
        UxDcPreparer prepared(dc, *this);
        RECT text = rect_;
        text.left = textLeft;
        DrawInnerText(dc, text);
        return;
    }
    const RECT box{rect_.left, rect_.top, rect_.left + UxScaled(kCheckBoxWidth), rect_.bottom};
    theme_.Draw(container_, dc, kCheckBoxPart, box, state_, IsDisabled(true));
    style_.textMode = (style_.textMode & ~static_cast<UINT>(DT_BOTTOM)) | DT_VCENTER;
    UxDcPreparer prepared(dc, *this);
    RECT text = rect_;
    text.left += UxScaled(kCheckTextOffset);
    DrawInnerText(dc, text);
}

// --- "radio" ---

CUxRadioBox::~CUxRadioBox() {
    if (joined_) UxWindowRegistry::RemoveFromGroup(joinedGroup_, handle_);
}

bool CUxRadioBox::Load(const TiXmlElement& element) {
    const bool loaded = CUxWindow::Load(element);
    if (joined_) UxWindowRegistry::RemoveFromGroup(joinedGroup_, handle_);
    joinedGroup_ = group_;
    UxWindowRegistry::AddToGroup(joinedGroup_, handle_);
    joined_ = true;
    return loaded;
}

int CUxRadioBox::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "check") {
        check_ = ParseDecimal(value);
        return S_OK;
    }
    if (name == "group") {
        group_ = std::string(value);
        return S_OK;
    }
    return CUxWindow::SetAttribute(name, value, loading);
}

void CUxRadioBox::CheckInGroup() {
    UxWindowRegistry::Lock lock;
    state_ |= UX_STATE_CHECKED;
    if (!joined_) return;
    for (const UINT member : UxWindowRegistry::GroupMembers(joinedGroup_)) {
        if (member == handle_) continue;
        CUxWindow* other = UxWindowRegistry::Find(member);
        if (!other || !(other->GetState() & UX_STATE_CHECKED)) continue;
        other->ModifyState(0, UX_STATE_CHECKED);
        other->RequestRedraw(other->GetRect());
    }
}

bool CUxRadioBox::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_LBUTTONUP) {
        SetHandled(true);
        if (ReleasedOver(rect_, lParam)) CheckInGroup();
        return true;
    }
    const bool handled = CUxWindow::ProcessMessage(message, wParam, lParam, result);
    if (message == WM_NCCALCSIZE && position_.count != 4) {
        if (auto* size = reinterpret_cast<SIZE*>(lParam)) {
            size->cx += UxScaled(kRadioTextOffset);
            if (size->cy < UxScaled(13)) size->cy = UxScaled(12);
        }
    }
    return handled;
}

void CUxRadioBox::OnPaint(HDC dc) {
    if (!dc) return;
    const int radioSize = UxScaled(kRadioSize);
    const int top = rect_.top + ((rect_.bottom - rect_.top) - radioSize) / 2;
    const RECT circle{rect_.left, top, rect_.left + radioSize, top + radioSize};
    theme_.Draw(container_, dc, kRadioButtonPart, circle, state_, IsDisabled(true));
    style_.textMode = (style_.textMode & ~static_cast<UINT>(DT_BOTTOM)) | DT_SINGLELINE | DT_VCENTER;
    UxDcPreparer prepared(dc, *this);
    RECT text = rect_;
    text.left += UxScaled(kRadioTextOffset);
    DrawInnerText(dc, text);
}
