// CPerfCounterNames, which maps a counter title index to its slot (counter_slots.h) through the
// English Perflib names, or through the standard index when the names are missing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/perf/counter_slots.h"

class CPerfCounterNames {
public:
    // Upper bounds for what the Perflib values may ask for; larger values are treated as damaged
    // and leave the table without names (the fallback indexes still work).
    static constexpr uint32_t kMaxCounterCount = 1u << 20;
    static constexpr uint32_t kMaxCountersTextBytes = 64u << 20;

    // A table without names: every index resolves through the fallback map.
    CPerfCounterNames();
    // The names are views into the held text, so the table stays where it was made.
    CPerfCounterNames(const CPerfCounterNames&) = delete;
    CPerfCounterNames& operator=(const CPerfCounterNames&) = delete;

    // Reads "Last Counter" and the English "Counters" list from the Perflib registry keys. Any
    // failure leaves the table without names. Null only when the object cannot be allocated.
    static std::unique_ptr<CPerfCounterNames> LoadFromRegistry();

    // Takes a "Counters" list (pairs of NUL-terminated strings: decimal index, name; ended by an
    // empty string) for indexes 0 … lastCounter. Replaces any names held before.
    void SetNames(uint32_t lastCounter, std::wstring countersText);

    // The slot of a counter title index, or -1: by name when the index has one that matches a
    // slot name, else by the fallback map.
    int SlotForIndex(uint32_t titleIndex) const;

    uint32_t Count() const noexcept { return static_cast<uint32_t>(names_.size()); }
    std::wstring_view NameOf(uint32_t titleIndex) const noexcept;
    bool HasNames() const noexcept;

private:
    std::vector<std::wstring_view> names_;  // views into text_, indexed by title index
    std::wstring text_;
    std::map<uint32_t, int> fallback_;
};

// Equality without regard to case, as the counter and instance names are compared.
bool PerfNamesEqual(std::wstring_view a, std::wstring_view b) noexcept;
