// The nesting scanner. It follows TinyXML 2.6.2's reader step by step (TiXmlDocument::Parse,
// TiXmlElement::Parse and ReadValue, TiXmlAttribute::Parse, ReadText with GetChar and GetEntity,
// the comment, CDATA, declaration and unknown nodes), keeping only counters instead of a tree: the
// depth, the nodes and attributes TinyXML would make, and the attributes of the widest element.
// Wherever TinyXML would give up with an error the scan ends too; it may go on where TinyXML
// already gave up, which can only raise the answers.
#include "uxframework/resources/xml_nesting.h"

#include <cstddef>

namespace {

constexpr std::size_t kStop = static_cast<std::size_t>(-1);

class NestingScanner {
public:
    explicit NestingScanner(std::string_view text, std::size_t maxObjects = kStop, std::size_t maxAttributes = kStop)
        : text_(text), maxObjects_(maxObjects), maxAttributes_(maxAttributes) {
        const std::size_t zero = text_.find('\0');
        if (zero != std::string_view::npos) text_ = text_.substr(0, zero);
    }

    // The bound on objects or attributes the scan stopped at, else kWithin.
    UxXmlShape Shape() const { return shape_; }
    const UxXmlCounts& Counts() const { return counts_; }

    int Run(int limit) {
        counts_.depth = Scan(limit);
        return counts_.depth;
    }

private:
    int Scan(int limit) {
        int depth = 0;
        int deepest = 0;
        std::size_t i = SkipWhiteSpace(0);
        while (i != kStop && At(i) != 0) {
            if (depth == 0) {
                // The document level: only markup; text there ends the document.
                if (At(i) != '<') break;
            } else if (At(i) != '<') {
                if (!AddObjects(1)) break;
                i = Text(i);
                if (i == kStop) break;
                i = SkipWhiteSpace(i);
                continue;
            } else if (At(i + 1) == '/') {
                // The end tag of the innermost open element. TinyXML wants exactly that element's
                // name here; any other name is an error, after which nothing counts anyway.
                i = ReadName(i + 2);
                if (i == kStop) break;
                i = SkipWhiteSpace(i);
                if (i == kStop || At(i) != '>') break;
                --depth;
                i = SkipWhiteSpace(i + 1);
                continue;
            }
            // A node at '<': what TiXmlNode::Identify makes of it.
            if (!AddObjects(1)) break;
            if (StartsWith(i, "<?xml", true)) {
                i = Declaration(i);
            } else if (StartsWith(i, "<!--")) {
                i = Comment(i);
            } else if (StartsWith(i, "<![CDATA[")) {
                i = CData(i);
            } else if (StartsWith(i, "<!")) {
                i = Unknown(i);
            } else if (IsAlpha(At(i + 1)) || At(i + 1) == '_') {
                ++depth;
                if (depth > deepest) deepest = depth;
                if (deepest > limit) return limit + 1;
                bool empty = false;
                i = StartTag(i, empty);
                if (i == kStop || shape_ != UxXmlShape::kWithin) break;
                if (empty) --depth;
            } else {
                i = Unknown(i);
            }
            if (i == kStop) break;
            i = SkipWhiteSpace(i);
        }
        return deepest;
    }

    // Counts objects TinyXML would make; false (and the shape set) past the bound.
    bool AddObjects(std::size_t count) {
        counts_.objects += count;
        if (counts_.objects <= maxObjects_) return true;
        shape_ = UxXmlShape::kTooManyObjects;
        return false;
    }

    // Past the text TinyXML sees nothing but zero bytes (the parsers pad their copies with them).
    unsigned char At(std::size_t i) const { return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0; }

