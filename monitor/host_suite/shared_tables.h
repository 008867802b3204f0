// Readers of the host suite's two shared tables (processes, window usage): bounds-checked copies
// taken under the tables' spin lock.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/handle.h"
#include "monitor/host_suite/contacts.h"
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

}  // namespace host_table_layout

// One item of the process table, copied out of the shared memory.
struct HostProcessItem {
    uint32_t processId = 0;
    int32_t category = 0;  // 0 identifying, 2 safe, 3 dangerous, anything else unknown
    std::wstring path;
};

// One entry of the window usage table. Window handles carry 32 significant bits on every platform;
// a 64-bit process widens them with sign extension, as the platform does.
struct WindowUsageEntry {
    uint32_t window = 0;
    uint32_t unusedSeconds = 0;

    HWND Window() const noexcept { return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window))); }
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
// dropped. The count is lowered to the capacity and to the items that lie wholly inside the view.
HostTableStatus ReadProcessTable(const HostTableView& view, DWORD maxWaitMs, std::vector<HostProcessItem>& items);

// Copies the window usage table out of a view, with the same checks.
HostTableStatus ReadWindowUsageTable(const HostTableView& view, DWORD maxWaitMs,
                                     std::vector<WindowUsageEntry>& entries);

// A named mapping opened for reading (with write access when granted, which the lock needs) and
// mapped whole; its readable size comes from VirtualQuery, not from the table's own claims.
class CHostTableMapping {
public:
    bool Open(const wchar_t* name);
    HostTableView View() const noexcept { return view_; }

private:
    base::UniqueHandle mapping_;
    base::MappedView data_;
    HostTableView view_;
};

// Opens, reads and closes the host's process table (opened afresh on every call).
HostTableStatus ReadHostProcessTable(std::vector<HostProcessItem>& items,
                                     const wchar_t* mappingName = host_suite::kProcessTableMapping,
                                     DWORD maxWaitMs = kSharedLockMaxWaitMs);

// Opens, reads and closes the host's window usage table.
HostTableStatus ReadHostWindowUsageTable(std::vector<WindowUsageEntry>& entries,
                                         const wchar_t* mappingName = host_suite::kWindowUsageTableMapping,
                                         DWORD maxWaitMs = kSharedLockMaxWaitMs);
