// Pictures, image buttons, lines, in-memory images and native child placeholders.
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "uxframework/controls/controls.h"
#include "uxframework/elements/notify.h"
#include "uxframework/resources/parse.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"

namespace gp = Gdiplus::DllExports;

// --- "img" and "imgbtn" ---

void ApplySkinSize(const CUxSkinBase* skin, SIZE* size) {
    if (!skin || !size) return;
    const SIZE picture = skin->GetSkinSize();
    if (picture.cx) size->cx = picture.cx;
    if (picture.cy) size->cy = picture.cy;
}

int CUxImageWnd::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "skin") {
        skin_ = UxSkinPool::Get(value);
        return S_OK;
    }
    if (name == "sub") {
        sub_ = ParseDecimal(value);
        return S_OK;
    }
    return CUxWindow::SetAttribute(name, value, loading);
}

bool CUxImageWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const bool handled = CUxWindow::ProcessMessage(message, wParam, lParam, result);
    if (message == WM_NCCALCSIZE && position_.count != 4) ApplySkinSize(skin_, reinterpret_cast<SIZE*>(lParam));
    return handled;
}

void CUxImageWnd::OnPaint(HDC dc) {
    if (dc && skin_) skin_->Draw(dc, rect_, SkinState());
}

int CUxImageBtnWnd::SkinState() const {
    if (IsDisabled(true)) return 3;
    if (state_ & UX_STATE_PRESSED) return 2;
    if (state_ & UX_STATE_HOVER) return 1;
    return 0;
}

// --- "hr" ---

int CUxLine::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "size") {
        penWidth_ = ParseDecimal(value);
        return S_OK;
    }
    if (name == "style") {
        static constexpr struct {
            std::string_view name;
            int style;
        } kStyles[] = {{"solid", PS_SOLID},
                       {"dash", PS_DASH},
                       {"dot", PS_DOT},
                       {"dashdot", PS_DASHDOT},
                       {"dashdotdot", PS_DASHDOTDOT}};
        for (const auto& entry : kStyles) {
            if (value == entry.name) {
                penStyle_ = entry.style;
                return S_OK;
            }
        }
        return E_FAIL;
    }
    return CUxWindow::SetAttribute(name, value, loading);
}

void CUxLine::OnPaint(HDC dc) {
    if (!dc) return;
    // Without `crbg` the line takes the text colour the container left in the DC, like text does.
    const COLORREF color = UxStyle::IsSet(style_.background) ? style_.background : ::GetTextColor(dc);
    base::UniquePen pen(::CreatePen(penStyle_, penWidth_, color));
    if (!pen) return;
    base::SelectGuard selected(dc, pen.Get());
    POINT previous{};
    ::MoveToEx(dc, rect_.left, rect_.top, &previous);
    ::LineTo(dc, rect_.right, rect_.bottom);
    ::MoveToEx(dc, previous.x, previous.y, nullptr);
}

// --- "realwnd" ---

HWND CUxRealWnd::GetNativeWindow() const {
    if (!container_ || !::IsWindow(container_)) return nullptr;
    return ::GetDlgItem(container_, id_);
}

void CUxRealWnd::ShowNativeWindow(bool show) const {
    if (HWND native = GetNativeWindow()) ::ShowWindow(native, show ? SW_SHOW : SW_HIDE);
}

bool CUxRealWnd::RedrawRegion(HDC /*dc*/, HRGN region) {
    // The native window paints itself; the element only keeps its place.
    return !region || ::RectInRegion(region, &rect_);
}

