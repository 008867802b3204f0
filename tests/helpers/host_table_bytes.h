// The host suite's two shared tables as bytes: the process and window-usage layouts (damaged ones
// too) written into a buffer, for the tests' stand-in of the host suite and for the fuzz seeds.
// Header-only and free of Windows headers, so it also builds natively.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "monitor/host_suite/host_table_reader.h"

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

// Writes the layouts into size bytes at bytes. Writes outside them are dropped.
class TableBytes {
public:
    TableBytes() = default;
    TableBytes(unsigned char* bytes, uint32_t size) : bytes_(bytes), size_(size) {}

    unsigned char* Bytes() const { return bytes_; }
    uint32_t Size() const { return size_; }

    void PutU32(uint64_t offset, uint32_t value) {
        if (offset + sizeof(value) <= size_) std::memcpy(bytes_ + offset, &value, sizeof(value));
    }
    // The text as UTF-16 units (the tests' texts are all in the basic plane).
    void PutUnits(uint64_t offset, const std::wstring& text, bool terminate) {
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() && !terminate) break;
            const uint16_t unit = i < text.size() ? static_cast<uint16_t>(text[i]) : 0;
            if (offset + (i + 1) * 2 <= size_) std::memcpy(bytes_ + offset + i * 2, &unit, 2);
        }
    }

    SharedSpinRwLock& LockAt(uint32_t tableOffset) const {
        return *reinterpret_cast<SharedSpinRwLock*>(bytes_ + tableOffset + layout::kLockOffset);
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

protected:
    void Attach(unsigned char* bytes, uint32_t size) {
        bytes_ = bytes;
        size_ = size;
    }

private:
    unsigned char* bytes_ = nullptr;
    uint32_t size_ = 0;
};

// The contents the producer program publishes in its "fill" and "hold" modes, so tests know what to
// expect: its own process, ids 0 and 4, and an id no process has.
inline constexpr uint32_t kStandardCapacity = 8;
inline constexpr uint32_t kAbsentProcessId = 0x7FFFFFF0;
inline constexpr wchar_t kAbsentProcessPath[] = L"C:\\Nowhere\\ghost.exe";

inline void WriteStandardProcessItems(TableBytes& table, uint32_t producerId, const std::wstring& producerPath) {
    table.WriteProcessItem(0, producerId, 3, producerPath);
    table.WriteProcessItem(1, 0, 0, L"");
    table.WriteProcessItem(2, 4, 7, L"System");
    table.WriteProcessItem(3, kAbsentProcessId, 2, kAbsentProcessPath);
    table.WriteProcessHeader(4, kStandardCapacity);
}

inline void WriteStandardUsageEntries(TableBytes& table) {
    table.WriteUsageEntry(0, 0x00010001u, 1799);
    table.WriteUsageEntry(1, 0x00010002u, 1800);
    table.WriteUsageEntry(2, 0xFFFF0003u, 4000);
    table.WriteUsageHeader(3, kStandardCapacity);
}

}  // namespace test_host
