// Parsing XML from outside (skin-folder files, layouts, markup built from string-table texts) with
// TinyXML, guarded: the nesting and the size of the tree are counted first (TinyXML recurses once
// per level and would run out of stack; its tree takes far more memory than the text, and its
// attribute check takes time with the square of an element's attributes), and TinyXML is given a
// copy it cannot read past. Needs TinyXML but no Windows
// header: the fuzz harnesses build it natively.
#pragma once

#include <string_view>

#include "tinyxml.h"

enum class UxXmlResult {
    kParsed,
    kNotParsed,  // TinyXML reported an error
    kTooDeep,    // nested deeper than kMaxXmlNesting: not given to TinyXML at all
    kTooLarge,   // more nodes and attributes than kMaxXmlObjects, or an element with more than
                 // kMaxXmlAttributes attributes: not given to TinyXML either
};

// Parses UTF-8 text (up to its first zero byte, as TinyXML reads it) into `document`. With
// kTooDeep or kTooLarge the document is left as it was.
UxXmlResult ParseXmlDocument(TiXmlDocument& document, std::string_view utf8);

// The same, answering only whether the document parsed.
inline bool ParseXml(TiXmlDocument& document, std::string_view utf8) {
    return ParseXmlDocument(document, utf8) == UxXmlResult::kParsed;
}
