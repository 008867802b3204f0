// The synthesised process block: names, counters and units built from a process list, and the
// live sources on this system (under Wine the registry has no process object, so the collector
// must choose the synthesised source and still see the prefix's processes and their CPU use).
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "common/process_runner.h"
#include "base/strings.h"
#include "common/temp_folder.h"
#include "monitor/perf/block_walker.h"
#include "monitor/perf/collector.h"
#include "monitor/perf/registry_source.h"
#include "monitor/perf/synth_source.h"

namespace {

// Tells the two platforms apart by an export that only Wine's ntdll has. The library is mapped
// into every process, so GetModuleHandleW finds it without taking a reference that would have to
// be released.
bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// Derives most figures from the id, so a value read back from a block shows which process it came
// from: id 100 gives working set 100000, peak 200000 and 100 + 1 = 101 I/O operations. The private
// working set stays unset, which keeps that counter out of the block unless a test fills it in.
PerfSynthProcess MakeProcess(uint32_t pid, const wchar_t* image, uint64_t user, uint64_t kernel) {
    PerfSynthProcess p;
    p.processId = pid;
    p.parentProcessId = 4;
    p.imageName = image;
    p.userTime = user;
    p.kernelTime = kernel;
    p.createTime = 132000000000000000 + pid;
    p.workingSet = 1000 * pid;
    p.peakWorkingSet = 2000 * pid;
    p.threadCount = 3;
    p.handleCount = 10;
    p.ioReadOperations = pid;
    p.ioWriteOperations = 1;
    return p;
}

// The order of the list is part of the contract with the tests: the first entry is id 0,
// processes[2] is id 100, and anything pushed later starts at index 7. The idle time of 777777
// differs on purpose from the 5 of the id-0 entry, so a test can see which of the two was used.
PerfSynthSnapshot MakeSnapshot() {
    PerfSynthSnapshot s;
    s.perfTime = 133000000000000000;
    s.idleTime = 777777;
    s.systemName = L"HOST";
    // The names cover the cases of instance naming: id 0, three repeats that differ only in case,
    // a full path with an upper-case extension, and an empty name under an id other than 0.
    s.processes = {MakeProcess(0, L"", 0, 5),
                   MakeProcess(4, L"System", 0, 40),
                   MakeProcess(100, L"svchost.exe", 10, 20),
                   MakeProcess(104, L"SVCHOST.EXE", 1, 1),
                   MakeProcess(108, L"svchost.exe", 1, 1),
                   MakeProcess(200, L"C:\\tools\\Tool.EXE", 2, 2),
                   MakeProcess(204, L"", 0, 0)};
    return s;
}

// Counter title index -> value of each instance, by instance name.
std::map<std::wstring, std::map<uint32_t, uint64_t>> ReadAll(const std::vector<uint8_t>& block,
                                                             std::vector<std::wstring>* order = nullptr) {
    // The outer map sorts by name and would merge two instances of the same name, so tests that
    // care about sequence or repeats pass the order vector. It is appended to, not cleared. The
    // checks are EXPECT and not ASSERT because gtest's fatal assertions can only be used in
    // functions returning void.
    std::map<std::wstring, std::map<uint32_t, uint64_t>> result;
    const PerfObjectView view = WalkFirstPerfObject(block.data(), block.size());
    EXPECT_EQ(PerfBlockStatus::kOk, view.status);
    EXPECT_FALSE(view.damaged);
    for (const auto& instance : view.instances) {
        if (order) order->push_back(instance.name);
        for (const auto& counter : view.counters) {
            uint64_t value = 0;
            EXPECT_TRUE(ReadPerfCounter(block.data(), block.size(), instance, counter.offset, counter.size, value));
            result[instance.name][counter.titleIndex] = value;
        }
    }
    return result;
}

// Checks the header and the counter definitions through the walker first, then the values through
// ReadAll. The expected numbers follow from the formulas in MakeProcess.
TEST(PerfSynthBlock, HoldsTheProcessObjectWithPlatformNamesCountersAndUnits) {
    const PerfSynthSnapshot snapshot = MakeSnapshot();
    const std::vector<uint8_t> block = BuildSynthesizedProcessBlock(snapshot);
    const PerfObjectView view = WalkFirstPerfObject(block.data(), block.size());
    ASSERT_EQ(PerfBlockStatus::kOk, view.status);
    EXPECT_TRUE(PerfBlockHasProcessObject(block.data(), block.size()));
    EXPECT_EQ(snapshot.perfTime, view.perfTime);
    // Ten million ticks a second makes one tick 100 ns, the same unit as the processor times, so
    // the two can be divided by each other without conversion.
    EXPECT_EQ(10000000, view.perfFreq);

    std::set<uint32_t> indexes;
    for (const auto& counter : view.counters) indexes.insert(counter.titleIndex);
    for (int slot = 0; slot < kPerfSlotCount; ++slot) {
        // Every slot but the private working set, which no process reported.
        EXPECT_EQ(slot != kSlotWorkingSetPrivate, indexes.count(PerfSlot(slot).fallbackIndex) == 1) << slot;
    }

    std::vector<std::wstring> order;
    auto values = ReadAll(block, &order);
    // Instances keep the order of the process list, with the total added last. Repeats are counted
    // without regard to case but keep their own spelling, so id 104 becomes SVCHOST#1 and id 108
    // svchost#2.
    EXPECT_EQ((std::vector<std::wstring>{L"Idle", L"System", L"svchost", L"SVCHOST#1", L"svchost#2", L"Tool",
                                         L"Unknown", L"_Total"}),
              order);
    EXPECT_EQ(777777u, values[L"Idle"][6]);  // the processors' idle time, not the id-0 entry's
    EXPECT_EQ(0u, values[L"Idle"][784]);
    EXPECT_EQ(30u, values[L"svchost"][6]);  // user + kernel, 100 ns
    EXPECT_EQ(10u, values[L"svchost"][142]);
    EXPECT_EQ(20u, values[L"svchost"][144]);
    EXPECT_EQ(100u, values[L"svchost"][784]);
    EXPECT_EQ(4u, values[L"svchost"][1410]);
    EXPECT_EQ(100000u, values[L"svchost"][180]);
    EXPECT_EQ(200000u, values[L"svchost"][178]);
    EXPECT_EQ(101u, values[L"svchost"][1416]);  // reads + writes
    EXPECT_EQ(132000000000000100u, values[L"svchost"][684]);
    EXPECT_EQ(3u, values[L"svchost"][680]);
    EXPECT_EQ(200u, values[L"Tool"][784]);

    uint64_t cpu = 0, io = 0, workingSet = 0, threads = 0;
    // The total must equal the sum of the other instances, Idle included. For processor time that
    // is 777777 + 40 + 30 + 2 + 2 + 4 + 0 = 777855, and for the working set 1000 * 720 = 720000.
    // The total itself is skipped, or it would be counted twice.
    for (const auto& name : order) {
        if (name == L"_Total") continue;
        cpu += values[name][6];
        io += values[name][1416];
        workingSet += values[name][180];
        threads += values[name][680];
    }
    EXPECT_EQ(cpu, values[L"_Total"][6]);
    EXPECT_EQ(io, values[L"_Total"][1416]);
    EXPECT_EQ(workingSet, values[L"_Total"][180]);
    EXPECT_EQ(threads, values[L"_Total"][680]);
    EXPECT_EQ(0u, values[L"_Total"][784]);
    EXPECT_EQ(0u, values[L"_Total"][684]);
}

// One process reporting the figure is enough to bring the counter into the block; a process that
// did not report it reads as 0.
TEST(PerfSynthBlock, PrivateWorkingSetOnlyWhereTheSystemReportsIt) {
    PerfSynthSnapshot snapshot = MakeSnapshot();
    snapshot.processes[2].workingSetPrivate = 4096;
    auto values = ReadAll(BuildSynthesizedProcessBlock(snapshot));
    EXPECT_EQ(4096u, values[L"svchost"][1478]);
    EXPECT_EQ(0u, values[L"Tool"][1478]);
}

TEST(PerfSynthBlock, IdleComesFromTheIdEntryWhenNoIdleTimeWasRead) {
    PerfSynthSnapshot snapshot = MakeSnapshot();
    // Without a separate idle time, Idle falls back to the user + kernel time of the id-0 entry, 0
    // + 5 = 5.
    snapshot.idleTime.reset();
    std::vector<std::wstring> order;
    auto values = ReadAll(BuildSynthesizedProcessBlock(snapshot), &order);
    EXPECT_EQ(L"Idle", order.front());
    EXPECT_EQ(5u, values[L"Idle"][6]);

    // Neither an id-0 entry nor idle time: no Idle instance is made up.
    snapshot.processes.erase(snapshot.processes.begin());
    // ReadAll appends, so names left from the first block would make front() pass or fail for the
    // wrong reason.
    order.clear();
    ReadAll(BuildSynthesizedProcessBlock(snapshot), &order);
    EXPECT_EQ(L"System", order.front());
    EXPECT_EQ(L"_Total", order.back());
}

// Rates need two samples: the first Refresh sets the baseline, the second is compared with it. The
// collector owns the recorded source, and the raw pointer kept here to swap blocks is valid only
// while the collector lives.
TEST(PerfSynthBlock, CollectorTurnsTwoSnapshotsIntoRates) {
    auto owned = std::make_unique<CPerfRecordedSource>();
    CPerfRecordedSource* source = owned.get();
    CPerfDataCollector collector;
    ASSERT_EQ(S_OK, collector.Init(std::move(owned), std::make_unique<CPerfCounterNames>(), 4));

    PerfSynthSnapshot snapshot = MakeSnapshot();
    source->SetBlock(BuildSynthesizedProcessBlock(snapshot));
    collector.Refresh();
    // The steps are chosen for easy arithmetic: with four processors, one second holds 40000000
    // units of processor time.
    snapshot.perfTime += 10000000;                      // one second
    snapshot.idleTime = *snapshot.idleTime + 30000000;  // three of four processors idle
    snapshot.processes[2].userTime += 5000000;          // half a processor
    snapshot.processes[2].ioReadOperations += 40;
    source->SetBlock(BuildSynthesizedProcessBlock(snapshot));
    collector.Refresh();

    const auto& records = collector.GetRecords();
    ASSERT_EQ(7u, records.size());  // Idle, System, three svchost, Tool, Unknown
    // 5000000 of the 40000000 units are 12.5 percent, so a process's share is measured against all
    // processors, not one.
    EXPECT_DOUBLE_EQ(12.5, records.at(100)->GetCpuPercent());
    EXPECT_EQ(40u, records.at(100)->GetDiskIoRate());
    EXPECT_EQ(100000u, records.at(100)->GetWorkingSet());  // "Working Set": no private counter here
    EXPECT_EQ(L"SVCHOST#1", records.at(104)->GetName());
    // Total use comes from the idle time, not from adding up the processes: 30000000 of 40000000
    // units idle leaves 25 percent, although the processes account for only 12.5.
    EXPECT_DOUBLE_EQ(25.0, collector.GetCpuUsage());
    EXPECT_EQ(40u, collector.GetTotalDiskIo());
}

// User programs named "_Total.exe" and "Idle.exe" never take the places of the synthetic instances:
// they are named like repeats of them and keep their own ids; the synthetic ones carry id 0.
TEST(PerfSynthBlock, ProgramsNamedLikeTheSyntheticInstancesStayOrdinaryProcesses) {
    PerfSynthSnapshot snapshot = MakeSnapshot();
    // These two land at indexes 7 and 8, which the second snapshot below relies on.
    snapshot.processes.push_back(MakeProcess(300, L"C:\\Temp\\_Total.exe", 7, 7));
    snapshot.processes.push_back(MakeProcess(304, L"C:\\Temp\\IDLE.exe", 9, 9));
    std::vector<std::wstring> order;
    auto values = ReadAll(BuildSynthesizedProcessBlock(snapshot), &order);
    EXPECT_EQ(1, std::count(order.begin(), order.end(), L"_Total"));
    EXPECT_EQ(1, std::count(order.begin(), order.end(), L"Idle"));
    EXPECT_EQ(L"_Total", order.back());
    EXPECT_EQ(0u, values[L"_Total"][784]) << "the total carries the id no process has";
    EXPECT_EQ(0u, values[L"Idle"][784]);
    // The program stands before the total in the list and still gets the suffix, so the plain name
    // is reserved for the synthetic instance and not given to whoever comes first.
    EXPECT_EQ(300u, values[L"_Total#1"][784]);
    EXPECT_EQ(304u, values[L"IDLE#1"][784]);

    auto owned = std::make_unique<CPerfRecordedSource>();
    CPerfRecordedSource* source = owned.get();
    CPerfDataCollector collector;
    ASSERT_EQ(S_OK, collector.Init(std::move(owned), std::make_unique<CPerfCounterNames>(), 4));
    source->SetBlock(BuildSynthesizedProcessBlock(snapshot));
    collector.Refresh();
    snapshot.perfTime += 10000000;
    // 40000000 idle units are the whole capacity of the interval, hence the 0.0 percent expected
    // below.
    snapshot.idleTime = *snapshot.idleTime + 40000000;  // all four processors idle
    snapshot.processes[7].ioReadOperations += 100;      // "_Total.exe" reads
    source->SetBlock(BuildSynthesizedProcessBlock(snapshot));
    collector.Refresh();

    const auto& records = collector.GetRecords();
    // Seven processes from MakeSnapshot plus the two programs; the total gets no record of its
    // own.
    ASSERT_EQ(9u, records.size());
    EXPECT_EQ(L"_Total#1", records.at(300)->GetName());
    EXPECT_EQ(L"IDLE#1", records.at(304)->GetName());
    EXPECT_EQ(100u, records.at(300)->GetDiskIoRate());
    EXPECT_EQ(0, collector.GetIdleRecord()->GetProcessId());
    EXPECT_DOUBLE_EQ(0.0, collector.GetCpuUsage());
    EXPECT_EQ(100u, collector.GetTotalDiskIo()) << "the total line is the sum, not the program";
}

// Id 0 decides the name whatever the image says. Otherwise the folder part goes, and then a final
// ".exe" in either case, but no other extension. A name that is nothing but ".exe" is kept, so the
// result does not become empty.
TEST(PerfSynthBlock, InstanceNames) {
    EXPECT_EQ(L"Idle", PerfInstanceNameForImage(L"whatever.exe", 0));
    EXPECT_EQ(L"notepad", PerfInstanceNameForImage(L"notepad.exe", 8));
    EXPECT_EQ(L"NOTEPAD", PerfInstanceNameForImage(L"NOTEPAD.EXE", 8));
    EXPECT_EQ(L"driver.sys", PerfInstanceNameForImage(L"driver.sys", 8));
    EXPECT_EQ(L"tool", PerfInstanceNameForImage(L"\\??\\C:\\x\\tool.exe", 8));
    EXPECT_EQ(L"Unknown", PerfInstanceNameForImage(L"", 8));
    EXPECT_EQ(L".exe", PerfInstanceNameForImage(L".exe", 8));
}

// --- the live system ---

std::wstring InstanceNameOf(DWORD pid) {
    // Returns an empty string when the process cannot be opened or its path cannot be read, for
    // instance because it is protected or has ended. The caller takes that as "name unknown" and
    // skips the comparison.
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return std::wstring();
    wchar_t path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    const BOOL ok = ::QueryFullProcessImageNameW(process, 0, path, &length);
    ::CloseHandle(process);
    return ok ? PerfInstanceNameForImage(path, pid) : std::wstring();
}

std::set<DWORD> RunningIds() {
    // Room for 4096 ids; EnumProcesses reports the bytes it filled, so dividing by the id size
    // gives the count. A failed call gives an empty set.
    std::vector<DWORD> ids(4096);
    DWORD bytes = 0;
    if (!::EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return {};
    return std::set<DWORD>(ids.begin(), ids.begin() + bytes / sizeof(DWORD));
}

// The name without the "#n" the platform adds to repeated names.
std::wstring WithoutRepeatSuffix(const std::wstring& name) {
    // Searches from the end, so only the last "#" and what follows it are cut: "a#b#1" becomes
    // "a#b".
    const size_t hash = name.rfind(L'#');
    return hash == std::wstring::npos ? name : name.substr(0, hash);
}

TEST(PerfLiveSource, RegistryBlockUnderWineHasNoProcessObject) {
    if (!RunningUnderWine()) GTEST_SKIP() << "only Wine answers with an empty block";
    CPerfRegistrySource source;
    std::vector<BYTE> buffer(819200);
    // Passed in as the capacity of the buffer and used afterwards as the size of the block that
    // came back.
    DWORD size = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(ERROR_SUCCESS, source.Query(buffer.data(), &size));
    EXPECT_FALSE(PerfBlockHasProcessObject(buffer.data(), size));
}

TEST(PerfLiveSource, CollectorSeesThePrefixProcessesAndABusyChild) {
    // The child says when it spins; nothing here depends on how fast a loaded machine starts it.
    const std::wstring eventName = L"qmo-busy-loop-spinning-" + std::to_wstring(::GetCurrentProcessId());
    // Manual-reset and created before the child starts, so the named event already exists when the
    // child looks for it. The process id in the name keeps parallel test runs apart.
    base::UniqueHandle spinning(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(spinning.IsValid());
    const std::wstring helper = TestProgramFolder() + L"\\busy_loop.exe";
    ChildProcess child = StartProgram(helper, L"600000 " + eventName);
    ASSERT_TRUE(child.process.IsValid());
    // A failed ASSERT returns from the test at once, so the child is ended by a destructor.
    // Declared after the child, it is destroyed first, while the process handle is still open.
    struct KillAtEnd {
        HANDLE process;
        ~KillAtEnd() {
            ::TerminateProcess(process, 0);
            ::WaitForSingleObject(process, 5000);
        }
    } killAtEnd{child.process.Get()};
    HANDLE waits[] = {spinning.Get(), child.process.Get()};
    // Waiting for the process as well makes a child that dies early fail the test at once instead
    // of after two minutes: its end gives WAIT_OBJECT_0 + 1.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, waits, FALSE, 120000))
        << "the busy child neither started spinning nor ended";

    CPerfDataCollector collector;
    ASSERT_EQ(S_OK, collector.Init());
    // Only Wine has a known answer here; on Windows any source but none is accepted.
    if (RunningUnderWine()) {
        EXPECT_EQ(PerfSourceKind::kSynthesized, collector.GetSourceKind());
    }
    EXPECT_NE(PerfSourceKind::kNone, collector.GetSourceKind());
    EXPECT_GT(collector.GetProcessorCount(), 0u);

    // Ids are listed on both sides of the sample, and only those in both lists must have a record.
    // Processes come and go on a live system, so a single list would make the test fail at random.
    const std::set<DWORD> before = RunningIds();
    collector.Refresh();
    const std::set<DWORD> after = RunningIds();
    ASSERT_EQ(PerfSampleResult::kWalked, collector.GetLastSample().result);
    const auto& records = collector.GetRecords();
    ASSERT_TRUE(records.count(0));
    size_t checkedNames = 0;
    for (DWORD pid : before) {
        if (pid == 0 || !after.count(pid)) continue;  // started or ended around the sample
        SCOPED_TRACE(pid);
        const auto found = records.find(static_cast<int32_t>(pid));
        ASSERT_NE(records.end(), found);
        const std::wstring expected = InstanceNameOf(pid);
        if (!expected.empty()) {
            EXPECT_TRUE(PerfNamesEqual(expected, WithoutRepeatSuffix(found->second->GetName())))
                << base::WideToUtf8(found->second->GetName());
            ++checkedNames;
        }
    }
    // Guards against a loop that passes because it could open nothing and so compared no names.
    EXPECT_GT(checkedNames, 2u);
    const auto self = records.find(static_cast<int32_t>(::GetCurrentProcessId()));
    ASSERT_NE(records.end(), self);
    EXPECT_EQ(L"monitor_tests", self->second->GetName());
    EXPECT_GT(self->second->GetWorkingSet(), 0u);
    const auto busy = records.find(static_cast<int32_t>(child.id));
    ASSERT_NE(records.end(), busy);
    EXPECT_EQ(L"busy_loop", busy->second->GetName());
    // A single sample has no interval to measure over, so the use is 0 although the child is
    // already spinning.
    EXPECT_DOUBLE_EQ(0.0, busy->second->GetCpuPercent());

    // The child spins from before the first sample on, so every later sample shows it using the
    // processor. A loaded machine may give it little in one interval; sample until it shows, with
    // a bound far beyond any scheduling delay.
    double busyPercent = 0.0;
    // 240 rounds of 500 ms are the two minutes of the message below; the loop ends at the first
    // sample that shows any use.
    for (int i = 0; i < 240 && busyPercent <= 0.0; ++i) {
        ::Sleep(500);
        collector.Refresh();
        // Looked up again after each Refresh, so the test does not depend on iterators or records
        // outliving it.
        const auto busyAgain = collector.GetRecords().find(static_cast<int32_t>(child.id));
        ASSERT_NE(collector.GetRecords().end(), busyAgain);
        busyPercent = busyAgain->second->GetCpuPercent();
    }
    EXPECT_GT(busyPercent, 0.0) << "no processor use seen for a spinning child in two minutes";
    // The small margin allows for floating-point rounding when the child fills the whole interval.
    EXPECT_LE(busyPercent, 100.0 + 1e-9);
    EXPECT_GT(collector.GetCpuUsage(), 0.0);
    EXPECT_GT(collector.GetMemoryUsage(), 0.0);
    EXPECT_LT(collector.GetMemoryUsage(), 100.0);
}

// Reads the live process list directly, without the collector, to check the raw figures the
// synthesised block is built from.
TEST(PerfLiveSource, SnapshotListsThisProcessWithItsFigures) {
    PerfSynthSnapshot snapshot;
    std::vector<uint8_t> scratch;
    ASSERT_TRUE(ReadPerfSynthSnapshot(snapshot, scratch));
    const auto self = std::find_if(snapshot.processes.begin(), snapshot.processes.end(),
                                   [](const PerfSynthProcess& p) { return p.processId == ::GetCurrentProcessId(); });
    ASSERT_NE(snapshot.processes.end(), self);
    // The snapshot keeps the image name with its extension; ".exe" is removed only when the
    // instance name is made.
    EXPECT_TRUE(PerfNamesEqual(L"monitor_tests.exe", self->imageName));
    EXPECT_GT(self->workingSet, 0u);
    EXPECT_GT(self->threadCount, 0u);
    EXPECT_GT(snapshot.perfTime, 0);
    EXPECT_TRUE(snapshot.idleTime.has_value());
    // The block is built twice, once for the address and once for the size. Both come from the
    // same unchanged snapshot, and the temporaries live until the end of the full expression, so
    // the pointer stays valid during the call.
    EXPECT_TRUE(PerfBlockHasProcessObject(BuildSynthesizedProcessBlock(snapshot).data(),
                                          BuildSynthesizedProcessBlock(snapshot).size()));
}

}  // namespace
