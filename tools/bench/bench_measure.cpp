/*
 * Takes the readings the benchmarks are built on and reduces repeated ones to a median and a
 * range. The system's process list is fetched into a reused buffer, then walked entry by entry,
 * either to count it or to turn it into a map by process id. Memory and object figures come from
 * the platform's own calls and, beside them, from probing address ranges and handle values one at
 * a time. A reading that fails comes back as false, an empty map, 0 or a negative number,
 * depending on the function.
 */
#include "bench_measure.h"

#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/strings.h"

namespace bench {

namespace {

constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
constexpr NTSTATUS kBufferTooSmall = static_cast<NTSTATUS>(0xC0000023L);

// Walks the entries of a process list answer.
template <class Visit>
void ForEachProcess(const std::vector<uint8_t>& buffer, ULONG bytes, Visit visit) {
    size_t at = 0;
    // Each entry's offset is relative to the entry itself, and 0 marks the last one. The bound
    // keeps the fixed part of an entry inside the bytes of the answer, so an empty answer visits
    // nothing.
    while (at + sizeof(SYSTEM_PROCESS_INFORMATION) <= bytes) {
        SYSTEM_PROCESS_INFORMATION entry;
        std::memcpy(&entry, buffer.data() + at, sizeof(entry));
        visit(entry);
        if (entry.NextEntryOffset == 0) break;
        at += entry.NextEntryOffset;
    }
}

}  // namespace

double NowMs() {
    // The frequency is fixed while the system runs, so it is asked for once, on the first call.
    static const double frequency = [] {
        LARGE_INTEGER value;
        ::QueryPerformanceFrequency(&value);
        return static_cast<double>(value.QuadPart);
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

Figure Summarise(std::vector<double> samples) {
    Figure figure;
    if (samples.empty()) return figure;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    // With an odd count the middle sample is the median; with an even one it is the mean of the
    // middle two, so 1, 2, 3, 4 gives 2.5.
    figure.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    figure.min = samples.front();
    figure.max = samples.back();
    figure.runs = n;
    return figure;
}

bool RawProcessQuery::Query() {
    if (buffer_.empty()) buffer_.resize(256 * 1024);
    for (;;) {
        ULONG returned = 0;
        const NTSTATUS status = ::NtQuerySystemInformation(SystemProcessInformation, buffer_.data(),
                                                           static_cast<ULONG>(buffer_.size()), &returned);
        if (status >= 0) {
            bytes_ = returned;
            return true;
        }
        if (status != kInfoLengthMismatch && status != kBufferTooSmall) return false;
        if (buffer_.size() > (64u << 20)) return false;
        // Grows to at least double, or to a quarter more than the size asked for, which leaves
        // room for processes that start before the next try. From 262144 bytes with 600000 asked
        // for, that is max(524288, 750000) = 750000.
        buffer_.resize(std::max<size_t>(buffer_.size() * 2, returned + returned / 4));
    }
}

size_t RawProcessQuery::Count() const {
    size_t count = 0;
    ForEachProcess(buffer_, bytes_, [&count](const SYSTEM_PROCESS_INFORMATION&) { ++count; });
    return count;
}

std::map<DWORD, ProcessSample> SampleProcesses() {
    RawProcessQuery query;
    std::map<DWORD, ProcessSample> processes;
    if (!query.Query()) return processes;
    ForEachProcess(query.Buffer(), query.Bytes(), [&processes](const SYSTEM_PROCESS_INFORMATION& entry) {
        ProcessSample sample;
        sample.cpuTime100ns = static_cast<uint64_t>(entry.UserTime.QuadPart + entry.KernelTime.QuadPart);
        sample.workingSet = entry.VirtualMemoryCounters.WorkingSetSize;
        sample.privatePages = entry.PrivatePageCount;
        sample.handleCount = entry.HandleCount;
        sample.found = true;
        processes[static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(entry.UniqueProcessId))] = sample;
    });
    return processes;
}

uint64_t CommittedPrivateBytes(HANDLE process) {
    uint64_t total = 0;
    MEMORY_BASIC_INFORMATION info;
    const uint8_t* address = nullptr;
    // Goes from region to region, starting at address 0, until the query fails: past the top of
    // the address space, or at once for a process that cannot be read, which leaves the sum at 0.
    while (::VirtualQueryEx(process, address, &info, sizeof(info)) == sizeof(info)) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        const uint8_t* next = static_cast<const uint8_t*>(info.BaseAddress) + info.RegionSize;
        // An end that does not lie above the current address would make the walk repeat itself, so
        // it stops there.
        if (next <= address) break;
        address = next;
    }
    return total;
}

uint64_t WorkingSetBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters))) {
        return 0;
    }
    return counters.WorkingSetSize;
}

