// UxString: the string table (every user-visible text by numeric id) and the "%strN%" markers that
// layouts use to refer to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "uxframework/resources/string_markers.h"

class UxString {
public:
    static UxString& Instance();

    // Reads the string XML of resource `id` (root "string", children <s id="N">text</s>). Entries
    // already present stay; an id read again replaces its text. False when the data is missing, does
    // not parse, has another root or holds a text longer than kMaxSubstitutedTextLength (which no
    // marker could put into a layout); the table is then unchanged.
    static bool Load(unsigned id);
    // The same from UTF-8 XML text.
    static bool LoadFromXml(std::string_view xml);

    // The text of an id, or null when the table has none. The pointer stays valid until the id is
    // loaded again.
    static const wchar_t* Get(int id);

    // Empties the table (tests).
    static void Clear();

    UxString(const UxString&) = delete;
    UxString& operator=(const UxString&) = delete;

private:
    UxString() = default;
    ~UxString() = default;

    std::unordered_map<int, std::wstring> strings_;
};

// The text with its "%strN%" markers replaced from the string table (SubstituteStringMarkers);
// nothing when the result would be too long.
std::optional<std::wstring> SubstituteTableMarkers(std::wstring_view text);
