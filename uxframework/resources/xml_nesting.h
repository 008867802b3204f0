// The element nesting of XML text, counted without recursion before TinyXML (which parses nested
// elements recursively, with no limit) is given the text. No Windows header: the fuzz harnesses
// build it natively.
#pragma once

#include <string_view>

// Nesting no layout, style, skin or string file of the program comes near; a file nested deeper is
// refused before it is parsed.
constexpr int kMaxXmlNesting = 128;

// The deepest element nesting TinyXML reaches when it parses `text` as UTF-8 (up to its first zero
// byte, as TinyXML reads it): the root element is at depth 1. The text is scanned the way TinyXML
// reads it (comments, CDATA, declarations, other "<!" and "<?" markup, quoted attribute values,
// entities and multi-byte characters, which can hide a "<"), and scanning ends where TinyXML would
// stop with an error, so the answer is never below the depth TinyXML reaches. Counting stops past
// `limit`: the answer is then limit + 1.
int XmlNestingDepth(std::string_view text, int limit = kMaxXmlNesting);

// Whether TinyXML may be given the text: its nesting stays within `limit`.
inline bool XmlNestingWithin(std::string_view text, int limit = kMaxXmlNesting) {
    return XmlNestingDepth(text, limit) <= limit;
}
