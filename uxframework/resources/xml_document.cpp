// Guarded XML parsing.
#include "uxframework/resources/xml_document.h"

#include <vector>

#include "uxframework/resources/xml_nesting.h"

namespace {

// TinyXML steps over a multi-byte character by the length its first byte announces, without
// looking at the bytes it steps over; at the end of the text that can carry it up to three bytes
// past the terminating zero. The copy ends with enough zero bytes to stop it there.
constexpr std::size_t kZeroPadding = 8;

}  // namespace

UxXmlResult ParseXmlDocument(TiXmlDocument& document, std::string_view utf8) {
    const std::size_t zero = utf8.find('\0');
    if (zero != std::string_view::npos) utf8 = utf8.substr(0, zero);
    switch (CheckXmlShape(utf8)) {
        case UxXmlShape::kWithin:
            break;
        case UxXmlShape::kTooDeep:
            return UxXmlResult::kTooDeep;
        case UxXmlShape::kTooManyObjects:
        case UxXmlShape::kTooManyAttributes:
            return UxXmlResult::kTooLarge;
    }
    std::vector<char> text(utf8.size() + kZeroPadding, '\0');
    utf8.copy(text.data(), utf8.size());
    document.Parse(text.data(), nullptr, TIXML_ENCODING_UTF8);
    return document.Error() ? UxXmlResult::kNotParsed : UxXmlResult::kParsed;
}
