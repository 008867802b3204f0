// The host suite's two shared tables (processes, window usage) opened by name: the mapping is
// opened and mapped here, the bounds-checked copy under the tables' lock is host_table_reader.h's.
#pragma once

#include <windows.h>

#include <vector>

#include "base/handle.h"
#include "monitor/host_suite/contacts.h"
#include "monitor/host_suite/host_table_reader.h"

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
                                     uint32_t maxWaitMs = kSharedLockMaxWaitMs);

// Opens, reads and closes the host's window usage table.
HostTableStatus ReadHostWindowUsageTable(std::vector<WindowUsageEntry>& entries,
                                         const wchar_t* mappingName = host_suite::kWindowUsageTableMapping,
                                         uint32_t maxWaitMs = kSharedLockMaxWaitMs);
