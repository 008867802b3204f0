// Refresh-time updates of the collector's process records from the host suite's process table and
// from the path sources.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "monitor/host_suite/app_context.h"
#include "monitor/host_suite/shared_tables.h"
#include "monitor/perf/process_record.h"
#include "monitor/paths/process_path.h"

// A record behind a map value: the record itself, a pointer, a smart pointer or a reference wrapper.
template <class Value>
CProcessPerfRecord* RecordPointer(Value& value) {
    if constexpr (std::is_convertible_v<Value&, CProcessPerfRecord&>) {
        return &static_cast<CProcessPerfRecord&>(value);
    } else {
        return value ? &*value : nullptr;
    }
}

// Sets the path and the category of every record an item names, in item order; ids 0 and 4 are
// always safe (2) whatever the table says. Items naming no record are ignored.
template <class RecordMap>
void ApplyHostProcessItems(const std::vector<HostProcessItem>& items, RecordMap& records) {
    using Key = typename RecordMap::key_type;
    for (const HostProcessItem& item : items) {
        const auto found = records.find(static_cast<Key>(item.processId));
        if (found == records.end()) continue;
        CProcessPerfRecord* record = RecordPointer(found->second);
        if (record == nullptr) continue;
        record->SetPath(item.path);
        record->SetCategory(item.category);
        if (item.processId == 0 || item.processId == 4) record->SetCategory(2);
    }
}

// Reads the host's process table (opened afresh) and applies it to the records. A table that is
// absent, damaged or held by a writer for too long leaves the records as they are.
template <class RecordMap>
HostTableStatus ApplyHostProcessTable(RecordMap& records, const wchar_t* mappingName = host_suite::kProcessTableMapping,
                                      uint32_t maxWaitMs = kSharedLockMaxWaitMs) {
    std::vector<HostProcessItem> items;
    const HostTableStatus status = ReadHostProcessTable(items, mappingName, maxWaitMs);
    if (status == HostTableStatus::Read) ApplyHostProcessItems(items, records);
    return status;
}

// Fills the path of every record whose process id is neither 0 nor 4 and whose path is still empty
// (records keep their paths across refreshes, so only processes not yet named are looked up).
template <class RecordMap>
void FillMissingProcessPaths(RecordMap& records, CProcessPathCache& cache = CProcessPathCache::GetInstance()) {
    for (auto& entry : records) {
        CProcessPerfRecord* record = RecordPointer(entry.second);
        if (record == nullptr || !record->GetPath().empty()) continue;
        const int32_t processId = record->GetProcessId();
        if (processId == 0 || processId == 4) continue;
        std::wstring path = LookUpMissingPath(static_cast<uint32_t>(processId), record->GetName(), cache);
        if (!path.empty()) record->SetPath(std::move(path));
    }
}

// Drops what the caches keep for processes that have ended, once per process refresh, after the
// lists were rebuilt and outside any paint: the file icons and provider answers of paths no record
// has (CAppContext::DropUnusedFileData keeps icons asked for since its previous call), and the
// path-cache entries of ids no record has.
template <class RecordMap>
void DropCachesOfEndedProcesses(const RecordMap& records, CAppContext& context = CAppContext::GetInstance(),
                                CProcessPathCache& cache = CProcessPathCache::GetInstance()) {
    std::unordered_set<std::wstring> livePaths;
    for (const auto& entry : records) {
        const CProcessPerfRecord* record = RecordPointer(const_cast<typename RecordMap::mapped_type&>(entry.second));
        if (record != nullptr && !record->GetPath().empty()) livePaths.insert(record->GetPath());
    }
    context.DropUnusedFileData(livePaths);
    using Key = typename RecordMap::key_type;
    cache.DropEndedProcesses(
        [&records](uint32_t processId) { return records.count(static_cast<Key>(processId)) != 0; });
}
