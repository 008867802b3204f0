// Layer files and the dialog host's geometry as pure functions: the window styles a `layer`
// element asks for, centring, the maximised placement, the frameless client rectangle, and the
// link addresses the host agrees to open.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

class TiXmlElement;

// The window styles a layer starts from, before its attributes apply.
constexpr DWORD kUxLayerBaseStyle = WS_POPUP | WS_SYSMENU;  // 0x80080000
constexpr DWORD kUxLayerBaseExStyle = 0;

// What the attributes of a `layer` element ask of the host window.
struct UxLayerAttributes {
    std::wstring title;  // "title", with its "%strN%" markers replaced; empty: no title
    int width = 0;       // "width" and "height": the client size, applied when both are non-zero
    int height = 0;
    DWORD style = kUxLayerBaseStyle;
    DWORD exStyle = kUxLayerBaseExStyle;
    bool doubleClickMaximizes = false;  // "resize" on and "nomaxsize" off
};

// The largest client width or height a layer may ask for: more than any screen shows. A layer
// asking for more, or for a negative size, is refused (CUxDialogView::LoadLayer), so a skin file
// cannot make a window of no size or one that Windows cuts down to an arbitrary one.
constexpr int kMaxLayerSide = 16384;

// Whether the layer's "width" and "height" each lie within 0 (not given) and kMaxLayerSide.
inline bool LayerSizeWithin(const UxLayerAttributes& attributes) {
    return attributes.width >= 0 && attributes.width <= kMaxLayerSide && attributes.height >= 0 &&
           attributes.height <= kMaxLayerSide;
}

// Reads "title", "width", "height", then "appwin", "resize", "nomaxsize" (only with "resize"),
// "noborder" and "child", in that order; an absent number counts as 0.
UxLayerAttributes ReadLayerAttributes(const TiXmlElement& layer);

// The top-left corner that centres a window of `size` over `over` and then keeps it inside
// `workArea` (its right and bottom edges first, then its left and top, so a window larger than the
// work area keeps its top-left corner visible).
POINT CenterWindowIn(SIZE size, const RECT& over, const RECT& workArea);

// The maximised position and size (and the largest tracking size) of a frameless window on a
// monitor: the work area grown by one pixel on each side, relative to the monitor's origin.
void FillMaximizedInfo(const RECT& monitor, const RECT& workArea, MINMAXINFO& info);

// Whether the dialog classes get a drop shadow: Windows XP (5.1) and later.
bool WantsDropShadow(DWORD majorVersion, DWORD minorVersion);

// Whether an element's `href` is an address the host opens: only "http://" and "https://"
// addresses (scheme case-insensitive) with something after the scheme and no white space, control
// character or double quote. Anything else a layout or a skin folder might name (files, programs,
// other protocols) is refused.
bool IsOpenableLink(std::wstring_view href);