    static bool IsWhiteSpace(unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    // TinyXML takes every byte from 127 up for a letter.
    static bool IsAlpha(unsigned char c) { return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsAlphaNum(unsigned char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
    static bool IsHexDigit(unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static unsigned char Lower(unsigned char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
    }

    // The length TinyXML gives a character from its first byte (its UTF-8 byte table).
    static std::size_t CharacterLength(unsigned char c) {
        if (c >= 0xC2 && c <= 0xDF) return 2;
        if (c >= 0xE0 && c <= 0xEF) return 3;
        if (c >= 0xF0 && c <= 0xF4) return 4;
        return 1;
    }

    bool StartsWith(std::size_t i, std::string_view literal, bool ignoreCase = false) const {
        for (std::size_t k = 0; k < literal.size(); ++k) {
            const unsigned char c = At(i + k);
            const unsigned char l = static_cast<unsigned char>(literal[k]);
            if (c == 0) return false;
            if (ignoreCase ? Lower(c) != Lower(l) : c != l) return false;
        }
        return true;
    }

    std::size_t Find(std::size_t from, char c) const {
        const std::size_t found = from < text_.size() ? text_.find(c, from) : std::string_view::npos;
        return found == std::string_view::npos ? kStop : found;
    }

    // SkipWhiteSpace: white space and the three-byte marks TinyXML skips with it. At the end of
    // the text TinyXML answers null, which every caller takes for an error.
    std::size_t SkipWhiteSpace(std::size_t i) const {
        if (At(i) == 0) return kStop;
        for (;;) {
            if (At(i) == 0xEF && ((At(i + 1) == 0xBB && At(i + 2) == 0xBF) ||
                                  (At(i + 1) == 0xBF && (At(i + 2) == 0xBE || At(i + 2) == 0xBF)))) {
                i += 3;
            } else if (IsWhiteSpace(At(i))) {
                ++i;
            } else {
                return i;
            }
        }
    }

    // ReadName: a letter or "_", then letters, digits, "_", "-", "." and ":".
    std::size_t ReadName(std::size_t i) const {
        if (!(IsAlpha(At(i)) || At(i) == '_')) return kStop;
        while (IsAlphaNum(At(i)) || At(i) == '_' || At(i) == '-' || At(i) == '.' || At(i) == ':') ++i;
        return i;
    }

    // GetEntity at an "&". A numeric entity reaches to the next ";" however far it is, and only
    // the digits after its last "#" or "x" are checked, so it can hide markup.
    std::size_t Entity(std::size_t i) const {
        if (At(i + 1) == '#' && At(i + 2) != 0) {
            const bool hex = At(i + 2) == 'x';
            if (hex && At(i + 3) == 0) return kStop;
            const std::size_t end = Find(hex ? i + 3 : i + 2, ';');
            if (end == kStop) return kStop;
            const unsigned char mark = hex ? 'x' : '#';
            for (std::size_t k = end - 1; At(k) != mark; --k) {
                if (hex ? !IsHexDigit(At(k)) : !(At(k) >= '0' && At(k) <= '9')) return kStop;
            }
            return end + 1;
        }
        for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (StartsWith(i, entity)) return i + entity.size();
        }
        return i + 1;
    }

    // GetChar: one character, which may be several bytes (skipped whatever they are) or an entity.
    std::size_t Character(std::size_t i) const {
        const std::size_t length = CharacterLength(At(i));
        if (length == 1 && At(i) == '&') return Entity(i);
        return i + length;
    }

    // ReadText up to and past `end`; kStop when nothing follows it.
    std::size_t ReadText(std::size_t i, std::string_view end, bool trimWhiteSpace) const {
        if (trimWhiteSpace) {
            i = SkipWhiteSpace(i);
            if (i == kStop) return kStop;
        }
        while (At(i) != 0 && !StartsWith(i, end)) {
            if (trimWhiteSpace && IsWhiteSpace(At(i))) {
                ++i;
            } else {
                i = Character(i);
                if (i == kStop) return kStop;
            }
        }
        if (At(i) == 0) return kStop;
        i += end.size();
        return At(i) != 0 ? i : kStop;
    }

    // A text node inside an element: up to the next "<" (TiXmlText::Parse answers the "<" itself).
    std::size_t Text(std::size_t i) const {
        const std::size_t after = ReadText(i, "<", true);
        return after == kStop ? kStop : after - 1;
    }

    // TiXmlAttribute::Parse: name, "=", then a quoted value (ReadText) or an unquoted one.
    std::size_t Attribute(std::size_t i) const {
        i = SkipWhiteSpace(i);
        if (i == kStop) return kStop;
        i = ReadName(i);
        if (i == kStop || At(i) == 0) return kStop;
        i = SkipWhiteSpace(i);
        if (i == kStop || At(i) != '=') return kStop;
        i = SkipWhiteSpace(i + 1);
        if (i == kStop) return kStop;
        const unsigned char quote = At(i);
        if (quote == '\'' || quote == '"') {
            const char end[2] = {static_cast<char>(quote), 0};
            return ReadText(i + 1, std::string_view(end, 1), false);
        }
        while (At(i) != 0 && !IsWhiteSpace(At(i)) && At(i) != '/' && At(i) != '>') {
            if (At(i) == '\'' || At(i) == '"') return kStop;
            ++i;
        }
        return i;
    }

    // TiXmlElement::Parse up to the end of the start tag: `empty` for "/>", else the content
    // follows. Each attribute is counted; past a bound the scan stops (kStop or the shape set).
    std::size_t StartTag(std::size_t i, bool& empty) {
        std::size_t attributes = 0;
        // White space (a byte-order mark included) may stand between "<" and the name.
        i = SkipWhiteSpace(i + 1);
        if (i == kStop) return kStop;
        i = ReadName(i);
        if (i == kStop || At(i) == 0) return kStop;
        for (;;) {
            i = SkipWhiteSpace(i);
            if (i == kStop) return kStop;
            if (At(i) == '/') {
                if (At(i + 1) != '>') return kStop;
                empty = true;
                return i + 2;
            }
            if (At(i) == '>') {
                empty = false;
                return i + 1;
            }
            if (++attributes > counts_.widestElement) counts_.widestElement = attributes;
            if (attributes > maxAttributes_) {
                shape_ = UxXmlShape::kTooManyAttributes;
                return kStop;
            }
            if (!AddObjects(1)) return kStop;
            i = Attribute(i);
            if (i == kStop || At(i) == 0) return kStop;
        }
    }

    // TiXmlDeclaration::Parse: "version", "encoding" and "standalone" are read as attributes
    // (quoted values included); anything else up to white space or ">" is passed over.
    std::size_t Declaration(std::size_t i) const {
        i += 5;
        while (At(i) != 0) {
            if (At(i) == '>') return i + 1;
            i = SkipWhiteSpace(i);
            if (i == kStop) return kStop;
            if (StartsWith(i, "version", true) || StartsWith(i, "encoding", true) ||
                StartsWith(i, "standalone", true)) {
                i = Attribute(i);
                if (i == kStop) return kStop;
            } else {
                while (At(i) != 0 && At(i) != '>' && !IsWhiteSpace(At(i))) ++i;
            }
        }
        return kStop;
    }

    std::size_t Comment(std::size_t i) const {
        i += 4;
        while (At(i) != 0 && !StartsWith(i, "-->")) ++i;
        return At(i) != 0 ? i + 3 : i;
    }

    std::size_t CData(std::size_t i) const {
        i += 9;
        while (At(i) != 0 && !StartsWith(i, "]]>")) ++i;
        if (At(i) == 0) return kStop;
        i += 3;
        return At(i) != 0 ? i : kStop;
    }

    std::size_t Unknown(std::size_t i) const {
        ++i;
        while (At(i) != 0 && At(i) != '>') ++i;
        return At(i) == '>' ? i + 1 : i;
    }

    std::string_view text_;
    std::size_t maxObjects_;
    std::size_t maxAttributes_;
    UxXmlShape shape_ = UxXmlShape::kWithin;
    UxXmlCounts counts_;
};

}  // namespace

int XmlNestingDepth(std::string_view text, int limit) {
    if (limit < 0) limit = 0;
    return NestingScanner(text).Run(limit);
}

UxXmlShape CheckXmlShape(std::string_view text, UxXmlCounts* counts) {
    NestingScanner scanner(text, kMaxXmlObjects, kMaxXmlAttributes);
    const int depth = scanner.Run(kMaxXmlNesting);
    if (counts) *counts = scanner.Counts();
    if (scanner.Shape() != UxXmlShape::kWithin) return scanner.Shape();
    return depth > kMaxXmlNesting ? UxXmlShape::kTooDeep : UxXmlShape::kWithin;
}

std::wstring DescribeXmlShape(UxXmlShape shape) {
    switch (shape) {
        case UxXmlShape::kTooDeep:
            return L"elements nested deeper than " + std::to_wstring(kMaxXmlNesting) + L" levels";
        case UxXmlShape::kTooManyObjects:
            return L"more than " + std::to_wstring(kMaxXmlObjects) + L" elements, texts and attributes";
        case UxXmlShape::kTooManyAttributes:
            return L"an element with more than " + std::to_wstring(kMaxXmlAttributes) + L" attributes";
        case UxXmlShape::kWithin:
            break;
    }
    return L"";
}
