// The string-table filler and its conversion check.
#include "uxframework/resources/table_text.h"

namespace {

// The length of the conversion that starts at pattern[at] (just after a "%"), and its kind ('s' or
// 'd'); 0 when no conversion the filler knows starts there.
std::size_t ConversionAt(std::wstring_view pattern, std::size_t at, char& kind) {
    // `at` may equal the pattern's size, which gives an empty rest and ends in 0; anything larger
    // would make substr throw. Both callers pass i + 1 with i inside the pattern.
    const std::wstring_view rest = pattern.substr(at);
    if (!rest.empty() && rest[0] == L's') {
        kind = 's';
        return 1;
    }
    std::size_t length = 0;
    // "ll" has to be tried before "l": otherwise "lld" would take one "l", find another where the
    // "d" should be, and be refused.
    if (rest.substr(0, 3) == L"I64") {
        length = 3;
    } else if (rest.substr(0, 2) == L"ll") {
        length = 2;
    } else if (rest.substr(0, 1) == L"l") {
        length = 1;
    }
    // The length counts the prefix and the final letter but not the "%": "I64u" gives 3 + 1 = 4.
    if (length < rest.size() && (rest[length] == L'd' || rest[length] == L'i' || rest[length] == L'u')) {
        kind = 'd';
        return length + 1;
    }
    return 0;
}

// One body for both overloads: it needs only begin, end and elements that convert to a wide string
// view. "%d of %s" with the single argument "3" gives "3 of ", and surplus arguments are ignored.
template <class Arguments>
std::wstring Fill(std::wstring_view pattern, const Arguments& arguments) {
    std::wstring text;
    text.reserve(pattern.size());
    auto next = arguments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c != L'%' || i + 1 >= pattern.size()) {
            text += c;
            continue;
        }
        if (pattern[i + 1] == L'%') {
            text += L'%';
            ++i;
            continue;
        }
        char kind = 0;
        const std::size_t length = ConversionAt(pattern, i + 1, kind);
        if (length == 0) {
            // Only the "%" is copied here; the loop then copies what follows as plain text, so
            // "%5d" comes out unchanged and uses up no argument.
            text += c;
            continue;
        }
        if (next != arguments.end()) {
            const std::wstring_view argument(*next);
            text.append(argument.data(), argument.size());
            ++next;
        }
        // `i` is still on the "%", so this moves it to the conversion's last character and the
        // loop's own step goes past it.
        i += length;
    }
    return text;
}

}  // namespace

std::wstring FormatTableText(std::wstring_view pattern, std::initializer_list<std::wstring_view> arguments) {
    return Fill(pattern, arguments);
}

std::wstring FormatTableText(std::wstring_view pattern, const std::vector<std::wstring>& arguments) {
    return Fill(pattern, arguments);
}

bool TableTextConversions(std::wstring_view pattern, std::string& kinds) {
    kinds.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != L'%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == L'%') {
            ++i;
            continue;
        }
        char kind = 0;
        const std::size_t length = ConversionAt(pattern, i + 1, kind);
        // `kinds` keeps what was found so far: "%s %5d" returns false with "s" in it, so check the
        // result before using it.
        if (length == 0) return false;
        kinds += kind;
        i += length;
    }
    return true;
}

bool TableTextTakes(std::wstring_view pattern, std::string_view expected) {
    std::string kinds;
    return TableTextConversions(pattern, kinds) && kinds == expected;
}
