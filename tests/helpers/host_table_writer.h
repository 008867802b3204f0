// Plays the host suite's side of the shared tables in tests: creates a named table, writes the
// process and window-usage layouts (damaged ones too) and takes the writer's side of the lock.
// Header-only, so both the test suites and the producer program use it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/handle.h"
#include "monitor/host_suite/shared_tables.h"
#include "monitor/host_suite/shared_spin_rw_lock.h"

namespace test_host {

namespace layout = host_table_layout;

// Where the tables start in the mappings the tests make (any 4-aligned value would do).
inline constexpr uint32_t kTableOffset = 64;

inline uint32_t ProcessMappingSize(uint32_t capacity, uint32_t tableOffset = kTableOffset) {
    return tableOffset + static_cast<uint32_t>(layout::kProcessFirstItemOffset) +
           capacity * static_cast<uint32_t>(layout::kProcessItemSize);
}

inline uint32_t UsageMappingSize(uint32_t capacity, uint32_t tableOffset = kTableOffset) {
    return tableOffset + static_cast<uint32_t>(layout::kUsageFirstEntryOffset) +
           capacity * static_cast<uint32_t>(layout::kUsageEntrySize);
}

// A named page-file mapping the test owns, mapped for reading and writing. Writes outside the
// mapping's requested size are dropped (the view is at least that large).
class SharedTable {
public:
    // An empty name makes an unnamed mapping, for tests that read the view directly.
    bool Create(const std::wstring& name, uint32_t size, DWORD protect = PAGE_READWRITE,
                SECURITY_ATTRIBUTES* security = nullptr) {
        mapping_.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, security, protect, 0, size,
                                            name.empty() ? nullptr : name.c_str()));
        if (!mapping_) return false;
        view_.Reset(::MapViewOfFile(mapping_.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
        size_ = view_ ? size : 0;
        return view_.IsValid();
    }

    unsigned char* Bytes() const { return static_cast<unsigned char*>(view_.Get()); }
    uint32_t Size() const { return size_; }

    // The view as a reader sees it, optionally cut shorter than the mapping.
    HostTableView View(bool writable = true) const { return HostTableView{Bytes(), size_, writable}; }
    HostTableView View(uint32_t size, bool writable) const { return HostTableView{Bytes(), size, writable}; }

    void PutU32(uint64_t offset, uint32_t value) {
        if (offset + sizeof(value) <= size_) std::memcpy(Bytes() + offset, &value, sizeof(value));
    }
    void PutUnits(uint64_t offset, const std::wstring& text, bool terminate) {
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() && !terminate) break;
            const uint16_t unit = i < text.size() ? static_cast<uint16_t>(text[i]) : 0;
            if (offset + (i + 1) * 2 <= size_) std::memcpy(Bytes() + offset + i * 2, &unit, 2);
        }
    }

    SharedSpinRwLock& LockAt(uint32_t tableOffset) const {
        return *reinterpret_cast<SharedSpinRwLock*>(Bytes() + tableOffset + layout::kLockOffset);
    }

    // The writer's side of the lock: announce the wait, then take the table once no reader holds it.
    void AcquireExclusive(uint32_t tableOffset = kTableOffset) {
        SharedSpinRwLock& lock = LockAt(tableOffset);
        ::InterlockedExchange(&lock.writerWaiting, 1);
        for (;;) {
            if (::InterlockedCompareExchange(&lock.spin, 1, 0) == 0) {
                const bool free = lock.readerCount == 0;
                if (free) ::InterlockedExchange(&lock.readerCount, -1);
                ::InterlockedExchange(&lock.spin, 0);
                if (free) break;
            }
            ::Sleep(1);
        }
        ::InterlockedExchange(&lock.writerWaiting, 0);
    }
    void ReleaseExclusive(uint32_t tableOffset = kTableOffset) {
        SharedSpinRwLock& lock = LockAt(tableOffset);
        while (::InterlockedCompareExchange(&lock.spin, 1, 0) != 0) ::Sleep(1);
        ::InterlockedExchange(&lock.readerCount, 0);
        ::InterlockedExchange(&lock.spin, 0);
    }

    // Process table.
    void WriteProcessHeader(uint32_t count, uint32_t capacity, uint32_t tableOffset = kTableOffset) {
        PutU32(layout::kTableOffsetField, tableOffset);
        PutU32(uint64_t{tableOffset} + layout::kProcessCountOffset, count);
        PutU32(uint64_t{tableOffset} + layout::kProcessCapacityOffset, capacity);
    }
    void WriteProcessItem(uint32_t index, uint32_t processId, int32_t category, const std::wstring& path,
                          bool terminate = true, uint32_t tableOffset = kTableOffset) {
        const uint64_t item =
            uint64_t{tableOffset} + layout::kProcessFirstItemOffset + uint64_t{index} * layout::kProcessItemSize;
        if (!terminate) {
            // Fill all 260 units so no NUL is left inside the path field.
            PutUnits(item + layout::kItemPathOffset, std::wstring(layout::kItemPathUnits, L'x'), false);
        }
        PutUnits(item + layout::kItemPathOffset, path, terminate);
        PutU32(item + layout::kItemProcessIdOffset, processId);
        PutU32(item + layout::kItemCategoryOffset, static_cast<uint32_t>(category));
    }

    // Window usage table.
    void WriteUsageHeader(uint32_t count, uint32_t capacity, uint32_t tableOffset = kTableOffset) {
        PutU32(layout::kTableOffsetField, tableOffset);
        PutU32(uint64_t{tableOffset} + layout::kUsageCountOffset, count);
        PutU32(uint64_t{tableOffset} + layout::kUsageCapacityOffset, capacity);
    }
    void WriteUsageEntry(uint32_t index, uint32_t window, uint32_t unusedSeconds, uint32_t tableOffset = kTableOffset) {
        const uint64_t entry =
            uint64_t{tableOffset} + layout::kUsageFirstEntryOffset + uint64_t{index} * layout::kUsageEntrySize;
        PutU32(entry, window);
        PutU32(entry + 4, unusedSeconds);
    }

private:
    base::UniqueHandle mapping_;
    base::MappedView view_;
    uint32_t size_ = 0;
};

// The contents the producer program publishes in its "fill" and "hold" modes, so tests know what to
// expect: its own process, ids 0 and 4, and an id no process has.
inline constexpr uint32_t kStandardCapacity = 8;
inline constexpr uint32_t kAbsentProcessId = 0x7FFFFFF0;
inline constexpr wchar_t kAbsentProcessPath[] = L"C:\\Nowhere\\ghost.exe";

inline void WriteStandardProcessItems(SharedTable& table, uint32_t producerId, const std::wstring& producerPath) {
    table.WriteProcessItem(0, producerId, 3, producerPath);
    table.WriteProcessItem(1, 0, 0, L"");
    table.WriteProcessItem(2, 4, 7, L"System");
    table.WriteProcessItem(3, kAbsentProcessId, 2, kAbsentProcessPath);
    table.WriteProcessHeader(4, kStandardCapacity);
}

inline void WriteStandardUsageEntries(SharedTable& table) {
    table.WriteUsageEntry(0, 0x00010001u, 1799);
    table.WriteUsageEntry(1, 0x00010002u, 1800);
    table.WriteUsageEntry(2, 0xFFFF0003u, 4000);
    table.WriteUsageHeader(3, kStandardCapacity);
}

}  // namespace test_host
