// The string-table filler and its conversion check over arbitrary texts and arguments (UTF-16 as
// the string table holds it): the check and the filler must agree on what a text takes, and
// filling never takes more than the text and the arguments hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_text.h"
#include "uxframework/resources/table_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_text::Reader reader(data, size);
    const std::wstring pattern = reader.Text();
    std::vector<std::wstring> arguments;
    std::size_t argumentLength = 0;
    while (!reader.Empty() && arguments.size() < 8) {
        arguments.push_back(reader.Text());
        argumentLength += arguments.back().size();
    }

    const std::wstring filled = FormatTableText(pattern, arguments);
    if (filled.size() > pattern.size() + argumentLength) __builtin_trap();

    std::string kinds;
    if (TableTextConversions(pattern, kinds)) {
        if (!TableTextTakes(pattern, kinds)) __builtin_trap();
        // Every conversion the check counts takes one argument: with one-unit arguments that the
        // pattern cannot hold, exactly that many of them show up, in order.
        std::vector<std::wstring> marks;
        for (std::size_t i = 0; i < kinds.size(); ++i)
            marks.push_back(std::wstring(1, static_cast<wchar_t>(0x110000 + i)));
        const std::wstring marked = FormatTableText(pattern, marks);
        std::size_t next = 0;
        for (wchar_t c : marked) {
            if (static_cast<std::uint32_t>(c) >= 0x110000) {
                if (static_cast<std::uint32_t>(c) != 0x110000 + next) __builtin_trap();
                ++next;
            }
        }
        if (next != kinds.size()) __builtin_trap();
    }
    // The message box's markup texts.
    TableTextTakes(pattern, "ddds");
    TableTextTakes(pattern, "dds");
    return 0;
}
