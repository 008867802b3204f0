/*
 * Builds a performance data block for the process object from the system's own process list.
 * ReadPerfSynthSnapshot copies the list, the idle time, the clock and the computer name into a
 * snapshot; BuildSynthesizedProcessBlock turns that into instances and lays them out as bytes.
 * Lend runs both steps and keeps the result in block_, while Query copies what Lend produced into
 * the caller's buffer. The builder sizes everything first and writes afterwards, so both halves
 * have to use the same length formulas.
 */
#include "monitor/perf/synth_source.h"

#include <windows.h>
#include <winperf.h>
#include <winternl.h>

#include <cstring>
#include <map>

#include "base/strings.h"
#include "monitor/perf/block_layout.h"

using namespace perf_layout;

namespace {

// Describes one counter of the block: the numbers written to its definition, and the function that
// takes its value out of a process.
struct SynthCounter {
    uint32_t titleIndex;
    uint32_t type;
    // The layout rounds offsets with a mask made from this size, so it has to be a power of two.
    uint32_t size;  // 4 or 8 bytes
    bool additive;  // summed into "_Total"; the others are 0 there
    // A plain function pointer, which works because the lambdas in the table capture nothing.
    uint64_t (*value)(const PerfSynthProcess&);
};

// Every counter of the slot table that the process list can answer, with the platform's types.
const SynthCounter kCounters[] = {
    {6, PERF_100NSEC_TIMER, 8, true, [](const PerfSynthProcess& p) { return p.userTime + p.kernelTime; }},
    {142, PERF_100NSEC_TIMER, 8, true, [](const PerfSynthProcess& p) { return p.userTime; }},
    {144, PERF_100NSEC_TIMER, 8, true, [](const PerfSynthProcess& p) { return p.kernelTime; }},
    {172, PERF_COUNTER_LARGE_RAWCOUNT, 8, true, [](const PerfSynthProcess& p) { return p.peakVirtualSize; }},
    {174, PERF_COUNTER_LARGE_RAWCOUNT, 8, true, [](const PerfSynthProcess& p) { return p.virtualSize; }},
    {28, PERF_COUNTER_COUNTER, 4, true, [](const PerfSynthProcess& p) { return uint64_t{p.pageFaultCount}; }},
    {178, PERF_COUNTER_LARGE_RAWCOUNT, 8, true, [](const PerfSynthProcess& p) { return p.peakWorkingSet; }},
    {180, PERF_COUNTER_LARGE_RAWCOUNT, 8, true, [](const PerfSynthProcess& p) { return p.workingSet; }},
    {182, PERF_COUNTER_LARGE_RAWCOUNT, 8, true, [](const PerfSynthProcess& p) { return p.peakPagefileUsage; }},
    {184, PERF_COUNTER_LARGE_RAWCOUNT, 8, true, [](const PerfSynthProcess& p) { return p.pagefileUsage; }},
    {186, PERF_COUNTER_LARGE_RAWCOUNT, 8, true, [](const PerfSynthProcess& p) { return p.privateBytes; }},
    {680, PERF_COUNTER_RAWCOUNT, 4, true, [](const PerfSynthProcess& p) { return uint64_t{p.threadCount}; }},
    {682, PERF_COUNTER_RAWCOUNT, 4, false,
     [](const PerfSynthProcess& p) { return uint64_t{static_cast<uint32_t>(p.basePriority)}; }},
    {684, PERF_ELAPSED_TIME, 8, false, [](const PerfSynthProcess& p) { return static_cast<uint64_t>(p.createTime); }},
    {784, PERF_COUNTER_RAWCOUNT, 4, false, [](const PerfSynthProcess& p) { return uint64_t{p.processId}; }},
    {1410, PERF_COUNTER_RAWCOUNT, 4, false, [](const PerfSynthProcess& p) { return uint64_t{p.parentProcessId}; }},
    {56, PERF_COUNTER_LARGE_RAWCOUNT, 8, true, [](const PerfSynthProcess& p) { return p.pagedPool; }},
    {58, PERF_COUNTER_LARGE_RAWCOUNT, 8, true, [](const PerfSynthProcess& p) { return p.nonPagedPool; }},
    {952, PERF_COUNTER_RAWCOUNT, 4, true, [](const PerfSynthProcess& p) { return uint64_t{p.handleCount}; }},
    {1412, PERF_COUNTER_BULK_COUNT, 8, true, [](const PerfSynthProcess& p) { return p.ioReadOperations; }},
    {1414, PERF_COUNTER_BULK_COUNT, 8, true, [](const PerfSynthProcess& p) { return p.ioWriteOperations; }},
    {1416, PERF_COUNTER_BULK_COUNT, 8, true,
     [](const PerfSynthProcess& p) { return p.ioReadOperations + p.ioWriteOperations; }},
    {1418, PERF_COUNTER_BULK_COUNT, 8, true, [](const PerfSynthProcess& p) { return p.ioOtherOperations; }},
    {1420, PERF_COUNTER_BULK_COUNT, 8, true, [](const PerfSynthProcess& p) { return p.ioReadBytes; }},
    {1422, PERF_COUNTER_BULK_COUNT, 8, true, [](const PerfSynthProcess& p) { return p.ioWriteBytes; }},
    {1424, PERF_COUNTER_BULK_COUNT, 8, true, [](const PerfSynthProcess& p) { return p.ioReadBytes + p.ioWriteBytes; }},
    {1426, PERF_COUNTER_BULK_COUNT, 8, true, [](const PerfSynthProcess& p) { return p.ioOtherBytes; }},
};
// Only when the system reports it (a zero everywhere means it does not).
const SynthCounter kPrivateWorkingSet = {1478, PERF_COUNTER_LARGE_RAWCOUNT, 8, true,
                                         [](const PerfSynthProcess& p) { return p.workingSetPrivate; }};

// Rounds up to a multiple of 8: 13 becomes 20 & ~7 = 16, and 16 stays 16.
constexpr uint32_t Align8(uint32_t value) { return (value + 7u) & ~7u; }

// One instance to be written: its final name, with any "#n" already added, and the values its
// counters are read from.
struct SynthInstance {
    std::wstring name;
    PerfSynthProcess values;
};

// Leaves out the ids, the base priority and the creation time, for which a sum would mean nothing;
// they keep the defaults of the total's own record. A new summable field of the process record has
// to be added here too, or "_Total" will not include it.
void AddToTotal(PerfSynthProcess& total, const PerfSynthProcess& p) {
    total.userTime += p.userTime;
    total.kernelTime += p.kernelTime;
    total.threadCount += p.threadCount;
    total.handleCount += p.handleCount;
    total.pageFaultCount += p.pageFaultCount;
    total.peakVirtualSize += p.peakVirtualSize;
    total.virtualSize += p.virtualSize;
    total.peakWorkingSet += p.peakWorkingSet;
    total.workingSet += p.workingSet;
    total.workingSetPrivate += p.workingSetPrivate;
    total.pagedPool += p.pagedPool;
    total.nonPagedPool += p.nonPagedPool;
    total.peakPagefileUsage += p.peakPagefileUsage;
    total.pagefileUsage += p.pagefileUsage;
    total.privateBytes += p.privateBytes;
    total.ioReadOperations += p.ioReadOperations;
    total.ioWriteOperations += p.ioWriteOperations;
    total.ioOtherOperations += p.ioOtherOperations;
    total.ioReadBytes += p.ioReadBytes;
    total.ioWriteBytes += p.ioWriteBytes;
    total.ioOtherBytes += p.ioOtherBytes;
}

// Produces the instances in the order they are written: "Idle" if there is anything to say about
// it, the processes in list order, and "_Total" last.
std::vector<SynthInstance> MakeInstances(const PerfSynthSnapshot& snapshot) {
    std::vector<SynthInstance> instances;
    // Two more than the processes, for "Idle" and "_Total".
    instances.reserve(snapshot.processes.size() + 2);

    // "Idle" first: the processors' idle time where it can be read, else what the id-0 entry says.
    const PerfSynthProcess* idleEntry = nullptr;
    for (const auto& process : snapshot.processes) {
        if (process.processId == 0) {
            idleEntry = &process;
            break;
        }
    }
    if (idleEntry || snapshot.idleTime) {
        // Without an id-0 entry the other counters of "Idle" come from a default record and only
        // the idle time is filled in.
        SynthInstance idle{L"Idle", idleEntry ? *idleEntry : PerfSynthProcess()};
        idle.values.processId = 0;
        if (snapshot.idleTime) {
            // Processor time is computed as user plus kernel time, so clearing one and storing the
            // idle time in the other makes "Idle" show exactly that time.
            idle.values.userTime = 0;
            idle.values.kernelTime = *snapshot.idleTime;
        }
        instances.push_back(std::move(idle));
    }

    // A repeated name gets "#1", "#2", … in order of appearance, compared without case. "Idle" and
    // "_Total" count as seen from the start: a program named "Idle.exe" or "_Total.exe" becomes
    // "Idle#1" or "_Total#1", never a second instance with the name of the synthetic ones.
    std::map<std::wstring, int> seen = {{L"idle", 1}, {L"_total", 1}};
    for (const auto& process : snapshot.processes) {
        // The id-0 entry is already represented by the "Idle" instance above.
        if (process.processId == 0) continue;
        std::wstring name = PerfInstanceNameForImage(process.imageName, process.processId);
        std::wstring key = name;
        for (auto& c : key) c = base::AsciiLower(c);
        // The old count decides the suffix. Three processes named "svchost" read 0, 1 and 2 and
        // become "svchost", "svchost#1" and "svchost#2"; for "Idle" the count starts at 1, so the
        // first program of that name already gets "#1".
        const int repeat = seen[key]++;
        if (repeat > 0) name += L"#" + std::to_wstring(repeat);
        instances.push_back({std::move(name), process});
    }

    SynthInstance total{L"_Total", PerfSynthProcess()};
    // The total is not in the list yet, so it cannot add itself; "Idle" is, so the total's
    // processor time includes the idle time.
    for (const auto& instance : instances) AddToTotal(total.values, instance.values);
    // Like "Idle", the total carries the id 0, which no process but the idle one has.
    total.values.processId = 0;
    instances.push_back(std::move(total));
    return instances;
}

}  // namespace

