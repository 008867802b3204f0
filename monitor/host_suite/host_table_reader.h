// Bounds-checked copies of the host suite's two shared tables (processes, window usage) out of a
// view of their mapping, taken under the tables' spin lock when the view may be written. Pure: no
// Windows header, the mapping itself is opened elsewhere (shared_tables.h), so this builds natively
// for the fuzz harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "monitor/host_suite/shared_spin_rw_lock.h"

// Byte offsets of both tables (little-endian 32-bit integers). The mapping holds, at offset 12,
// the offset of the table from the mapping's start.
namespace host_table_layout {

inline constexpr size_t kTableOffsetField = 12;
inline constexpr size_t kLockOffset = 4;  // in both tables

// Process table.
inline constexpr size_t kProcessCountOffset = 0;
inline constexpr size_t kProcessCapacityOffset = 28;
inline constexpr size_t kProcessFirstItemOffset = 440;
inline constexpr size_t kProcessItemSize = 624;
inline constexpr size_t kItemPathOffset = 4;
inline constexpr size_t kItemPathUnits = 260;  // UTF-16 units, NUL included
inline constexpr size_t kItemProcessIdOffset = 524;
inline constexpr size_t kItemCategoryOffset = 536;

// Window usage table.
inline constexpr size_t kUsageCapacityOffset = 28;
inline constexpr size_t kUsageCountOffset = 32;
inline constexpr size_t kUsageFirstEntryOffset = 432;
inline constexpr size_t kUsageEntrySize = 8;  // window handle (32-bit), seconds without use

// The most items one read copies, whatever the table claims: far more than a machine runs
// processes or shows windows, and small enough that the copy under the lock stays short
// (about 5 MB and 512 KB).
inline constexpr size_t kMaxProcessItems = 8192;
inline constexpr size_t kMaxUsageEntries = 65536;

}  // namespace host_table_layout

// One item of the process table, copied out of the shared memory.
struct HostProcessItem {
    uint32_t processId = 0;
    int32_t category = 0;  // 0 identifying, 2 safe, 3 dangerous, anything else unknown
    std::wstring path;     // the UTF-16 units of the item, one character each
};

// One entry of the window usage table. The window is the handle's low 32 bits; the window catalogue
// widens it as the platform does (base::HandleFromLow32).
struct WindowUsageEntry {
    uint32_t window = 0;
    uint32_t unusedSeconds = 0;
};

enum class HostTableStatus {
    Read,     // copied (possibly zero items)
    Absent,   // the mapping does not exist or cannot be mapped
    Damaged,  // the table's header lies outside the view or is misaligned
    Busy,     // a writer held the table for longer than the reader waits
};

// What the readers are given: the view and the number of bytes that may be read from it. Without
// write access the lock cannot be taken (taking it writes into the table), so such a view is copied
// without the lock; every item is validated anyway, so a torn copy only yields a stale item.
struct HostTableView {
    const void* data = nullptr;
    size_t size = 0;
    bool writable = false;
};

// Copies the process table out of a view. Items whose path has no NUL within its 260 units are
// dropped. The count is lowered to the capacity, to the items that lie wholly inside the view and
// to kMaxProcessItems.
HostTableStatus ReadProcessTable(const HostTableView& view, uint32_t maxWaitMs, std::vector<HostProcessItem>& items);

// Copies the window usage table out of a view, with the same checks (kMaxUsageEntries).
HostTableStatus ReadWindowUsageTable(const HostTableView& view, uint32_t maxWaitMs,
                                     std::vector<WindowUsageEntry>& entries);

// The shape of a table, for the copy below.
struct HostTableShape {
    size_t headerSize;
    size_t countOffset;
    size_t capacityOffset;
    size_t firstItemOffset;
    size_t itemSize;
    size_t maxItems;
};
extern const HostTableShape kHostProcessTableShape;
extern const HostTableShape kHostUsageTableShape;

// Where a table lies in a view, once its header is known to be inside it.
struct HostTableLocation {
    const unsigned char* table = nullptr;
    size_t bytesFromTable = 0;  // readable bytes from the table's start to the end of the view
};

// The table's header must lie inside the view, on a 32-bit boundary (the lock's words need it).
bool LocateHostTable(const HostTableView& view, const HostTableShape& shape, HostTableLocation& location);
// The lock inside a located table; null for a view that may not be written.
SharedSpinRwLock* HostTableLock(const HostTableView& view, const HostTableLocation& location);
// The number of items to copy: the count, lowered to the capacity, to the items that lie wholly
// inside the view and to the shape's maximum. Read while the lock is held.
size_t HostTableItemCount(const HostTableLocation& location, const HostTableShape& shape);
// Copies count items (count × itemSize bytes, as HostTableItemCount allows) from the table to out.
void CopyHostTableBytes(const HostTableLocation& location, const HostTableShape& shape, size_t count, void* out);

// Copies the valid items of a table into copy (count × itemSize bytes): under the shared lock when
// the view may be written, held only for the copy and dropped on every way out, also when making
// the copy throws. Buffer is any contiguous byte container with resize() and data().
template <class Buffer>
HostTableStatus CopyHostTableItems(const HostTableView& view, const HostTableShape& shape, uint32_t maxWaitMs,
                                   Buffer& copy, size_t& count) {
    copy.clear();
    count = 0;
    HostTableLocation location;
    if (!LocateHostTable(view, shape, location)) return HostTableStatus::Damaged;
    SharedSpinRwLock* lock = HostTableLock(view, location);
    if (lock == nullptr) {
        const size_t items = HostTableItemCount(location, shape);
        copy.resize(items * shape.itemSize);
        CopyHostTableBytes(location, shape, items, copy.data());
        count = items;  // only once the items are copied
        return HostTableStatus::Read;
    }
    SharedReadGuard hold(*lock, maxWaitMs);
    if (!hold.Held()) return HostTableStatus::Busy;
    const size_t items = HostTableItemCount(location, shape);
    copy.resize(items * shape.itemSize);
    CopyHostTableBytes(location, shape, items, copy.data());
    hold.Release();
    count = items;
    return HostTableStatus::Read;
}
