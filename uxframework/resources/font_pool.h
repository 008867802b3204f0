// UxFontPool: the process-wide fonts, one per 16-bit font code, all derived from one template.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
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
    static HFONT GetFont(unsigned code);

    static constexpr std::size_t kMaxDerivedFonts = 128;

    // Number of fonts the pool holds (tests).
    static std::size_t FontCount();
    // Another bound, counted over the fonts already made (tests; kMaxDerivedFonts restores it).
    static void SetMaxDerivedFontsForTesting(std::size_t count);

    // The template every font is made from (the default font's logical font).
    static LOGFONTW GetTemplate();

    // The logical font a code yields from a template: pure, for tests and for GetFont.
    static LOGFONTW DeriveLogFont(const LOGFONTW& base, std::uint16_t code);

    UxFontPool(const UxFontPool&) = delete;
    UxFontPool& operator=(const UxFontPool&) = delete;

private:
    UxFontPool();
    ~UxFontPool() = default;
    void MakeDefault(const std::wstring& face, int height);

    std::wstring face_ = L"Tahoma";
    int height_ = -12;
    LOGFONTW template_{};
    HFONT Find(std::uint16_t code);

    std::map<std::uint16_t, base::UniqueFont> fonts_;
    std::size_t derived_ = 0;  // fonts in fonts_ whose code changes the height
    std::size_t maxDerived_ = kMaxDerivedFonts;
    bool reportedFull_ = false;
    // Default fonts replaced by SetDefaultFont. Styles and elements may still hold their handles,
    // so they live until the pool ends instead of dangling.
    std::vector<base::UniqueFont> retired_;
};
