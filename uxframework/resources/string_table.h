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

    // Reads the string XML of resource `id` (root "string", children <s id="N">text</s>, and
    // <s id="N" count="one">text</s> for the form a count of one takes): first the module's own
    // resource in the loader's language (UxResLoader::SetLanguage), then the skin folder's file
    // "<id>.xml" over it, so a skin's table replaces the texts it gives and the built-in ones stand
    // for those it lacks. Entries already present stay; an id read again replaces its text (and
    // drops a count form that the same table does not give again). False when neither source could
    // be read: the data is missing, does not parse, has another root or holds a text longer than
    // kMaxSubstitutedTextLength (which no marker could put into a layout); the table is then
    // unchanged.
    static bool Load(unsigned id);
    // The same from UTF-8 XML text (one table).
    static bool LoadFromXml(std::string_view xml);

    // The text of an id, or null when the table has none. The pointer stays valid until the id is
    // loaded again.
    static const wchar_t* Get(int id);
    // The text of an id for a count: the id's form for one when the count is 1 and the table has
    // that form, else its general text (as Get). An English table gives "%d window" beside
    // "%d windows"; a table of a language without plural forms gives general texts only.
    static const wchar_t* GetForCount(int id, long long count);

    // Empties the table (tests).
    static void Clear();

    UxString(const UxString&) = delete;
    UxString& operator=(const UxString&) = delete;

private:
    UxString() = default;
    ~UxString() = default;

    std::unordered_map<int, std::wstring> strings_;
    std::unordered_map<int, std::wstring> singular_;  // forms for a count of one, by id
};

// The text with its "%strN%" markers replaced from the string table (SubstituteStringMarkers);
// nothing when the result would be too long.
std::optional<std::wstring> SubstituteTableMarkers(std::wstring_view text);