// Strips the folder and a final ".exe" in any case: "C:\Tools\App.EXE" gives "App". Id 0 is "Idle"
// whatever the image name says.
std::wstring PerfInstanceNameForImage(const std::wstring& imageName, uint32_t processId) {
    if (processId == 0) return L"Idle";
    std::wstring name = imageName;
    // The image name may come with a folder (older systems report the full path of some processes).
    const size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    // The length must exceed 4, so a file called just ".exe" keeps its name instead of becoming
    // empty.
    if (name.size() > 4 && base::EqualsIgnoreAsciiCase(std::wstring_view(name).substr(name.size() - 4), L".exe")) {
        name.resize(name.size() - 4);
    }
    // Reached for a process without an image name, or for a path that ends in a separator.
    if (name.empty()) name = L"Unknown";
    return name;
}

// Lays the block out as header with system name, object type, counter definitions, then for each
// instance its definition, its name and its counter block. The lengths are added up before the
// buffer is made, and the writing below relies on them to stay inside it.
std::vector<uint8_t> BuildSynthesizedProcessBlock(const PerfSynthSnapshot& snapshot) {
    const std::vector<SynthInstance> instances = MakeInstances(snapshot);

    std::vector<const SynthCounter*> counters;
    for (const auto& counter : kCounters) counters.push_back(&counter);
    for (const auto& process : snapshot.processes) {
        // One process with a nonzero figure is enough to add the counter for all instances. The
        // id-0 entry is not asked, so a value there alone does not add it.
        if (process.processId != 0 && process.workingSetPrivate != 0) {
            counters.push_back(&kPrivateWorkingSet);
            break;
        }
    }

    // Counter block: its ByteLength field padded to 8, then each counter at its natural alignment.
    std::vector<uint32_t> offsets;
    uint32_t counterBlockLength = 8;
    for (const auto* counter : counters) {
        // Rounds the offset up to the counter's own size. The first five counters take 8 to 47,
        // the 4-byte page fault counter sits at 48, and the next 8-byte one moves from 52 to 56.
        counterBlockLength = (counterBlockLength + counter->size - 1) & ~(counter->size - 1);
        offsets.push_back(counterBlockLength);
        counterBlockLength += counter->size;
    }
    // Keeps whatever follows the counter block on an 8-byte boundary.
    counterBlockLength = Align8(counterBlockLength);

    // Counts the terminating NUL; an empty name takes no space at all, and the header then keeps
    // zero for its length and offset.
    const uint32_t systemNameBytes =
        snapshot.systemName.empty() ? 0 : static_cast<uint32_t>((snapshot.systemName.size() + 1) * sizeof(wchar_t));
    const uint32_t blockHeaderLength = Align8(static_cast<uint32_t>(sizeof(DataBlock)) + systemNameBytes);
    const uint32_t definitionLength =
        static_cast<uint32_t>(sizeof(ObjectType) + counters.size() * sizeof(CounterDefinition));
    uint32_t objectLength = definitionLength;
    // Must add exactly what the writing loop further down advances by, or the instances would run
    // past the end of the buffer or leave a gap.
    for (const auto& instance : instances) {
        const auto nameBytes = static_cast<uint32_t>((instance.name.size() + 1) * sizeof(wchar_t));
        objectLength += Align8(static_cast<uint32_t>(sizeof(InstanceDefinition)) + nameBytes) + counterBlockLength;
    }
    // Filled with zeros, so the padding after names and between counters needs no writing.
    std::vector<uint8_t> block(static_cast<size_t>(blockHeaderLength) + objectLength, 0);
    uint8_t* const out = block.data();

    DataBlock header = {};
    header.signature[0] = L'P';
    header.signature[1] = L'E';
    header.signature[2] = L'R';
    header.signature[3] = L'F';
    header.littleEndian = 1;
    header.version = PERF_DATA_VERSION;
    header.revision = PERF_DATA_REVISION;
    header.totalByteLength = static_cast<uint32_t>(block.size());
    header.headerLength = blockHeaderLength;
    header.numObjectTypes = 1;
    header.defaultObject = static_cast<int32_t>(kProcessObjectIndex);
    ULARGE_INTEGER fileTime;
    // The snapshot's time stamp is a FILETIME count, so it can be split into two halves and
    // converted to a calendar date directly.
    fileTime.QuadPart = static_cast<uint64_t>(snapshot.perfTime);
    FILETIME ft = {fileTime.LowPart, fileTime.HighPart};
    SYSTEMTIME st = {};
    // If the conversion fails, the calendar time in the header stays zero and the block is built
    // all the same.
    if (::FileTimeToSystemTime(&ft, &st)) {
        static_assert(sizeof(st) == sizeof(header.systemTime), "SYSTEMTIME is 16 bytes");
        std::memcpy(header.systemTime, &st, sizeof(st));
    }
    header.perfTime = snapshot.perfTime;
    header.perfFreq = kSynthPerfFreq;
    header.perfTime100nSec = snapshot.perfTime;
    if (systemNameBytes != 0) {
        header.systemNameLength = systemNameBytes;
        header.systemNameOffset = sizeof(DataBlock);
        // The name goes directly behind the fixed header, inside the space that blockHeaderLength
        // reserved for it.
        std::memcpy(out + sizeof(DataBlock), snapshot.systemName.c_str(), systemNameBytes);
    }
    Store(out, header);

    // Write position from here on; each part advances it by its own length, and after the last
    // instance it equals the size of the block.
    uint32_t at = blockHeaderLength;
    ObjectType object = {};
    object.totalByteLength = objectLength;
    object.definitionLength = definitionLength;
    object.headerLength = sizeof(ObjectType);
    object.objectNameTitleIndex = kProcessObjectIndex;
    object.objectHelpTitleIndex = kProcessObjectIndex + 1;
    object.detailLevel = PERF_DETAIL_NOVICE;
    object.numCounters = static_cast<uint32_t>(counters.size());
    object.defaultCounter = 0;
    object.numInstances = static_cast<int32_t>(instances.size());
    object.codePage = 0;  // names in UTF-16
    // The object carries the same time stamp and frequency as the block header, so both describe
    // one moment on one clock.
    object.perfTime = snapshot.perfTime;
    object.perfFreq = kSynthPerfFreq;
    Store(out + at, object);
    at += sizeof(ObjectType);

    for (size_t i = 0; i < counters.size(); ++i) {
        CounterDefinition definition = {};
        definition.byteLength = sizeof(CounterDefinition);
        definition.counterNameTitleIndex = counters[i]->titleIndex;
        definition.counterHelpTitleIndex = counters[i]->titleIndex + 1;
        definition.detailLevel = PERF_DETAIL_NOVICE;
        definition.counterType = counters[i]->type;
        definition.counterSize = counters[i]->size;
        // The offset counts from the start of an instance's counter block, not from the start of
        // the data, so one definition serves all instances.
        definition.counterOffset = offsets[i];
        Store(out + at, definition);
        at += sizeof(CounterDefinition);
    }

    for (const auto& instance : instances) {
        const auto nameBytes = static_cast<uint32_t>((instance.name.size() + 1) * sizeof(wchar_t));
        InstanceDefinition definition = {};
        // The length is padded but nameLength is not: the padding only moves the counter block
        // that follows to an 8-byte boundary.
        definition.byteLength = Align8(static_cast<uint32_t>(sizeof(InstanceDefinition)) + nameBytes);
        definition.uniqueId = PERF_NO_UNIQUE_ID;
        definition.nameOffset = sizeof(InstanceDefinition);
        definition.nameLength = nameBytes;
        Store(out + at, definition);
        std::memcpy(out + at + sizeof(InstanceDefinition), instance.name.c_str(), nameBytes);
        at += definition.byteLength;

        // The position has passed the instance definition and its name, so the offsets below apply
        // from here. The length field comes first; the counters start at offset 8 or later and
        // never overlap it.
        Store(out + at, CounterBlock{counterBlockLength});
        for (size_t i = 0; i < counters.size(); ++i) {
            const uint64_t value = counters[i]->value(instance.values);
            // The width written has to match the definition's counterSize; a 4-byte counter keeps
            // the low 32 bits of its value.
            if (counters[i]->size == 4) {
                Store(out + at + offsets[i], static_cast<uint32_t>(value));
            } else {
                Store(out + at + offsets[i], value);
            }
        }
        // The next instance definition starts directly behind this counter block.
        at += counterBlockLength;
    }
    return block;
}

