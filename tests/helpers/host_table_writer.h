// Plays the host suite's side of the shared tables in tests: creates a named table, writes the
// process and window-usage layouts (host_table_bytes.h) into it and takes the writer's side of the
// lock. Header-only, so both the test suites and the producer program use it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/handle.h"
#include "host_table_bytes.h"  // beside this file
#include "monitor/host_suite/shared_spin_rw_lock.h"
#include "monitor/host_suite/shared_tables.h"

namespace test_host {

// A named page-file mapping the test owns, mapped for reading and writing. Writes outside the
// mapping's requested size are dropped (the view is at least that large).
class SharedTable : public TableBytes {
public:
    // An empty name makes an unnamed mapping, for tests that read the view directly.
    bool Create(const std::wstring& name, uint32_t size, DWORD protect = PAGE_READWRITE,
                SECURITY_ATTRIBUTES* security = nullptr) {
        mapping_.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, security, protect, 0, size,
                                            name.empty() ? nullptr : name.c_str()));
        if (!mapping_) return false;
        view_.Reset(::MapViewOfFile(mapping_.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
        Attach(static_cast<unsigned char*>(view_.Get()), view_ ? size : 0);
        return view_.IsValid();
    }

    // The view as a reader sees it, optionally cut shorter than the mapping.
    HostTableView View(bool writable = true) const { return HostTableView{Bytes(), Size(), writable}; }
    HostTableView View(uint32_t size, bool writable) const { return HostTableView{Bytes(), size, writable}; }

    // The writer's side of the lock: announce the wait, then take the table once no reader holds it.
    void AcquireExclusive(uint32_t tableOffset = kTableOffset) {
        SharedSpinRwLock& lock = LockAt(tableOffset);
        ::InterlockedExchange(Word(lock.writerWaiting), 1);
        for (;;) {
            if (::InterlockedCompareExchange(Word(lock.spin), 1, 0) == 0) {
                const bool free = lock.readerCount == 0;
                if (free) ::InterlockedExchange(Word(lock.readerCount), -1);
                ::InterlockedExchange(Word(lock.spin), 0);
                if (free) break;
            }
            ::Sleep(1);
        }
        ::InterlockedExchange(Word(lock.writerWaiting), 0);
    }
    void ReleaseExclusive(uint32_t tableOffset = kTableOffset) {
        SharedSpinRwLock& lock = LockAt(tableOffset);
        while (::InterlockedCompareExchange(Word(lock.spin), 1, 0) != 0) ::Sleep(1);
        ::InterlockedExchange(Word(lock.readerCount), 0);
        ::InterlockedExchange(Word(lock.spin), 0);
    }

private:
    static volatile LONG* Word(volatile int32_t& word) { return reinterpret_cast<volatile LONG*>(&word); }

    base::UniqueHandle mapping_;
    base::MappedView view_;
};

}  // namespace test_host
