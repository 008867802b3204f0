// The host suite's shared tables over arbitrary bytes: both tables, read through the lock (the
// lock's words are the view's own bytes, as in the shared memory) or without it (a read-only view),
// and with a copy that fails. Whatever the bytes say: no read outside the view, at most the capped
// number of items, paths shorter than their field, and the view exactly as it was afterwards (a
// reader writes only the lock's words and must put them back, also when its copy fails).
//
// Input: one byte of flags (bit 0: the window usage table, else the process table; bit 1: a view
// that may be written, so the lock is taken; bit 2: the copy's allocation fails), then the view.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "monitor/host_suite/host_table_reader.h"

namespace layout = host_table_layout;

namespace {

template <class T>
struct FailingAllocator {
    using value_type = T;
    FailingAllocator() = default;
    template <class U>
    FailingAllocator(const FailingAllocator<U>&) {}
    T* allocate(size_t) { throw std::bad_alloc(); }
    void deallocate(T*, size_t) {}
    bool operator==(const FailingAllocator&) const { return true; }
    bool operator!=(const FailingAllocator&) const { return false; }
};

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool usageTable = (data[0] & 1) != 0;
    const bool writable = (data[0] & 2) != 0;
    const bool failingCopy = (data[0] & 4) != 0;
    // A 4-aligned copy of exactly the view's bytes, so AddressSanitizer sees any read past its end.
    const size_t viewSize = size - 1;
    std::vector<uint32_t> storage((viewSize + 3) / 4 + 1);
    auto* view = reinterpret_cast<unsigned char*>(storage.data());
    if (viewSize > 0) std::memcpy(view, data + 1, viewSize);
    const std::vector<unsigned char> before(view, view + viewSize);
    const HostTableView table{viewSize > 0 ? view : nullptr, viewSize, writable};
    const uint32_t noWait = 0;  // one attempt: the lock's words are whatever the input says

    if (failingCopy) {
        std::vector<unsigned char, FailingAllocator<unsigned char>> copy;
        size_t count = 0;
        const HostTableShape& shape = usageTable ? kHostUsageTableShape : kHostProcessTableShape;
        try {
            const HostTableStatus status = CopyHostTableItems(table, shape, noWait, copy, count);
            // Only a copy of no items needs no allocation.
            Check(status != HostTableStatus::Read || count == 0);
        } catch (const std::bad_alloc&) {
            Check(count == 0);
        }
    } else if (usageTable) {
        std::vector<WindowUsageEntry> entries;
        ReadWindowUsageTable(table, noWait, entries);
        Check(entries.size() <= layout::kMaxUsageEntries);
        Check(entries.size() * layout::kUsageEntrySize <= viewSize);
    } else {
        std::vector<HostProcessItem> items;
        ReadProcessTable(table, noWait, items);
        Check(items.size() <= layout::kMaxProcessItems);
        Check(items.size() * layout::kProcessItemSize <= viewSize);
        for (const HostProcessItem& item : items) Check(item.path.size() < layout::kItemPathUnits);
    }
    Check(viewSize == 0 || std::memcmp(before.data(), view, viewSize) == 0);
    return 0;
}
