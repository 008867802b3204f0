// ProbeFloatWindowService: whether the host suite's floating-window service runs, told by its
// shared mappings. Their contents are never read or written.
#pragma once

#include <windows.h>

#include <string>

#include "base/handle.h"
#include "monitor/host_suite/contacts.h"

class CFloatWindowProbe {
public:
    // The three mapping names; the defaults are the host suite's.
    CFloatWindowProbe(std::wstring serviceMapping = host_suite::kFloatWindowMapping,
                      std::wstring flowMapping = host_suite::kFloatWindowFlowMapping,
                      std::wstring stateMapping = host_suite::kFloatWindowStateMapping);
    ~CFloatWindowProbe() = default;
    CFloatWindowProbe(const CFloatWindowProbe&) = delete;
    CFloatWindowProbe& operator=(const CFloatWindowProbe&) = delete;

    // True when the service's mapping opens and our flow mapping exists (both then stay held, so
    // later probes only check the state mapping), and the state mapping opens too.
    bool Probe();

    bool HoldsServiceMappings() const noexcept { return flowView_.IsValid(); }

private:
    bool HoldServiceMappings();
    void ReleaseServiceMappings();

    std::wstring serviceName_;
    std::wstring flowName_;
    std::wstring stateName_;
    base::UniqueHandle service_;
    base::MappedView serviceView_;
    base::UniqueHandle flow_;
    base::MappedView flowView_;
};

// The process-wide probe with the host suite's names.
bool ProbeFloatWindowService();
