// The row facts made on a thread of their own ahead of the rows: the same facts the rows would make
// themselves, handed over in batches with their icons, and taken by the list's cache without
// replacing what it made meanwhile.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/module_path.h"
#include "common/temp_folder.h"
#include "mainwnd/process_row_facts.h"
#include "mainwnd/row_facts_prefetch.h"
#include "monitor/perf/process_record.h"
#include "monitor/processes/process_item.h"
#include "monitor/record_fixture.h"

namespace {

CProcessPerfRecord Record(int32_t processId, const std::wstring& name, const std::wstring& path) {
    CProcessPerfRecord record = *MakeRecord(processId, name);
    record.SetPath(path);
    return record;
}

bool IsLiveIcon(HICON icon) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return false;
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    return true;
}

struct Fixture {
    TempFolder folder;
    std::wstring first;   // a copy of the program (it has icons)
    std::wstring second;  // another copy
    std::wstring bare;    // a program file without icons
    HICON defaultIcon = ::LoadIconW(nullptr, IDI_APPLICATION);

    Fixture() {
        first = folder.File(L"first.exe");
        second = folder.File(L"second.exe");
        bare = folder.File(L"bare.exe");
        EXPECT_TRUE(::CopyFileW(ProgramUnderTest().c_str(), first.c_str(), FALSE));
        EXPECT_TRUE(::CopyFileW(ProgramUnderTest().c_str(), second.c_str(), FALSE));
        EXPECT_TRUE(TempFolder::WriteBytes(bare, "MZ"));
    }

    // Two processes of the first copy, one of the second, one of a file without icons, one of a
    // missing file, the idle process, and this test program under its id with no path (found on
    // the thread).
    std::vector<CProcessPerfRecord> Records() const {
        return {Record(100, L"first", first),
                Record(101, L"first#1", first),
                Record(102, L"second", second),
                Record(103, L"bare", bare),
                Record(104, L"gone", folder.File(L"gone.exe")),
                Record(0, L"Idle", L""),
                Record(static_cast<int32_t>(::GetCurrentProcessId()), L"tests", L"")};
    }
};

// The thread's facts are what the list's own cache makes for the same records: adopted, every row
// is current, nothing is made again, and two processes of one file share one icon across batches.
TEST(RowFactsPrefetch, FactsMadeAheadAreTheFactsTheRowsWouldMake) {
    Fixture fixture;
    ZRowFactsPrefetch::Job job;
    for (const CProcessPerfRecord& record : fixture.Records()) job.processes.emplace_back(record);
    job.firstBatch = 1;  // the two processes of the first copy come in different batches
    job.laterBatch = 2;
    job.defaultIcon = [icon = fixture.defaultIcon] { return icon; };
    std::vector<std::unique_ptr<RowFactsBatch>> batches;
    ZRowFactsPrefetch::Make(job, [&batches](std::unique_ptr<RowFactsBatch> batch) { batches.push_back(std::move(batch)); });
    ASSERT_EQ(4u, batches.size());
    EXPECT_EQ(1u, batches[0]->processes.size());
    EXPECT_EQ(2u, batches[1]->processes.size());
    ASSERT_EQ(2u, batches[3]->processes.size());

    // This test program's path was looked up on the thread; the idle process gets none.
    const PrefetchProcess& self = batches[3]->processes[1];
    EXPECT_TRUE(self.pathFound);
    EXPECT_EQ(0, ::lstrcmpiW(base::ModuleFileName().c_str(), self.record.GetPath().c_str()));
    EXPECT_FALSE(batches[3]->processes[0].pathFound);
    EXPECT_TRUE(batches[3]->processes[0].record.GetPath().empty());

    ZProcessRowCache list(nullptr);
    list.SetDefaultIcon(fixture.defaultIcon);
    list.SetDeferred(true);
    ZProcessRowCache reference(nullptr);
    reference.SetDefaultIcon(fixture.defaultIcon);
    for (std::unique_ptr<RowFactsBatch>& batch : batches) list.Adopt(std::move(batch->facts), std::move(batch->icons));

    std::vector<CProcessPerfRecord> records = fixture.Records();
    records.back().SetPath(self.record.GetPath());
    for (const CProcessPerfRecord& record : records) {
        const CProcessItem item(record);
        SCOPED_TRACE(record.GetName());
        ASSERT_TRUE(list.IsCurrent(item));
        const ProcessRowFacts& adopted = list.Facts(item);
        const ProcessRowFacts& made = reference.MakeFacts(item);
        EXPECT_EQ(made.path, adopted.path);
        EXPECT_EQ(made.displayName, adopted.displayName);
        EXPECT_EQ(made.description, adopted.description);
        EXPECT_EQ(made.fileExists, adopted.fileExists);
        EXPECT_EQ(made.mayEnd, adopted.mayEnd);
        EXPECT_EQ(made.icon == fixture.defaultIcon, adopted.icon == fixture.defaultIcon);
        EXPECT_TRUE(IsLiveIcon(adopted.icon));
    }
    EXPECT_EQ(0, list.MakeCount()) << "nothing made again on the list's side";
    EXPECT_TRUE(list.Waiting().empty());
    EXPECT_EQ(list.Facts(CProcessItem(records[0])).icon, list.Facts(CProcessItem(records[1])).icon)
        << "one icon per file, though the two processes came in different batches";
    EXPECT_NE(fixture.defaultIcon, list.Facts(CProcessItem(records[0])).icon);
}

