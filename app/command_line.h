// The command line: a copy of its text and a map of switches ("-name" or "/name[:value]") to values.
#pragma once

#include <map>
#include <string>

struct AsciiCaseLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const noexcept;
};

class CCommandLine {
public:
    // Stores a copy of text and fills the switch map; false (and nothing stored) for a null text.
    bool Parse(const wchar_t* text);
    bool HasKey(const std::wstring& name) const;
    // The value of a switch, or null when it is absent.
    const std::wstring* Value(const std::wstring& name) const;

    const std::wstring& Text() const noexcept { return text_; }
    const std::map<std::wstring, std::wstring, AsciiCaseLess>& Switches() const noexcept { return switches_; }

private:
    std::wstring text_;
    std::map<std::wstring, std::wstring, AsciiCaseLess> switches_;
};

// The run mode: which column the process list is first sorted by, and whether the speed-up runs
// once at start.
enum RunMode : int {
    kRunModeSortByCpu = 2,
    kRunModeSortByMemory = 3,
    kRunModeSpeedUpAtStart = 10,
};

// cpu, mem and ONEKEYSPEEDUP are tested in that order; the first present one decides.
RunMode ComputeRunMode(const CCommandLine& commandLine);
