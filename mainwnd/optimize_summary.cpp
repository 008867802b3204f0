/*
 * Turns the stored size and time of the last speed-up into one line of text: the settings file
 * gives both numbers, the age alone picks a string id and count, and the string table supplies the
 * wording.
 */
#include "mainwnd/optimize_summary.h"

#include "app/ini_file.h"
#include "monitor/format/quantity_format.h"
#include "monitor/processes/process_actions.h"

OptimizeSummaryChoice ChooseOptimizeSummary(int64_t freeTime, int64_t now) noexcept {
    OptimizeSummaryChoice choice;
    if (freeTime <= 0) return choice;
    // A time in the future (a clock set back) reads as "just now".
    const int64_t elapsed = now - freeTime;
    // Whole minutes are compared, so 1859 seconds (30 minutes) still reads as recent and 1860
    // gives 31; the minutes text therefore only gets 31 to 59.
    if (elapsed / 60 > 30) {
        // The largest unit that fits wins and the rest is dropped: 7199 seconds is 1 hour, 90000
        // is 1 day.
        if (elapsed / 86400 >= 1) {
            choice.stringId = kSummaryDaysString;
            choice.count = elapsed / 86400;
        } else if (elapsed / 3600 >= 1) {
            choice.stringId = kSummaryHoursString;
            choice.count = elapsed / 3600;
        } else {
            choice.stringId = kSummaryMinutesString;
            choice.count = elapsed / 60;
        }
    } else {
        choice.stringId = kSummaryRecentString;
    }
    return choice;
}

std::wstring FormatOptimizeSummary(int64_t lastFreeSize, int64_t freeTime, int64_t now) {
    const OptimizeSummaryChoice choice = ChooseOptimizeSummary(freeTime, now);
    if (choice.stringId == kSummaryNoneString) return FormatTableString(kSummaryNoneString);
    std::wstring size;
    FormatByteSize(lastFreeSize > 0 ? static_cast<uint64_t>(lastFreeSize) : 0, size);
    if (choice.stringId == kSummaryRecentString) return FormatTableString(kSummaryRecentString, {size});
    // The count goes in twice, as a number to select the form and as text ahead of the size.
    return FormatTableCountString(choice.stringId, choice.count, {std::to_wstring(choice.count), size});
}

std::wstring ReadOptimizeSummary(const std::wstring& iniPath, int64_t now) {
    const CIniFile ini(iniPath);
    const int64_t lastFreeSize = ini.ReadInt64(vellum::kFreeMemSection, vellum::kLastFreeSizeKey);
    const int64_t freeTime = ini.ReadInt64(vellum::kFreeMemSection, vellum::kFreeTimeKey);
    return FormatOptimizeSummary(lastFreeSize, freeTime, now);
}
