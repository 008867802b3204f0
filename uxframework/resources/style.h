// UxStyle (one style class: colours, text mode, fonts, margins, cursor, skin name) and UxStylePool,
// the style classes by name.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <string_view>

#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/object.h"
#include "uxframework/resources/ui_scale.h"

class UxStyle : public CUxObject {
public:
    static constexpr COLORREF kDefaultDisabledText = RGB(204, 204, 204);
    static constexpr UINT kDefaultTextMode = 0x28;  // DT_SINGLELINE | DT_BOTTOM
    static constexpr int kArrowCursor = 32512;      // IDC_ARROW
    static constexpr int kHandCursor = 32649;       // IDC_HAND

    const char* GetClassName() const override { return "style"; }

    // The style vocabulary: name, skin, textmode, crbg, crbghover, crtext, crhover, crdisabled,
    // font, hoverfont, x-margin, y-margin, margin, spacing, linespacing, cursor ("hand", "arrow"),
    // focusskin.
    // E_FAIL (style unchanged) for any other name or cursor value.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;

    static bool IsSet(COLORREF color) { return color != CLR_INVALID; }

    // Colours are CLR_INVALID when not set; fonts null when absent (both leave the DC as it is).
    COLORREF background = CLR_INVALID;             // crbg
    COLORREF hoverBackground = CLR_INVALID;        // crbghover
    COLORREF text = CLR_INVALID;                   // crtext
    COLORREF hoverText = CLR_INVALID;              // crhover
    COLORREF disabledText = kDefaultDisabledText;  // crdisabled
    UINT textMode = kDefaultTextMode;              // DrawTextW format flags
    // Fonts and lengths read at the current DPI (lengths are kept in pixels at 96 DPI).
    UxFontRef font;  // owned by the font pool
    UxFontRef hoverFont;
    UxLength xMargin{0};
    UxLength yMargin{0};
    UxLength spacing{0};
    UxLength lineSpacing{20};
    int cursor = kArrowCursor;  // system cursor id
    std::string skinName;
    std::string focusSkinName;  // drawn over an element that has the keyboard focus
    std::string name;
};

class UxStylePool {
public:
    static UxStylePool& Instance();

    // Reads the style XML of resource `id`. Missing data: false, pool unchanged. Otherwise the pool
    // is emptied down to the empty-named style and refilled; false only when the XML does not parse.
    static bool Load(unsigned id);
    // The same from UTF-8 XML text (the pool is always emptied first).
    static bool LoadFromXml(std::string_view xml);

    // The class of that exact name, else the empty-named style (made when absent).
    static UxStyle& Get(std::string_view name);
    static bool Has(std::string_view name);

    UxStylePool(const UxStylePool&) = delete;
    UxStylePool& operator=(const UxStylePool&) = delete;

private:
    UxStylePool() = default;
    ~UxStylePool() = default;

    std::map<std::string, UxStyle, std::less<>> styles_;
};
