// The style vocabulary.
#include "uxframework/resources/style_attributes.h"

#include "uxframework/resources/parse.h"
#include "uxframework/resources/text_mode.h"

namespace {

// Clamps rather than rejects, so a value of "70000" becomes 65536 and "-70000" becomes -65536;
// unreadable text comes back as 0.
int Length(std::string_view value) {
    const int pixels = ParseDecimal(value);
    if (pixels > kMaxStyleLength) return kMaxStyleLength;
    if (pixels < -kMaxStyleLength) return -kMaxStyleLength;
    return pixels;
}

}  // namespace

// Names are compared exactly, case included, and the first match returns. The result holds no
// text: for the name and skin fields only the field is set, and the caller must take the string
// from the `value` it passed in.
std::optional<UxStyleAttribute> ReadStyleAttribute(std::string_view name, std::string_view value) {
    UxStyleAttribute attribute;
    // Both lambdas fill the one local `attribute` and return a copy; whichever of number and
    // pixels a field does not use keeps its default 0.
    auto number = [&](UxStyleField field, std::uint32_t read) {
        attribute.field = field;
        attribute.number = read;
        return attribute;
    };
    auto pixels = [&](UxStyleField field) {
        attribute.field = field;
        attribute.pixels = Length(value);
        return attribute;
    };
    if (name == "name") return number(UxStyleField::kName, 0);
    if (name == "skin") return number(UxStyleField::kSkin, 0);
    if (name == "focusskin") return number(UxStyleField::kFocusSkin, 0);
    if (name == "textmode") return number(UxStyleField::kTextMode, UxSafeTextMode(ParseHex(value)));
    if (name == "crbg") return number(UxStyleField::kBackground, ParseColor(value));
    if (name == "crbghover") return number(UxStyleField::kHoverBackground, ParseColor(value));
    if (name == "crtext") return number(UxStyleField::kText, ParseColor(value));
    if (name == "crhover") return number(UxStyleField::kHoverText, ParseColor(value));
    if (name == "crdisabled") return number(UxStyleField::kDisabledText, ParseColor(value));
    // Only the low 16 bits are kept, so 12345 (hexadecimal) becomes 2345.
    if (name == "font") return number(UxStyleField::kFont, ParseHex(value) & 0xFFFFu);
    if (name == "hoverfont") return number(UxStyleField::kHoverFont, ParseHex(value) & 0xFFFFu);
    if (name == "x-margin") return pixels(UxStyleField::kXMargin);
    if (name == "y-margin") return pixels(UxStyleField::kYMargin);
    if (name == "margin") return pixels(UxStyleField::kMargin);
    if (name == "spacing") return pixels(UxStyleField::kSpacing);
    if (name == "linespacing") return pixels(UxStyleField::kLineSpacing);
    // The one attribute whose value can be refused; the caller gets the same empty result as for
    // an unknown name.
    if (name == "cursor") {
        if (value == "hand") return number(UxStyleField::kCursor, kStyleHandCursor);
        if (value == "arrow") return number(UxStyleField::kCursor, kStyleArrowCursor);
        return std::nullopt;
    }
    return std::nullopt;
}
