/*
 * Gives each source kind a display name and answers queries from a block held in memory.
 */
#include "monitor/perf/data_source.h"

#include <cstring>

const wchar_t* PerfSourceKindName(PerfSourceKind kind) noexcept {
    switch (kind) {
        case PerfSourceKind::kRegistry:
            return L"registry (HKEY_PERFORMANCE_DATA)";
        case PerfSourceKind::kSynthesized:
            return L"synthesised (NtQuerySystemInformation)";
        case PerfSourceKind::kRecorded:
            return L"recorded block";
        case PerfSourceKind::kNone:
            break;
    }
    return L"none";
}

LONG CPerfRecordedSource::Query(BYTE* buffer, DWORD* size) {
    ++queries_;
    if (!size) return ERROR_INVALID_PARAMETER;
    // A set error wins over any block still held, until SetBlock clears it.
    if (error_ != ERROR_SUCCESS) return error_;
    // On this path *size stays as the caller passed it, so the needed length is not reported and
    // the caller has to choose a larger buffer itself.
    if (!buffer || *size < block_.size()) {
        ++moreData_;
        return ERROR_MORE_DATA;
    }
    if (!block_.empty()) std::memcpy(buffer, block_.data(), block_.size());
    *size = static_cast<DWORD>(block_.size());
    return ERROR_SUCCESS;
}
