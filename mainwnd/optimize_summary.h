// The main window's line about the last speed-up: which text, and with which figures, for the
// statistics in "vellum.ini" and the current time.
#pragma once

#include <cstdint>
#include <string>

// String ids of the summary texts.
inline constexpr int kSummaryNoneString = 518;     // no speed-up recorded
inline constexpr int kSummaryDaysString = 519;     // (days, freed)
inline constexpr int kSummaryHoursString = 520;    // (hours, freed)
inline constexpr int kSummaryMinutesString = 521;  // (minutes, freed)
inline constexpr int kSummaryRecentString = 522;   // (freed), within the last half hour

struct OptimizeSummaryChoice {
    int stringId = kSummaryNoneString;
    int64_t count = 0;  // days, hours or minutes for 519-521
};

// freeTime as read from the statistics (0 when absent), now in seconds since 1970-01-01 UTC. The
// time of the last speed-up decides: a time that is 0 or negative counts as no speed-up, and a
// speed-up that freed nothing measurable is still the last one.
OptimizeSummaryChoice ChooseOptimizeSummary(int64_t freeTime, int64_t now) noexcept;

// The summary's rich text from the string table (empty when the table lacks the text); the days,
// hours or minutes choose the text's form for their count. A negative size shows as 0.
std::wstring FormatOptimizeSummary(int64_t lastFreeSize, int64_t freeTime, int64_t now);

// The same from the statistics of the settings file at iniPath.
std::wstring ReadOptimizeSummary(const std::wstring& iniPath, int64_t now);
