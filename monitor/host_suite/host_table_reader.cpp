/*
 * Takes items out of a shared table that another process may be changing, with limits on the
 * numbers found there. Both readers go through CopyHostTableItems, which locates the table, locks
 * it if the view is writable, bounds the item count and copies raw bytes into a private buffer.
 * Parsing works on that buffer after the lock is dropped, so building strings does not lengthen
 * the hold.
 */
#include "monitor/host_suite/host_table_reader.h"

#include <cstring>

namespace layout = host_table_layout;

namespace {

uint32_t ReadU32(const unsigned char* bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// Number of whole items of itemSize bytes from firstOffset to the end of the view.
size_t ItemsThatFit(const HostTableLocation& location, size_t firstOffset, size_t itemSize) {
    // Without this test the unsigned subtraction would wrap to a huge count. With 4096 bytes and
    // the process table's numbers, (4096 - 440) / 624 gives 5 items; the partial sixth is left
    // out.
    if (location.bytesFromTable < firstOffset) return 0;
    return (location.bytesFromTable - firstOffset) / itemSize;
}

// The path of a copied item, or false when its 260 units hold no NUL.
bool ReadItemPath(const unsigned char* item, std::wstring& path) {
    const unsigned char* units = item + layout::kItemPathOffset;
    for (size_t i = 0; i < layout::kItemPathUnits; ++i) {
        uint16_t unit = 0;
        std::memcpy(&unit, units + i * sizeof(uint16_t), sizeof(unit));
        // The first NUL ends the path; one in unit 0 gives an empty path that still counts as
        // found.
        if (unit == 0) {
            path.resize(i);
            for (size_t k = 0; k < i; ++k) {
                // Converted unit by unit, since wchar_t is wider than 16 bits on some platforms.
                std::memcpy(&unit, units + k * sizeof(uint16_t), sizeof(unit));
                path[k] = static_cast<wchar_t>(unit);
            }
            return true;
        }
    }
    return false;
}

}  // namespace

// headerSize reaches just past the farther of the two counters: 28 + 4 = 32 bytes here, 32 + 4 =
// 36 for the usage table.
const HostTableShape kHostProcessTableShape = {layout::kProcessCapacityOffset + sizeof(uint32_t),
                                               layout::kProcessCountOffset,
                                               layout::kProcessCapacityOffset,
                                               layout::kProcessFirstItemOffset,
                                               layout::kProcessItemSize,
                                               layout::kMaxProcessItems};

const HostTableShape kHostUsageTableShape = {layout::kUsageCountOffset + sizeof(uint32_t),
                                             layout::kUsageCountOffset,
                                             layout::kUsageCapacityOffset,
                                             layout::kUsageFirstEntryOffset,
                                             layout::kUsageEntrySize,
                                             layout::kMaxUsageEntries};

bool LocateHostTable(const HostTableView& view, const HostTableShape& shape, HostTableLocation& location) {
    if (view.data == nullptr || view.size < layout::kTableOffsetField + sizeof(uint32_t)) return false;
    const auto* bytes = static_cast<const unsigned char*>(view.data);
    // Kept in 64 bits so that adding headerSize cannot wrap where size_t has 32: 0xFFFFFFF0 + 32
    // would come out as 16 and pass the size check.
    const uint64_t offset = ReadU32(bytes, layout::kTableOffsetField);
    if (offset % sizeof(uint32_t) != 0) return false;
    if (offset + shape.headerSize > view.size) return false;
    location.table = bytes + offset;
    location.bytesFromTable = view.size - static_cast<size_t>(offset);
    return true;
}

SharedSpinRwLock* HostTableLock(const HostTableView& view, const HostTableLocation& location) {
    if (!view.writable) return nullptr;
    // The lock's words are the only bytes of the table the reader writes.
    return reinterpret_cast<SharedSpinRwLock*>(const_cast<unsigned char*>(location.table) + layout::kLockOffset);
}

size_t HostTableItemCount(const HostTableLocation& location, const HostTableShape& shape) {
    // The limits apply to local copies, so a later change in the shared memory cannot undo them. A
    // usage count of 70000 with capacity 100000 and room for 80000 ends as 65536.
    size_t count = ReadU32(location.table, shape.countOffset);
    const size_t capacity = ReadU32(location.table, shape.capacityOffset);
    if (count > capacity) count = capacity;
    const size_t fit = ItemsThatFit(location, shape.firstItemOffset, shape.itemSize);
    if (count > fit) count = fit;
    if (count > shape.maxItems) count = shape.maxItems;
    return count;
}

void CopyHostTableBytes(const HostTableLocation& location, const HostTableShape& shape, size_t count, void* out) {
    // With no items, the first item's offset may lie beyond the view and out may be null.
    if (count == 0) return;
    std::memcpy(out, location.table + shape.firstItemOffset, count * shape.itemSize);
}

HostTableStatus ReadProcessTable(const HostTableView& view, uint32_t maxWaitMs, std::vector<HostProcessItem>& items) {
    items.clear();
    std::vector<unsigned char> copy;
    size_t count = 0;
    const HostTableStatus status = CopyHostTableItems(view, kHostProcessTableShape, maxWaitMs, copy, count);
    if (status != HostTableStatus::Read) return status;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* item = copy.data() + i * layout::kProcessItemSize;
        HostProcessItem parsed;
        // A dropped item leaves no gap, so items can end up shorter than count and its indexes
        // need not match the table's.
        if (!ReadItemPath(item, parsed.path)) continue;
        parsed.processId = ReadU32(item, layout::kItemProcessIdOffset);
        parsed.category = static_cast<int32_t>(ReadU32(item, layout::kItemCategoryOffset));
        items.push_back(std::move(parsed));
    }
    return status;
}

HostTableStatus ReadWindowUsageTable(const HostTableView& view, uint32_t maxWaitMs,
                                     std::vector<WindowUsageEntry>& entries) {
    entries.clear();
    std::vector<unsigned char> copy;
    size_t count = 0;
    const HostTableStatus status = CopyHostTableItems(view, kHostUsageTableShape, maxWaitMs, copy, count);
    if (status != HostTableStatus::Read) return status;
    // No entry is dropped here, so indexes match those in the copy.
    entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = copy.data() + i * layout::kUsageEntrySize;
        entries[i].window = ReadU32(entry, 0);
        entries[i].unusedSeconds = ReadU32(entry, 4);
    }
    return status;
}
