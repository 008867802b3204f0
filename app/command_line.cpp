/*
 * Turns a raw command line into a switch map and picks the run mode from it. Parse walks the text
 * once, character by character, through a small state machine; HasKey and Value then look names up
 * in the resulting map, and ComputeRunMode depends only on which names are present. Lookups before
 * a successful Parse find nothing.
 */
#include "app/command_line.h"

#include "base/ascii_case.h"

bool AsciiCaseLess::operator()(const std::wstring& a, const std::wstring& b) const noexcept {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t x = base::AsciiLower(a[i]);
        const wchar_t y = base::AsciiLower(b[i]);
        // The first differing character decides; "CPU" and "cpu" differ nowhere, so the map treats
        // them as one key.
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool CCommandLine::Parse(const wchar_t* text) {
    if (!text) return false;
    text_ = text;
    switches_.clear();

    enum State { kBetween, kMarker, kKey, kAfterColon, kValue };
    State state = kBetween;
    bool inQuote = false;
    size_t keyStart = 0;
    size_t valueStart = 0;
    std::wstring key;
    // A repeated switch overwrites the earlier value, so the last one wins.
    const auto store = [this](const std::wstring& k, std::wstring v) { switches_[k] = std::move(v); };

    // The walk includes the terminating NUL, so a switch that ends the line is stored.
    for (size_t i = 0; i <= text_.size(); ++i) {
        const wchar_t c = i < text_.size() ? text_[i] : L'\0';
        switch (state) {
            case kBetween:
                if (inQuote) {
                    // Quoted text outside a switch is skipped whole, so a dash inside it starts
                    // nothing.
                    if (c == L'"') inQuote = false;
                } else if (c == L'-' || c == L'/') {
                    state = kMarker;
                } else if (c == L'"') {
                    inQuote = true;
                }
                break;
            case kMarker:
                // Whatever follows the marker starts the key, even another marker or a space.
                keyStart = i;
                state = kKey;
                break;
            case kKey:
                // Only a space or colon ends a key: "/a/b" gives the single key "a/b".
                if (c == L' ' || c == L'\0') {
                    key = text_.substr(keyStart, i - keyStart);
                    store(key, L"1");  // the number 1 as "%d" writes it
                    state = kBetween;
                } else if (c == L':') {
                    key = text_.substr(keyStart, i - keyStart);
                    state = kAfterColon;
                }
                break;
            case kAfterColon:
                if (c == L'"') {
                    inQuote = true;
                    // For /n:"a b" the quote is at index 3, so the value starts at 4 and the
                    // closing quote at 7 yields three characters.
                    valueStart = i + 1;
                    state = kValue;
                } else if (c == L' ' || c == L'\0') {
                    store(key, std::wstring());
                    state = kBetween;
                } else {
                    valueStart = i;
                    state = kValue;
                }
                break;
            case kValue:
                if ((c == L' ' && !inQuote) || c == L'\0' || (c == L'"' && inQuote)) {
                    store(key, text_.substr(valueStart, i - valueStart));
                    // Left set, this would make kBetween skip the switches that follow.
                    inQuote = false;
                    state = kBetween;
                }
                break;
        }
    }
    return true;
}

bool CCommandLine::HasKey(const std::wstring& name) const { return switches_.find(name) != switches_.end(); }

const std::wstring* CCommandLine::Value(const std::wstring& name) const {
    const auto it = switches_.find(name);
    // The pointer refers into the map, so the next Parse invalidates it.
    return it == switches_.end() ? nullptr : &it->second;
}

RunMode ComputeRunMode(const CCommandLine& commandLine) {
    // Presence alone counts: "-cpu:0" still selects sorting by CPU.
    if (commandLine.HasKey(L"cpu")) return kRunModeSortByCpu;
    if (commandLine.HasKey(L"mem")) return kRunModeSortByMemory;
    if (commandLine.HasKey(L"ONEKEYSPEEDUP")) return kRunModeSpeedUpAtStart;
    return kRunModeSortByMemory;
}
