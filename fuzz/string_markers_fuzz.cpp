// "%strN%" substitution over arbitrary texts and string tables: the result never passes the bound,
// and a text without markers comes back as it was.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz_text.h"
#include "uxframework/resources/string_markers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_text::Reader reader(data, size);
    const std::size_t limit = reader.Byte() * 8u;
    const std::wstring text = fuzz_text::Widen(reader.Bytes());
    std::map<int, std::wstring> table;
    for (int id = 1; !reader.Empty() && id <= 6; ++id) {
        std::wstring entry = fuzz_text::Widen(reader.Bytes());
        // A long entry, as a skin string table may hold, now and then.
        if (!entry.empty() && entry[0] == L'*') entry.append(4000, L'x');
        table[id] = entry;
    }
    auto lookup = [&table](int id) -> const wchar_t* {
        const auto found = table.find(id);
        return found == table.end() ? nullptr : found->second.c_str();
    };

    for (const std::size_t maxLength : {limit, kMaxSubstitutedTextLength}) {
        const std::optional<std::wstring> result = SubstituteStringMarkers(text, lookup, maxLength);
        const std::size_t bound = text.size() > maxLength ? text.size() : maxLength;
        if (result && result->size() > bound) __builtin_trap();
        if (text.find(L"%str") == std::wstring::npos && (!result || *result != text)) __builtin_trap();
    }
    return 0;
}