// Facts the list made itself meanwhile stand: the thread's for the same process and file are
// dropped with their icon, and an icon kept for a file serves the thread's facts of that file.
TEST(RowFactsPrefetch, AdoptingKeepsWhatTheListMadeMeanwhile) {
    Fixture fixture;
    const CProcessPerfRecord records[] = {Record(100, L"first", fixture.first), Record(101, L"first#1", fixture.first),
                                           Record(102, L"second", fixture.second)};
    const CProcessItem mine(records[0]);
    const CProcessItem other(records[1]);
    const CProcessItem second(records[2]);

    ZProcessRowCache list(nullptr);
    list.SetDefaultIcon(fixture.defaultIcon);
    const HICON kept = list.MakeFacts(mine).icon;
    ASSERT_NE(fixture.defaultIcon, kept);

    ZRowFactsPrefetch::Job job;
    for (const CProcessPerfRecord& record : records) job.processes.emplace_back(record);
    job.defaultIcon = [icon = fixture.defaultIcon] { return icon; };
    std::unique_ptr<RowFactsBatch> batch;
    ZRowFactsPrefetch::Make(job, [&batch](std::unique_ptr<RowFactsBatch> made) { batch = std::move(made); });
    ASSERT_TRUE(batch);
    const HICON threadsFirst = batch->facts.at(100).icon;
    const HICON threadsSecond = batch->facts.at(102).icon;
    ASSERT_NE(kept, threadsFirst);

    list.Adopt(std::move(batch->facts), std::move(batch->icons));
    EXPECT_EQ(1, list.MakeCount());
    EXPECT_EQ(kept, list.Facts(mine).icon) << "the list's own facts stand";
    EXPECT_EQ(kept, list.Facts(other).icon) << "the file's icon kept here serves the thread's facts";
    EXPECT_EQ(threadsSecond, list.Facts(second).icon);
    EXPECT_EQ(1, list.MakeCount());
    EXPECT_FALSE(IsLiveIcon(threadsFirst)) << "the icon no fact took is destroyed";
    EXPECT_TRUE(IsLiveIcon(threadsSecond));
    EXPECT_EQ(2u, list.Icons().Size());
}

// On its thread: the job's own sample comes after the given processes, a batch that arrived before
// a window was attached is posted at once when one is, later ones as they come, and the batches are
// taken oldest first.
TEST(RowFactsPrefetch, BatchesArePostedToTheWindowOnceItIsAttached) {
    Fixture fixture;
    HWND window = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    constexpr UINT kMessage = WM_APP + 7;
    HANDLE firstDelivered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(firstDelivered && release);

    ZRowFactsPrefetch prefetch;
    ZRowFactsPrefetch::Job job;
    job.processes.emplace_back(Record(100, L"first", fixture.first));
    job.processes.emplace_back(Record(101, L"pathless", L""));
    job.sample = [&fixture] {
        return std::vector<PrefetchProcess>{PrefetchProcess(Record(102, L"second", fixture.second))};
    };
    // The lookup of the second process's path comes after the first batch: held there until the
    // test has attached the window.
    job.findPath = [firstDelivered, release](uint32_t, const std::wstring&, std::wstring&) {
        ::SetEvent(firstDelivered);
        ::WaitForSingleObject(release, 30000);
        return false;
    };
    job.firstBatch = 1;
    job.laterBatch = 1;
    job.defaultIcon = [icon = fixture.defaultIcon] { return icon; };
    ASSERT_TRUE(prefetch.Start(std::move(job)));
    EXPECT_TRUE(prefetch.Running());
    EXPECT_FALSE(prefetch.Start(ZRowFactsPrefetch::Job{})) << "one job at a time";
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(firstDelivered, 30000));

    const auto waitForMessage = [window](DWORD bound) {
        const ULONGLONG until = ::GetTickCount64() + bound;
        MSG message{};
        while (!::PeekMessageW(&message, window, kMessage, kMessage, PM_REMOVE)) {
            if (::GetTickCount64() >= until) return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
        }
        return true;
    };
    MSG early{};
    EXPECT_FALSE(::PeekMessageW(&early, window, kMessage, kMessage, PM_REMOVE));
    prefetch.Attach(window, kMessage);
    ASSERT_TRUE(waitForMessage(0)) << "the waiting batch is announced at once";
    std::vector<std::unique_ptr<RowFactsBatch>> taken = prefetch.Take();
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(100, taken[0]->processes[0].record.GetProcessId());
    EXPECT_TRUE(prefetch.Running());

    ::SetEvent(release);
    while (taken.size() < 3 && waitForMessage(30000)) {
        for (auto& batch : prefetch.Take()) taken.push_back(std::move(batch));
    }
    ASSERT_EQ(3u, taken.size());
    EXPECT_EQ(101, taken[1]->processes[0].record.GetProcessId());
    EXPECT_FALSE(taken[1]->processes[0].pathFound);
    EXPECT_EQ(102, taken[2]->processes[0].record.GetProcessId());
    EXPECT_EQ(1u, taken[2]->facts.count(102));
    const ULONGLONG bound = ::GetTickCount64() + 30000;
    while (prefetch.Running() && ::GetTickCount64() < bound) ::Sleep(10);
    EXPECT_FALSE(prefetch.Running());
    ::CloseHandle(firstDelivered);
    ::CloseHandle(release);
    ::DestroyWindow(window);
}

}  // namespace
