// The nesting scanner against TinyXML itself: whatever the text, the tree TinyXML builds (one
// recursive call per level) is never deeper than the scanner said, and for a text that parses
// without error the two agree exactly; the tree never holds more nodes and attributes, or an
// element with more attributes, than the scanner counted. Texts the scanner finds too deep are not given to TinyXML,
// as in the program.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tinyxml.h"
#include "uxframework/resources/xml_nesting.h"

namespace {

// TinyXML's tree, walked without recursion (the document is level 0): the deepest element (text,
// comment and other leaf nodes add no level of recursion), the nodes and attributes it holds, and
// the most attributes of one element.
UxXmlCounts TreeCounts(const TiXmlNode& document) {
    UxXmlCounts counts;
    std::vector<std::pair<const TiXmlNode*, int>> stack{{&document, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > counts.depth) counts.depth = depth;
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            ++counts.objects;
            if (const TiXmlElement* element = child->ToElement()) {
                std::size_t attributes = 0;
                for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++attributes;
                counts.objects += attributes;
                if (attributes > counts.widestElement) counts.widestElement = attributes;
                stack.emplace_back(child, depth + 1);
            }
        }
    }
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr int kLimit = 48;
    const int scanned = XmlNestingDepth(text, kLimit);
    if (scanned < 0 || scanned > kLimit + 1) __builtin_trap();
    if (scanned > kLimit) return 0;

    // As the program gives it: cut at the first zero byte, with zero bytes after it.
    std::string_view cut = text.substr(0, text.find('\0') == std::string_view::npos ? text.size() : text.find('\0'));
    std::vector<char> copy(cut.size() + 8, '\0');
    cut.copy(copy.data(), cut.size());
    TiXmlDocument document;
    document.Parse(copy.data(), nullptr, TIXML_ENCODING_UTF8);
    const UxXmlCounts real = TreeCounts(document);
    if (real.depth > scanned) __builtin_trap();
    if (!document.Error() && real.depth != scanned) __builtin_trap();

    // The size bounds: a text within them never makes TinyXML build more than the scan counted.
    UxXmlCounts counted;
    const UxXmlShape shape = CheckXmlShape(text, &counted);
    if (shape == UxXmlShape::kWithin) {
        if (counted.depth != scanned || counted.objects > kMaxXmlObjects) __builtin_trap();
        if (real.objects > counted.objects || real.widestElement > counted.widestElement) __builtin_trap();
    }
    return 0;
}
