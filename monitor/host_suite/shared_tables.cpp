/*
 * Opens a named mapping, maps and measures it, then passes the view to the table readers, which
 * copy the rows out. Each read function keeps the mapping in a local, so it is closed on return
 * while the copied rows live on.
 */
#include "monitor/host_suite/shared_tables.h"

bool CHostTableMapping::Open(const wchar_t* name) {
    // The view is unmapped before its mapping is closed, and clearing view_ keeps a failed Open
    // from leaving a pointer to unmapped memory.
    data_.Reset();
    mapping_.Reset();
    view_ = HostTableView{};
    DWORD access = FILE_MAP_ALL_ACCESS;
    mapping_.Reset(::OpenFileMappingW(access, FALSE, name));
    if (!mapping_) {
        access = FILE_MAP_READ;
        mapping_.Reset(::OpenFileMappingW(access, FALSE, name));
    }
    if (!mapping_) return false;
    data_.Reset(::MapViewOfFile(mapping_.Get(), access, 0, 0, 0));
    if (!data_) return false;
    // The table's own offsets and counts are not trusted; the view's committed size bounds every read.
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQuery(data_.Get(), &info, sizeof(info)) != sizeof(info) || info.State != MEM_COMMIT) return false;
    view_.data = data_.Get();
    // RegionSize counts whole pages: with 4096-byte pages, a 100-byte table gives 4096.
    view_.size = info.RegionSize;
    view_.writable = access == FILE_MAP_ALL_ACCESS;
    return true;
}

HostTableStatus ReadHostProcessTable(std::vector<HostProcessItem>& items, const wchar_t* mappingName,
                                     uint32_t maxWaitMs) {
    items.clear();
    CHostTableMapping mapping;
    if (!mapping.Open(mappingName)) return HostTableStatus::Absent;
    return ReadProcessTable(mapping.View(), maxWaitMs, items);
}

HostTableStatus ReadHostWindowUsageTable(std::vector<WindowUsageEntry>& entries, const wchar_t* mappingName,
                                         uint32_t maxWaitMs) {
    entries.clear();
    CHostTableMapping mapping;
    if (!mapping.Open(mappingName)) return HostTableStatus::Absent;
    return ReadWindowUsageTable(mapping.View(), maxWaitMs, entries);
}
