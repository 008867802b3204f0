// The platform's own performance data: the process and thread objects from HKEY_PERFORMANCE_DATA.
#pragma once

#include "monitor/perf/data_source.h"

class CPerfRegistrySource final : public IPerfDataSource {
public:
    CPerfRegistrySource() = default;
    // Closes HKEY_PERFORMANCE_DATA, which lets the system unload the counter providers.
    ~CPerfRegistrySource() override;
    CPerfRegistrySource(const CPerfRegistrySource&) = delete;
    CPerfRegistrySource& operator=(const CPerfRegistrySource&) = delete;

    LONG Query(BYTE* buffer, DWORD* size) override;
    PerfSourceKind Kind() const noexcept override { return PerfSourceKind::kRegistry; }

private:
    bool used_ = false;
};
