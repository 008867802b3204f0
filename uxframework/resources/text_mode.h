// The text mode of a style: DrawTextW format flags taken from a style class, which a skin folder may
// replace. Only flags that choose how the element's own text is laid out are kept. No Windows
// header: the fuzz harnesses build it natively (style.cpp checks the values against <windows.h>).
#pragma once

#include <cstdint>

namespace ux_text_mode {

// DrawTextW's documented format flags, by value.
constexpr std::uint32_t kCenter = 0x00000001;            // DT_CENTER
constexpr std::uint32_t kRight = 0x00000002;             // DT_RIGHT
constexpr std::uint32_t kVCenter = 0x00000004;           // DT_VCENTER
constexpr std::uint32_t kBottom = 0x00000008;            // DT_BOTTOM
constexpr std::uint32_t kWordBreak = 0x00000010;         // DT_WORDBREAK
constexpr std::uint32_t kSingleLine = 0x00000020;        // DT_SINGLELINE
constexpr std::uint32_t kExpandTabs = 0x00000040;        // DT_EXPANDTABS
constexpr std::uint32_t kTabStop = 0x00000080;           // DT_TABSTOP
constexpr std::uint32_t kNoClip = 0x00000100;            // DT_NOCLIP
constexpr std::uint32_t kExternalLeading = 0x00000200;   // DT_EXTERNALLEADING
constexpr std::uint32_t kCalcRect = 0x00000400;          // DT_CALCRECT
constexpr std::uint32_t kNoPrefix = 0x00000800;          // DT_NOPREFIX
constexpr std::uint32_t kInternal = 0x00001000;          // DT_INTERNAL
constexpr std::uint32_t kEditControl = 0x00002000;       // DT_EDITCONTROL
constexpr std::uint32_t kPathEllipsis = 0x00004000;      // DT_PATH_ELLIPSIS
constexpr std::uint32_t kEndEllipsis = 0x00008000;       // DT_END_ELLIPSIS
constexpr std::uint32_t kModifyString = 0x00010000;      // DT_MODIFYSTRING
constexpr std::uint32_t kRtlReading = 0x00020000;        // DT_RTLREADING
constexpr std::uint32_t kWordEllipsis = 0x00040000;      // DT_WORD_ELLIPSIS
constexpr std::uint32_t kNoFullWidthBreak = 0x00080000;  // DT_NOFULLWIDTHCHARBREAK
constexpr std::uint32_t kHidePrefix = 0x00100000;        // DT_HIDEPREFIX
constexpr std::uint32_t kPrefixOnly = 0x00200000;        // DT_PREFIXONLY

// What a style may ask for. Left out:
// - DT_MODIFYSTRING: DrawTextW writes the shortened text (with "...") back into the element's
//   string, past its end;
// - DT_TABSTOP: turns bits 8-15 into a tab width, so DT_CALCRECT, which the measuring code adds,
//   and DT_NOPREFIX, DT_END_ELLIPSIS and the rest of that byte would stop meaning what they say
//   (measuring would draw);
// - DT_CALCRECT: the element would measure instead of drawing; the measuring code adds it itself;
// - DT_INTERNAL: measures with the system font instead of the element's, so sizes would not match
//   what is drawn;
// - every bit DrawTextW does not document;
// - a second or third ellipsis flag (UxSafeTextMode).
constexpr std::uint32_t kAllowed = kCenter | kRight | kVCenter | kBottom | kWordBreak | kSingleLine | kExpandTabs |
                                   kNoClip | kExternalLeading | kNoPrefix | kEditControl | kPathEllipsis |
                                   kEndEllipsis | kRtlReading | kWordEllipsis | kNoFullWidthBreak | kHidePrefix |
                                   kPrefixOnly;

}  // namespace ux_text_mode

// The flags of `mode` that an element may hand to DrawTextW, with one way of shortening a line at
// most: the end ellipsis, else the word ellipsis, else the path ellipsis. Wine's DrawTextW stops the
// process on an assertion when the path ellipsis is combined with another one and the box is too
// narrow for the "..." itself.
constexpr std::uint32_t UxSafeTextMode(std::uint32_t mode) {
    using namespace ux_text_mode;
    mode &= kAllowed;
    if (mode & kEndEllipsis) {
        mode &= ~(kWordEllipsis | kPathEllipsis);
    } else if (mode & kWordEllipsis) {
        mode &= ~kPathEllipsis;
    }
    return mode;
}