bool CUxRealWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_WINDOWPOSCHANGED: {
            SetHandled(true);
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return true;
            const RECT before = rect_;
            Place(pos->x, pos->y, pos->cx, pos->cy);
            if (::EqualRect(&before, &rect_)) return true;
            HWND native = GetNativeWindow();
            if (native) {
                ::SetWindowPos(native, nullptr, rect_.left, rect_.top, rect_.right - rect_.left,
                               rect_.bottom - rect_.top, SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            if (container_ && ::IsWindow(container_)) {
                UxNmRealWndMoved record{};
                record.hdr.hwndFrom = container_;
                record.hdr.idFrom = static_cast<UINT_PTR>(static_cast<INT_PTR>(::GetDlgCtrlID(container_)));
                record.hdr.code = UXN_REALWND_MOVED;
                record.itemId = id_;
                record.rect = rect_;
                SendUxNotify(container_, record.hdr.idFrom, &record.hdr);
            }
            // The move was made without redrawing; a visible window repaints all of itself now.
            if (native && ::IsWindow(native) && ::IsWindowVisible(native)) {
                ::InvalidateRect(native, nullptr, TRUE);
                ::SetWindowPos(
                    native, nullptr, 0, 0, 0, 0,
                    SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
            return true;
        }
        case WM_SHOWWINDOW: {
            SetHandled(true);
            ModifyState(wParam ? 0 : UX_STATE_HIDDEN, wParam ? UX_STATE_HIDDEN : 0);
            if (wParam && !IsVisible(true)) return true;
            ShowNativeWindow(wParam != 0);
            return true;
        }
        case WM_DESTROY:
            SetHandled(true);
            if (HWND native = GetNativeWindow()) ::ShowWindow(native, SW_HIDE);
            return true;
        default:
            return CUxWindow::ProcessMessage(message, wParam, lParam, result);
    }
}

// --- "memimage" ---

namespace {

// A decimal address as the program writes it: digits only, no sign, within the pointer range.
bool ParseAddress(std::string_view text, std::uintptr_t& address) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    if (value > static_cast<std::uint64_t>(UINTPTR_MAX)) return false;
    address = static_cast<std::uintptr_t>(value);
    return true;
}

}  // namespace

int CUxMemoryImage::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "mempointer") {
        // An address is only meaningful when the program itself sets it at run time; a layout
        // file (which a skin folder may replace) must never make the element read arbitrary memory.
        if (loading) return E_FAIL;
        std::uintptr_t address = 0;
        if (!ParseAddress(value, address)) return E_FAIL;
        image_ = reinterpret_cast<Gdiplus::GpImage*>(address);
        return S_OK;
    }
    if (name == "autosize") {
        if (!value.empty()) autoSize_ = ParseDecimal(value);
        return S_OK;
    }
    return CUxWindow::SetAttribute(name, value, loading);
}

void CUxMemoryImage::OnPaint(HDC dc) {
    if (!dc || !image_ || (autoSize_ != 0 && autoSize_ != 1)) return;
    UINT width = 0;
    UINT height = 0;
    if (gp::GdipGetImageWidth(image_, &width) != Gdiplus::Ok || gp::GdipGetImageHeight(image_, &height) != Gdiplus::Ok)
        return;
    struct Graphics {
        Gdiplus::GpGraphics* graphics = nullptr;
        Gdiplus::GpImageAttributes* attributes = nullptr;
        ~Graphics() {
            if (attributes) gp::GdipDisposeImageAttributes(attributes);
            if (graphics) gp::GdipDeleteGraphics(graphics);
        }
    } g;
    if (gp::GdipCreateFromHDC(dc, &g.graphics) != Gdiplus::Ok || !g.graphics) return;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    int targetWidth = w;
    int targetHeight = h;
    if (autoSize_ == 1) {
        targetWidth = rect_.right - rect_.left;
        targetHeight = rect_.bottom - rect_.top;
        // Stretching samples past the picture's edges; mirroring them there keeps the edges from
        // fading into transparency.
        gp::GdipSetPixelOffsetMode(g.graphics, Gdiplus::PixelOffsetModeHalf);
        if (gp::GdipCreateImageAttributes(&g.attributes) == Gdiplus::Ok) {
            gp::GdipSetImageAttributesWrapMode(g.attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
        }
    }
    gp::GdipDrawImageRectRectI(g.graphics, image_, rect_.left, rect_.top, targetWidth, targetHeight, 0, 0, w, h,
                               Gdiplus::UnitPixel, g.attributes, nullptr, nullptr);
}
