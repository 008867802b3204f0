// The vocabulary of a style class: which attribute sets which field and how its value is read.
// UxStyle applies what this reads; the fuzz harnesses read the same way natively (no Windows
// header here).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class UxStyleField {
    kName,        // name (text)
    kSkin,        // skin name (text)
    kTextMode,    // DrawTextW flags, made safe (UxSafeTextMode)
    kBackground,  // colours: RGB value
    kHoverBackground,
    kText,
    kHoverText,
    kDisabledText,
    kFont,  // font code (16 bits)
    kHoverFont,
    kXMargin,  // pixels
    kYMargin,
    kMargin,  // both margins
    kSpacing,
    kLineSpacing,
    kCursor,  // system cursor id
    kFocusSkin,  // skin name (text) of the keyboard focus mark
};

struct UxStyleAttribute {
    UxStyleField field = UxStyleField::kName;
    std::uint32_t number = 0;  // text mode, colour, font code or cursor id
    int pixels = 0;            // margins and spacings
};

// Lengths (margins, spacings) a style may give, in pixels either way: enough for any layout, and
// small enough that rectangles grown or shrunk by them stay far from overflowing.
constexpr int kMaxStyleLength = 0x10000;

// System cursor ids of "arrow" and "hand".
constexpr std::uint32_t kStyleArrowCursor = 32512;  // IDC_ARROW
constexpr std::uint32_t kStyleHandCursor = 32649;   // IDC_HAND

// One attribute of a "class" element read: nothing for a name the vocabulary lacks or a cursor
// other than "hand" and "arrow". Hexadecimal, colour and decimal values never fail (unreadable
// text reads as 0), as in every attribute of the XML resources.
std::optional<UxStyleAttribute> ReadStyleAttribute(std::string_view name, std::string_view value);