namespace {

constexpr NTSTATUS kStatusInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
constexpr NTSTATUS kStatusBufferTooSmall = static_cast<NTSTATUS>(0xC0000023L);
// Far above any real process list; a larger request means the answer cannot be trusted.
constexpr ULONG kMaxProcessListBytes = 64u << 20;

// Repeats the call with a growing buffer until the answer fits, and reports in returned how many
// bytes of it are valid. The buffer is not shrunk, so a caller that keeps it starts the next query
// at the size that worked before.
bool QuerySystemInformation(SYSTEM_INFORMATION_CLASS informationClass, std::vector<uint8_t>& buffer, ULONG& returned) {
    if (buffer.size() < 64 * 1024) buffer.resize(64 * 1024);
    for (;;) {
        returned = 0;
        const NTSTATUS status =
            ::NtQuerySystemInformation(informationClass, buffer.data(), static_cast<ULONG>(buffer.size()), &returned);
        // Success still requires a plausible length, since callers walk the buffer up to returned.
        if (status >= 0) return returned <= buffer.size();
        // These two codes mean the buffer was too short; any other error would not go away with
        // more room.
        if (status != kStatusInfoLengthMismatch && status != kStatusBufferTooSmall) return false;
        // Grow past what was asked for: processes may start before the next try.
        size_t wanted = buffer.size() * 2;
        // A request for 200000 bytes against a buffer of 65536 gives 250000. When the call names
        // no larger size, the doubling above stands. Either way the buffer grows on each round, so
        // the limit below ends the loop.
        if (returned > buffer.size()) wanted = static_cast<size_t>(returned) + returned / 4;
        if (wanted > kMaxProcessListBytes) return false;
        buffer.resize(wanted);
    }
}

// Adds up the idle time of the processors the system reports on. An empty result makes
// MakeInstances fall back to the times of the id-0 entry.
std::optional<uint64_t> ReadIdleTime() {
    SYSTEM_INFO info = {};
    ::GetSystemInfo(&info);
    const DWORD processors = info.dwNumberOfProcessors == 0 ? 1 : info.dwNumberOfProcessors;
    std::vector<SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION> perProcessor(processors);
    ULONG returned = 0;
    const NTSTATUS status = ::NtQuerySystemInformation(
        SystemProcessorPerformanceInformation, perProcessor.data(),
        static_cast<ULONG>(perProcessor.size() * sizeof(SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION)), &returned);
    if (status < 0) return std::nullopt;
    // The system may fill fewer records than were offered; only the whole ones it returned are
    // summed.
    const size_t count = returned / sizeof(SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION);
    if (count == 0 || count > perProcessor.size()) return std::nullopt;
    uint64_t idle = 0;
    for (size_t i = 0; i < count; ++i) idle += static_cast<uint64_t>(perProcessor[i].IdleTime.QuadPart);
    return idle;
}

// Current time in the 100-nanosecond units of FILETIME, the same unit as the process times, so the
// time stamps and the processor times of a block can be compared without conversion.
int64_t CurrentSystemTime() {
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value;
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    return static_cast<int64_t>(value.QuadPart);
}

}  // namespace