uint64_t ReportedPrivateUsage(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters))) {
        return 0;
    }
    return counters.PrivateUsage;
}

ObjectCounts CountOwnObjects() {
    ObjectCounts counts;
    const HANDLE self = ::GetCurrentProcess();
    const DWORD selfId = ::GetCurrentProcessId();
    DWORD handleCount = 0;
    if (::GetProcessHandleCount(self, &handleCount)) counts.reportedHandles = handleCount;
    const auto listed = SampleProcesses();
    if (const auto found = listed.find(selfId); found != listed.end()) counts.listedHandles = found->second.handleCount;
    counts.reportedGdi = ::GetGuiResources(self, GR_GDIOBJECTS);
    counts.reportedUser = ::GetGuiResources(self, GR_USEROBJECTS);

    // Kernel handles are multiples of 4; a value names an object when its flags can be read.
    for (ULONG_PTR value = 4; value < 0x40000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++counts.probedHandles;
    }
    // A 16-bit GDI handle (the table index alone) names the entry whatever its generation.
    for (ULONG_PTR index = 1; index < 0x10000; ++index) {
        if (::GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++counts.probedGdi;
    }
    // USER handles are even values from 0x20; the 16-bit form names the entry whatever its
    // generation. Windows of other processes share the table and are left out.
    for (ULONG_PTR value = 0x20; value < 0x10000; value += 2) {
        const HWND window = reinterpret_cast<HWND>(value);
        if (::IsWindow(window)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == selfId) ++counts.probedWindows;
            // The value belongs to a window, whoever owns it, so it is not tried as a menu or
            // icon.
            continue;
        }
        if (::IsMenu(reinterpret_cast<HMENU>(value))) {
            ++counts.probedMenus;
            continue;
        }
        ICONINFO info = {};
        if (::GetIconInfo(reinterpret_cast<HICON>(value), &info)) {
            ++counts.probedIcons;
            // GetIconInfo makes new copies of the bitmaps for the caller; kept, they would add GDI
            // objects for each icon with every count. The colour one is null for a monochrome
            // icon.
            if (info.hbmMask) ::DeleteObject(info.hbmMask);
            if (info.hbmColor) ::DeleteObject(info.hbmColor);
        }
    }
    return counts;
}

double LinuxProcessCpuSeconds(int linuxPid) {
    if (linuxPid <= 0) return -1;
    char path[64];
    std::snprintf(path, sizeof(path), "Z:\\proc\\%d\\stat", linuxPid);
    FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    char text[1024] = {};
    const size_t length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // Fields after the command name (which ends with the last ')'): state is field 3, utime 14, stime 15.
    const char* rest = std::strrchr(text, ')');
    if (!rest) return -1;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // The skipped items are the state and then fields 4 to 13. Starting behind the last ')' keeps
    // spaces or brackets in the command name from shifting them.
    if (std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
    // 250 user and 50 system ticks give 3 seconds.
    return static_cast<double>(utime + stime) / 100.0;  // clock ticks of 10 ms
}

std::wstring FormatMs(double ms) {
    // Keeps about three significant digits: 123.4 gives 123 ms, 12.34 gives 12.3 ms and 1.234
    // gives 1.23 ms.
    if (ms >= 100) return base::FormatW(L"%.0f ms", ms);
    if (ms >= 10) return base::FormatW(L"%.1f ms", ms);
    return base::FormatW(L"%.2f ms", ms);
}

std::wstring FormatBytes(uint64_t bytes) {
    return base::FormatW(L"%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

}  // namespace bench
