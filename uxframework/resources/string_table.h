// UxString: the string table (every user-visible text by numeric id) and the "%strN%" markers that
// layouts use to refer to it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class UxString {
public:
    static UxString& Instance();

    // Reads the string XML of resource `id` (root "string", children <s id="N">text</s>). Entries
    // already present stay; an id read again replaces its text. False when the data is missing, does
    // not parse or has another root; the table is then unchanged.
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

// Replaces every "%strN%" marker (N a positive decimal, ended by the next "%" after it) with text N
// from `lookup` (nothing when it answers null). A marker whose number is not positive, or that has
// no closing "%", ends the substitution and the rest stays as written. Text put in by a marker is
// not searched again.
std::wstring SubstituteStringMarkers(std::wstring text, const std::function<const wchar_t*(int)>& lookup);

// The same with the string table.
std::wstring SubstituteStringMarkers(std::wstring text);
