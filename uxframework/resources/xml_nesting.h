// The element nesting of XML text, and the size of the tree TinyXML would build from it, counted
// without recursion before TinyXML (which parses nested elements recursively, with no limit) is
// given the text. No Windows header: the fuzz harnesses build it natively.
#pragma once

#include <cstddef>
#include <string>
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

// TinyXML makes an object of some hundred bytes for every node (element, text, comment, CDATA,
// declaration, unknown markup) and every attribute, and compares each attribute of an element with
// every one before it: a few MB of text would take gigabytes, one element with a hundred thousand
// attributes minutes. No file of the program comes near these bounds.
constexpr std::size_t kMaxXmlObjects = 100000;  // nodes and attributes in one text
constexpr std::size_t kMaxXmlAttributes = 64;   // attributes of one element

// What the scan found, counted the way TinyXML would build its tree (never less than TinyXML
// builds). The scan stops at the first bound broken, so the counts then stop there too.
struct UxXmlCounts {
    int depth = 0;                  // as XmlNestingDepth
    std::size_t objects = 0;        // nodes and attributes
    std::size_t widestElement = 0;  // the most attributes one element has
};

enum class UxXmlShape {
    kWithin,
    kTooDeep,            // elements nested deeper than kMaxXmlNesting
    kTooManyObjects,     // more than kMaxXmlObjects nodes and attributes
    kTooManyAttributes,  // an element with more than kMaxXmlAttributes attributes
};

// Whether TinyXML may be given the text: nesting, objects and attributes within the bounds above.
UxXmlShape CheckXmlShape(std::string_view text, UxXmlCounts* counts = nullptr);

// The broken bound in words, for the diagnostic log ("elements nested deeper than 128 levels").
std::wstring DescribeXmlShape(UxXmlShape shape);
