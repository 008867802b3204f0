// Setting one value in ini text the way the private-profile writer does, changing nothing else: the
// program writes "vellum.ini" itself (through a handle it checked) instead of handing a path to the
// profile functions, which would follow a link planted in its place. Pure and free of Windows
// headers; the text is bytes (ANSI or UTF-8) or UTF-16 units, whichever the file holds.
#pragma once

#include <cstddef>
#include <string>

namespace ini_text {

template <class Unit>
bool IsBlank(Unit c) {
    return c == Unit(' ') || c == Unit('\t');
}

template <class Unit>
Unit AsciiLower(Unit c) {
    return (c >= Unit('A') && c <= Unit('Z')) ? Unit(c - Unit('A') + Unit('a')) : c;
}

// [begin, end) of text without the blanks at either side.
template <class Unit>
void Trim(const std::basic_string<Unit>& text, size_t& begin, size_t& end) {
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
}

template <class Unit>
bool SameName(const std::basic_string<Unit>& text, size_t begin, size_t end, const std::basic_string<Unit>& name) {
    if (end - begin != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (AsciiLower(text[begin + i]) != AsciiLower(name[i])) return false;
    }
    return true;
}

// Sets `key` of `section` to `value` in `text` (lines end with "\r\n" or "\n"; names compare
// without regard to ASCII case and surrounding blanks; the first such section and key count):
// - the key exists: what follows its "=" on that line becomes the value;
// - the section exists without the key: "key=value" goes after the section's last non-empty line;
// - no such section: "[section]" and "key=value" are added at the end.
// New lines end with "\r\n"; every other unit of the text stays as it was.
template <class Unit>
std::basic_string<Unit> SetValue(std::basic_string<Unit> text, const std::basic_string<Unit>& section,
                                 const std::basic_string<Unit>& key, const std::basic_string<Unit>& value) {
    const std::basic_string<Unit> newline{Unit('\r'), Unit('\n')};
    std::basic_string<Unit> entry = key;
    entry += Unit('=');
    entry += value;

    bool inSection = false;
    bool found = false;
    size_t insertAt = 0;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find(Unit('\n'), position);
        const size_t next = end == std::basic_string<Unit>::npos ? text.size() : end + 1;
        if (end == std::basic_string<Unit>::npos) end = text.size();
        size_t lineEnd = end;
        if (lineEnd > position && text[lineEnd - 1] == Unit('\r')) --lineEnd;
        size_t begin = position;
        size_t trimmedEnd = lineEnd;
        Trim(text, begin, trimmedEnd);
        if (begin < trimmedEnd && text[begin] == Unit('[')) {
            if (inSection) break;  // the next section starts
            size_t nameEnd = text.find(Unit(']'), begin + 1);
            if (nameEnd == std::basic_string<Unit>::npos || nameEnd > trimmedEnd) nameEnd = trimmedEnd;
            size_t nameBegin = begin + 1;
            Trim(text, nameBegin, nameEnd);
            if (!found && SameName(text, nameBegin, nameEnd, section)) {
                inSection = true;
                found = true;
                insertAt = next;
            }
        } else if (inSection && begin < trimmedEnd) {
            insertAt = next;
            const size_t equals = text.find(Unit('='), begin);
            if (equals != std::basic_string<Unit>::npos && equals < trimmedEnd) {
                size_t keyBegin = begin;
                size_t keyEnd = equals;
                Trim(text, keyBegin, keyEnd);
                if (SameName(text, keyBegin, keyEnd, key)) {
                    text.replace(equals + 1, lineEnd - (equals + 1), value);
                    return text;
                }
            }
        }
        position = next;
    }

    if (found) {
        // After the section's last line; that line may be the text's last one, without an ending.
        std::basic_string<Unit> insert;
        if (insertAt > 0 && text[insertAt - 1] != Unit('\n')) insert += newline;
        insert += entry;
        insert += newline;
        text.insert(insertAt, insert);
        return text;
    }
    if (!text.empty() && text.back() != Unit('\n')) text += newline;
    text += Unit('[');
    text += section;
    text += Unit(']');
    text += newline;
    text += entry;
    text += newline;
    return text;
}

}  // namespace ini_text
