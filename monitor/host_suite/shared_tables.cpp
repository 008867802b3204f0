#include "monitor/host_suite/shared_tables.h"

#include <cstring>

namespace layout = host_table_layout;

namespace {

uint32_t ReadU32(const unsigned char* bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// Where the table lies in the view, once its header is known to be inside it.
struct TableLocation {
    const unsigned char* table = nullptr;
    size_t bytesFromTable = 0;  // readable bytes from the table's start to the end of the view
};

// The table's header (headerSize bytes from T) must lie inside the view, and T must keep the lock's
// words on 32-bit boundaries, as the interlocked operations require.
bool LocateTable(const HostTableView& view, size_t headerSize, TableLocation& location) {
    if (view.data == nullptr || view.size < layout::kTableOffsetField + sizeof(uint32_t)) return false;
    const auto* bytes = static_cast<const unsigned char*>(view.data);
    const uint64_t offset = ReadU32(bytes, layout::kTableOffsetField);
    if (offset % sizeof(uint32_t) != 0) return false;
    if (offset + headerSize > view.size) return false;
    location.table = bytes + offset;
    location.bytesFromTable = view.size - static_cast<size_t>(offset);
    return true;
}

SharedSpinRwLock& LockOf(const TableLocation& location) {
    // The lock's words are the only bytes of the table the reader writes.
    return *reinterpret_cast<SharedSpinRwLock*>(const_cast<unsigned char*>(location.table) + layout::kLockOffset);
}

// Number of whole items of itemSize bytes from firstOffset to the end of the view.
size_t ItemsThatFit(const TableLocation& location, size_t firstOffset, size_t itemSize) {
    if (location.bytesFromTable < firstOffset) return 0;
    return (location.bytesFromTable - firstOffset) / itemSize;
}

struct TableShape {
    size_t headerSize;
    size_t countOffset;
    size_t capacityOffset;
    size_t firstItemOffset;
    size_t itemSize;
};

// Copies the valid items of a table into a private buffer: under the shared lock when the view is
// writable, held only for the copy.
HostTableStatus CopyItems(const HostTableView& view, const TableShape& shape, DWORD maxWaitMs,
                          std::vector<unsigned char>& copy, size_t& itemCount) {
    copy.clear();
    itemCount = 0;
    TableLocation location;
    if (!LocateTable(view, shape.headerSize, location)) return HostTableStatus::Damaged;

    SharedSpinRwLock* lock = view.writable ? &LockOf(location) : nullptr;
    if (lock != nullptr && !lock->AcquireShared(maxWaitMs)) return HostTableStatus::Busy;

    size_t count = ReadU32(location.table, shape.countOffset);
    const size_t capacity = ReadU32(location.table, shape.capacityOffset);
    if (count > capacity) count = capacity;
    const size_t fit = ItemsThatFit(location, shape.firstItemOffset, shape.itemSize);
    if (count > fit) count = fit;
    if (count > 0) {
        copy.resize(count * shape.itemSize);
        std::memcpy(copy.data(), location.table + shape.firstItemOffset, copy.size());
    }
    if (lock != nullptr) lock->ReleaseShared(kSharedLockReleaseWaitMs);
    itemCount = count;
    return HostTableStatus::Read;
}

constexpr TableShape kProcessTableShape = {layout::kProcessCapacityOffset + sizeof(uint32_t),
                                           layout::kProcessCountOffset, layout::kProcessCapacityOffset,
                                           layout::kProcessFirstItemOffset, layout::kProcessItemSize};

constexpr TableShape kUsageTableShape = {layout::kUsageCountOffset + sizeof(uint32_t), layout::kUsageCountOffset,
                                         layout::kUsageCapacityOffset, layout::kUsageFirstEntryOffset,
                                         layout::kUsageEntrySize};

// The path of a copied item, or false when its 260 units hold no NUL.
bool ReadItemPath(const unsigned char* item, std::wstring& path) {
    const unsigned char* units = item + layout::kItemPathOffset;
    for (size_t i = 0; i < layout::kItemPathUnits; ++i) {
        uint16_t unit = 0;
        std::memcpy(&unit, units + i * sizeof(uint16_t), sizeof(unit));
        if (unit == 0) {
            path.resize(i);
            if (i > 0) std::memcpy(&path[0], units, i * sizeof(uint16_t));
            return true;
        }
    }
    return false;
}

}  // namespace

static_assert(sizeof(wchar_t) == sizeof(uint16_t), "table paths are UTF-16");

HostTableStatus ReadProcessTable(const HostTableView& view, DWORD maxWaitMs, std::vector<HostProcessItem>& items) {
    items.clear();
    std::vector<unsigned char> copy;
    size_t count = 0;
    const HostTableStatus status = CopyItems(view, kProcessTableShape, maxWaitMs, copy, count);
    if (status != HostTableStatus::Read) return status;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* item = copy.data() + i * layout::kProcessItemSize;
        HostProcessItem parsed;
        if (!ReadItemPath(item, parsed.path)) continue;
        parsed.processId = ReadU32(item, layout::kItemProcessIdOffset);
        parsed.category = static_cast<int32_t>(ReadU32(item, layout::kItemCategoryOffset));
        items.push_back(std::move(parsed));
    }
    return status;
}

HostTableStatus ReadWindowUsageTable(const HostTableView& view, DWORD maxWaitMs,
                                     std::vector<WindowUsageEntry>& entries) {
    entries.clear();
    std::vector<unsigned char> copy;
    size_t count = 0;
    const HostTableStatus status = CopyItems(view, kUsageTableShape, maxWaitMs, copy, count);
    if (status != HostTableStatus::Read) return status;
    entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = copy.data() + i * layout::kUsageEntrySize;
        entries[i].window = ReadU32(entry, 0);
        entries[i].unusedSeconds = ReadU32(entry, 4);
    }
    return status;
}

bool CHostTableMapping::Open(const wchar_t* name) {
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
    view_.size = info.RegionSize;
    view_.writable = access == FILE_MAP_ALL_ACCESS;
    return true;
}

HostTableStatus ReadHostProcessTable(std::vector<HostProcessItem>& items, const wchar_t* mappingName, DWORD maxWaitMs) {
    items.clear();
    CHostTableMapping mapping;
    if (!mapping.Open(mappingName)) return HostTableStatus::Absent;
    return ReadProcessTable(mapping.View(), maxWaitMs, items);
}

HostTableStatus ReadHostWindowUsageTable(std::vector<WindowUsageEntry>& entries, const wchar_t* mappingName,
                                         DWORD maxWaitMs) {
    entries.clear();
    CHostTableMapping mapping;
    if (!mapping.Open(mappingName)) return HostTableStatus::Absent;
    return ReadWindowUsageTable(mapping.View(), maxWaitMs, entries);
}