// Only a failed process list makes this return false, and the process vector is empty then.
// Missing idle time or computer name just leaves its field empty. scratch holds the raw list and
// can be passed in again to save growing it anew.
bool ReadPerfSynthSnapshot(PerfSynthSnapshot& snapshot, std::vector<uint8_t>& scratch) {
    snapshot.processes.clear();
    ULONG returned = 0;
    if (!QuerySystemInformation(SystemProcessInformation, scratch, returned)) return false;
    // Read right after the list, so that the time stamp lies close to the moment the counters were
    // taken.
    snapshot.perfTime = CurrentSystemTime();
    snapshot.idleTime = ReadIdleTime();

    wchar_t computerName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD nameLength = MAX_COMPUTERNAME_LENGTH + 1;
    snapshot.systemName = ::GetComputerNameW(computerName, &nameLength) ? computerName : L"";

    size_t at = 0;
    // Stops when no complete entry fits in the bytes returned, even if the chain of offsets points
    // further.
    while (at + sizeof(SYSTEM_PROCESS_INFORMATION) <= returned) {
        SYSTEM_PROCESS_INFORMATION entry;
        // Copied out because the byte buffer is only a sequence of bytes at an arbitrary offset.
        // The image name is not part of the copy: its pointer still leads to the original text,
        // which is why the name is turned into a string at once.
        std::memcpy(&entry, scratch.data() + at, sizeof(entry));
        PerfSynthProcess process;
        if (entry.ImageName.Buffer && entry.ImageName.Length > 0) {
            // Length counts bytes, not characters, and the text is taken by that length rather
            // than by a terminating NUL.
            process.imageName.assign(entry.ImageName.Buffer, entry.ImageName.Length / sizeof(wchar_t));
        }
        // The list stores ids as handles of pointer size; the counter is 32 bits wide, so the low
        // half is kept.
        process.processId = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(entry.UniqueProcessId));
        process.parentProcessId =
            static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(entry.InheritedFromUniqueProcessId));
        process.createTime = entry.CreateTime.QuadPart;
        process.userTime = static_cast<uint64_t>(entry.UserTime.QuadPart);
        process.kernelTime = static_cast<uint64_t>(entry.KernelTime.QuadPart);
        process.threadCount = entry.NumberOfThreads;
        process.basePriority = entry.BasePriority;
        process.handleCount = entry.HandleCount;
        const VM_COUNTERS& vm = entry.VirtualMemoryCounters;
        process.pageFaultCount = vm.PageFaultCount;
        process.peakVirtualSize = vm.PeakVirtualSize;
        process.virtualSize = vm.VirtualSize;
        process.peakWorkingSet = vm.PeakWorkingSetSize;
        process.workingSet = vm.WorkingSetSize;
        // The first reserved field is the private working set on systems that report it.
        process.workingSetPrivate = static_cast<uint64_t>(entry.Reserved[0].QuadPart);
        process.pagedPool = vm.QuotaPagedPoolUsage;
        process.nonPagedPool = vm.QuotaNonPagedPoolUsage;
        process.peakPagefileUsage = vm.PeakPagefileUsage;
        process.pagefileUsage = vm.PagefileUsage;
        process.privateBytes = entry.PrivatePageCount;
        const IO_COUNTERS& io = entry.IoCounters;
        process.ioReadOperations = io.ReadOperationCount;
        process.ioWriteOperations = io.WriteOperationCount;
        process.ioOtherOperations = io.OtherOperationCount;
        process.ioReadBytes = io.ReadTransferCount;
        process.ioWriteBytes = io.WriteTransferCount;
        process.ioOtherBytes = io.OtherTransferCount;
        snapshot.processes.push_back(std::move(process));

        // An offset of 0 marks the last entry; otherwise it is the distance from this entry to the
        // next, not from the start of the buffer.
        if (entry.NextEntryOffset == 0) break;
        at += entry.NextEntryOffset;
    }
    return true;
}

