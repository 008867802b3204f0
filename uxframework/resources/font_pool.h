// UxFontPool: the process-wide fonts, one per 16-bit font code, all derived from one template.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/handle.h"

// Font code bits: 0x0001 italic, 0x0002 underline, 0x0004 bold; the high byte is a signed height
// change (the font grows by that many pixels). Other bits only make a distinct key.
class UxFontPool {
public:
    static UxFontPool& Instance();

    // Makes a new default font (code 0) from the system's GUI font with this face (at most 31
    // characters) and height (negative: character height in pixels). Fonts already made under other
    // codes are kept as they are.
    static void SetDefaultFont(const std::wstring& face, int height);

    // The font for a code (truncated to 16 bits); made and kept on first request. Null when the
    // font cannot be made (a failure is not remembered). Styles and elements keep the handles, so
    // a font is never destroyed before the pool ends; instead the pool holds at most
    // kMaxDerivedFonts fonts with a height change, and a code asked for once it is full gets the
    // font of its bold, italic and underline bits at the default height (those eight are always
    // made). Skin files name font codes, so a skin folder cannot use up the process's GDI objects.
    // Fonts are made for the current DPI (ui_scale.h): the heights are pixels at 96 DPI, scaled.
    static HFONT GetFont(unsigned code);
    // The same font for another DPI: `code` at `dpi`.
    static HFONT GetFontForDpi(unsigned code, int dpi);

    // A font of this pool (made at any DPI) as made for the current DPI: what painting and measuring
    // select, since styles and elements hold the handles they were loaded with. Fonts that are not
    // the pool's are answered as they are (and null stays null).
    static HFONT AtCurrentDpi(HFONT font);

    static constexpr std::size_t kMaxDerivedFonts = 128;

    // Number of fonts the pool holds (tests).
    static std::size_t FontCount();
    // Another bound, counted over the fonts already made (tests; kMaxDerivedFonts restores it).
    static void SetMaxDerivedFontsForTesting(std::size_t count);

    // The template every font is made from (the default font's logical font).
    static LOGFONTW GetTemplate();

    // The logical font a code yields from a template: pure, for tests and for GetFont.
    static LOGFONTW DeriveLogFont(const LOGFONTW& base, std::uint16_t code);
    // The same for a DPI: the derived height (pixels at 96 DPI) scaled to `dpi`.
    static LOGFONTW DeriveLogFont(const LOGFONTW& base, std::uint16_t code, int dpi);

    UxFontPool(const UxFontPool&) = delete;
    UxFontPool& operator=(const UxFontPool&) = delete;

private:
    UxFontPool();
    ~UxFontPool() = default;
    void MakeDefault(const std::wstring& face, int height);

    std::wstring face_ = L"Tahoma";
    int height_ = -12;
    LOGFONTW template_{};
    HFONT Find(std::uint16_t code, int dpi);

    // Keyed by DPI in the high half and the code in the low half.
    static std::uint32_t Key(std::uint16_t code, int dpi) {
        return (static_cast<std::uint32_t>(dpi & 0xFFFF) << 16) | code;
    }
    std::map<std::uint32_t, base::UniqueFont> fonts_;
    std::map<HFONT, std::uint32_t> keys_;  // the key of every font the pool made or retired, by handle
    std::set<std::uint16_t> derivedCodes_;  // codes admitted with a height change (any DPI)
    std::size_t maxDerived_ = kMaxDerivedFonts;
    bool reportedFull_ = false;
    // Default fonts replaced by SetDefaultFont. Styles and elements may still hold their handles,
    // so they live until the pool ends instead of dangling.
    std::vector<base::UniqueFont> retired_;
};

// A font handle of the pool as a style or element holds it: read, it is the same font made for the
// current DPI (UxFontPool::AtCurrentDpi), so whoever selects it paints at the window's scale.
class UxFontRef {
public:
    UxFontRef() = default;
    UxFontRef& operator=(HFONT font) {
        font_ = font;
        return *this;
    }
    operator HFONT() const { return UxFontPool::AtCurrentDpi(font_); }
    // The handle as stored (made at whatever DPI was current when it was set).
    HFONT Stored() const { return font_; }

private:
    HFONT font_ = nullptr;
};
