// What the benchmarks measure with: a clock, the figures of repeated runs, the raw process query,
// per-process CPU times, footprints and counts of a process's handles, GDI and USER objects
// (with the stand-ins this platform needs where its own counters are stubs).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Milliseconds from an arbitrary start, from the performance counter.
double NowMs();

// Median, minimum and maximum of repeated runs.
struct Figure {
    double median = 0;
    double min = 0;
    double max = 0;
    size_t runs = 0;
    bool valid() const { return runs > 0; }
};
Figure Summarise(std::vector<double> samples);

// NtQuerySystemInformation(SystemProcessInformation) into a buffer that is kept and reused: the
// least any refresh of the process figures must do.
class RawProcessQuery {
public:
    // One query; false when the system does not answer. The buffer grows only when too small.
    bool Query();
    // Processes in the last answer.
    size_t Count() const;
    const std::vector<uint8_t>& Buffer() const { return buffer_; }
    ULONG Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> buffer_;
    ULONG bytes_ = 0;
};

// What the system's process list says of one process.
struct ProcessSample {
    uint64_t cpuTime100ns = 0;  // user + kernel
    uint64_t workingSet = 0;
    uint64_t privatePages = 0;
    uint32_t handleCount = 0;
    bool found = false;
};
// The process list as a map by process id (one query).
std::map<DWORD, ProcessSample> SampleProcesses();

// Sum of the committed private regions of a process (VirtualQueryEx): a stand-in for the private
// bytes, which this platform reports as 0. 0 when the process cannot be read.
uint64_t CommittedPrivateBytes(HANDLE process);
// The process's working set (GetProcessMemoryInfo); 0 when unknown.
uint64_t WorkingSetBytes(HANDLE process);
// GetProcessMemoryInfo's PrivateUsage as the platform reports it.
uint64_t ReportedPrivateUsage(HANDLE process);

// Counts of this process's objects, each as the platform reports it and as probed.
struct ObjectCounts {
    uint32_t reportedHandles = 0;  // GetProcessHandleCount
    uint32_t listedHandles = 0;    // the system process list's handle count
    uint32_t probedHandles = 0;    // handle values that name an object
    uint32_t reportedGdi = 0;      // GetGuiResources(GR_GDIOBJECTS)
    uint32_t probedGdi = 0;        // GDI handle table entries in use (16-bit handle probing)
    uint32_t reportedUser = 0;     // GetGuiResources(GR_USEROBJECTS)
    uint32_t probedWindows = 0;    // USER handle table probing: windows of this process
    uint32_t probedMenus = 0;      //   menus
    uint32_t probedIcons = 0;      //   icons and cursors
    uint32_t probedUser() const { return probedWindows + probedMenus + probedIcons; }
};
ObjectCounts CountOwnObjects();

// Seconds of CPU a Linux process has used, read through the Z: drive from /proc (the Wine server,
// whose work for its clients is not counted in theirs); negative when it cannot be read.
double LinuxProcessCpuSeconds(int linuxPid);

// Text helpers.
std::wstring FormatMs(double ms);
std::wstring FormatBytes(uint64_t bytes);

}  // namespace bench
