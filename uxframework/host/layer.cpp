// Layer attributes and the dialog host's geometry.
#include "uxframework/host/layer.h"

#include <cstdlib>

#include "base/strings.h"
#include "tinyxml.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/string_markers.h"
#include "uxframework/resources/string_table.h"

namespace {

// Turns a layer element's attributes into a title, a size and window styles, and answers separate
// questions about window placement, the drop shadow and openable links. The functions share no
// state; each result depends on the arguments, apart from the title, which also draws on the
// string table. A missing number reads as 0, so leaving a flag out equals switching it off. Sizes
// are passed on unchecked, and LayerSizeWithin tests their range.
int IntAttribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? ParseDecimal(value) : 0;
}

}  // namespace

UxLayerAttributes ReadLayerAttributes(const TiXmlElement& layer) {
    UxLayerAttributes result;
    if (const char* title = layer.Attribute("title")) {
        // The window's name in the taskbar and in Alt+Tab, from the string table like every text.
        const std::wstring written = base::Utf8ToWide(title);
        // An empty optional means the substitution gave no text, and the title then stays as
        // written, markers included.
        const std::optional<std::wstring> named =
            SubstituteStringMarkers(written, [](int id) { return UxString::Get(id); });
        result.title = named ? *named : written;
    }
    result.width = IntAttribute(layer, "width");
    result.height = IntAttribute(layer, "height");

    if (IntAttribute(layer, "appwin") != 0) result.exStyle |= WS_EX_APPWINDOW;
    if (IntAttribute(layer, "resize") != 0) {
        result.style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        result.doubleClickMaximizes = true;
        if (IntAttribute(layer, "nomaxsize") != 0) {
            result.style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
            result.doubleClickMaximizes = false;
        }
    } else {
        result.doubleClickMaximizes = false;
    }
    if (IntAttribute(layer, "noborder") != 0) {
        result.exStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    } else {
        result.exStyle |= WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE;
    }
    // This comes after the other flags because it takes back what they and the base style set:
    // Windows does not allow WS_CHILD together with WS_POPUP, and the client edge may have been
    // added just above.
    if (IntAttribute(layer, "child") != 0) {
        result.style |= WS_CHILD;
        result.style &= ~(static_cast<DWORD>(0x80) | static_cast<DWORD>(WS_POPUP) | static_cast<DWORD>(WS_CAPTION));
        result.exStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    }
    return result;
}

POINT CenterWindowIn(SIZE size, const RECT& over, const RECT& workArea) {
    POINT corner{over.left + ((over.right - over.left) - size.cx) / 2,
                 over.top + ((over.bottom - over.top) - size.cy) / 2};
    // The order decides which edge wins. A window 1200 wide in a work area from 0 to 1000 is first
    // moved to -200, then back to 0, so its right side is what overflows.
    if (corner.x + size.cx > workArea.right) corner.x = workArea.right - size.cx;
    if (corner.y + size.cy > workArea.bottom) corner.y = workArea.bottom - size.cy;
    if (corner.x < workArea.left) corner.x = workArea.left;
    if (corner.y < workArea.top) corner.y = workArea.top;
    return corner;
}

void FillMaximizedInfo(const RECT& monitor, const RECT& workArea, MINMAXINFO& info) {
    // On a monitor at 0,0 with a work area of 1920 by 1040 this gives position -1,-1 and size 1922
    // by 1042.
    info.ptMaxPosition.x = std::abs(workArea.left - monitor.left) - 1;
    info.ptMaxPosition.y = std::abs(workArea.top - monitor.top) - 1;
    info.ptMaxSize.x = std::abs(workArea.right - workArea.left) + 2;
    info.ptMaxSize.y = std::abs(workArea.bottom - workArea.top) + 2;
    info.ptMaxTrackSize = info.ptMaxSize;
}

bool WantsDropShadow(DWORD majorVersion, DWORD minorVersion) {
    return majorVersion > 5 || (majorVersion == 5 && minorVersion != 0);
}

bool IsOpenableLink(std::wstring_view href) {
    // No white space, control characters or quotes: the address reaches the browser on a command
    // line, where they could end it and add arguments of their own.
    for (wchar_t c : href) {
        if (c <= L' ' || c == 0x7F || c == L'"') return false;
    }
    for (std::wstring_view scheme : {std::wstring_view(L"http://"), std::wstring_view(L"https://")}) {
        if (href.size() > scheme.size() && base::EqualsIgnoreAsciiCase(href.substr(0, scheme.size()), scheme)) {
            return true;
        }
    }
    return false;
}
