/*
 * Tells from named file mappings whether a service is running. The service and flow mappings are
 * acquired once and kept across calls, while the state mapping is opened afresh by each probe that
 * gets that far. When acquiring fails midway, what was gained is dropped and the next probe starts
 * over.
 */
#include "monitor/host_suite/float_window_probe.h"

#include <cstdio>

namespace {

// The service reports its failures on the standard output; no console is attached in normal runs.
void Report(const char* what) { std::printf("%s failed: %lu\n", what, ::GetLastError()); }

}  // namespace

CFloatWindowProbe::CFloatWindowProbe(std::wstring serviceMapping, std::wstring flowMapping, std::wstring stateMapping)
    : serviceName_(std::move(serviceMapping)), flowName_(std::move(flowMapping)), stateName_(std::move(stateMapping)) {}

void CFloatWindowProbe::ReleaseServiceMappings() {
    // Reverse order of acquiring: each view goes before its mapping's handle.
    flowView_.Reset();
    flow_.Reset();
    serviceView_.Reset();
    service_.Reset();
}

bool CFloatWindowProbe::HoldServiceMappings() {
    // flowView_ is acquired last, so a valid one means the other three are held too.
    if (flowView_) return true;
    ReleaseServiceMappings();
    service_.Reset(::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, serviceName_.c_str()));
    if (!service_) {
        Report("OpenFileMapping");
        return false;
    }
    serviceView_.Reset(::MapViewOfFile(service_.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    if (!serviceView_) {
        // Reported before the release, whose closing calls could change the last error.
        Report("MapViewOfFile");
        ReleaseServiceMappings();
        return false;
    }
    flow_.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     host_suite::kFloatWindowFlowMappingSize, flowName_.c_str()));
    if (!flow_) {
        Report("CreateFileMapping");
        ReleaseServiceMappings();
        return false;
    }
    flowView_.Reset(::MapViewOfFile(flow_.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    if (!flowView_) {
        Report("MapViewOfFile");
        ReleaseServiceMappings();
        return false;
    }
    return true;
}

bool CFloatWindowProbe::Probe() {
    if (!HoldServiceMappings()) return false;
    // Held only for this call: a handle kept open would keep the named mapping alive after its
    // other holders closed theirs, and later probes would still find it.
    base::UniqueHandle state(::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, stateName_.c_str()));
    if (!state) {
        Report("OpenFileMapping");
        return false;
    }
    base::MappedView stateView(::MapViewOfFile(state.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    if (!stateView) {
        Report("MapViewOfFile");
        return false;
    }
    return true;
}

bool ProbeFloatWindowService() {
    static CFloatWindowProbe probe;
    return probe.Probe();
}