// Takes a new snapshot on each call and rebuilds block_, so a pointer lent earlier must not be
// used after the next call to Lend or Query. The outputs are written only on success.
LONG CPerfSynthSource::Lend(const uint8_t** data, DWORD* size) {
    if (!data || !size) return ERROR_INVALID_PARAMETER;
    PerfSynthSnapshot snapshot;
    if (!ReadPerfSynthSnapshot(snapshot, scratch_)) return ERROR_NOT_SUPPORTED;
    block_ = BuildSynthesizedProcessBlock(snapshot);
    *data = block_.data();
    *size = static_cast<DWORD>(block_.size());
    return ERROR_SUCCESS;
}

// Goes through Lend, so it replaces a block lent before. A null buffer or one too small still
// costs a full snapshot, and the retry builds a new block that may be longer if processes have
// started meanwhile.
LONG CPerfSynthSource::Query(BYTE* buffer, DWORD* size) {
    if (!size) return ERROR_INVALID_PARAMETER;
    const uint8_t* data = nullptr;
    DWORD length = 0;
    const LONG status = Lend(&data, &length);
    if (status != ERROR_SUCCESS) return status;
    // Leaves *size as it was, so the caller does not learn the needed length and has to grow its
    // buffer by its own steps.
    if (!buffer || *size < length) return ERROR_MORE_DATA;
    std::memcpy(buffer, data, length);
    *size = length;
    return ERROR_SUCCESS;
}
