// The command-line scan over arbitrary UTF-16 text (two bytes per unit, little-endian): every key
// and value it stores is a piece of the text, the switch map answers for each of its keys, a second
// scan of the same text gives the same map, and the run mode is one of the three.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/command_line.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (unit == L'\0') break;  // the scan takes a NUL-terminated text
        text.push_back(unit);
    }
    CCommandLine line;
    Check(line.Parse(text.c_str()));
    Check(line.Text() == text);
    for (const auto& [key, value] : line.Switches()) {
        Check(text.find(key) != std::wstring::npos);
        Check(value.empty() || value == L"1" || text.find(value) != std::wstring::npos);
        Check(line.HasKey(key));
        Check(line.Value(key) != nullptr && *line.Value(key) == value);
    }
    CCommandLine again;
    again.Parse(text.c_str());
    Check(again.Switches() == line.Switches());
    const RunMode mode = ComputeRunMode(line);
    Check(mode == kRunModeSortByCpu || mode == kRunModeSortByMemory || mode == kRunModeSpeedUpAtStart);
    CCommandLine none;
    Check(!none.Parse(nullptr));
    return 0;
}
