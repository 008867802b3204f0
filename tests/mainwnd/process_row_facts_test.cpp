// The file facts of the process rows: made once per process, and the icons of files that no kept
// row shows any more let go with their rows.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/module_path.h"
#include "common/temp_folder.h"
#include "mainwnd/process_row_facts.h"
#include "monitor/perf/process_record.h"
#include "monitor/processes/process_item.h"

namespace {

CProcessItem Item(int32_t processId, const std::wstring& path) {
    CProcessPerfRecord record(1);
    PerfInstanceSample sample;
    sample.name = L"program";
    sample.processId = processId;
    sample.hasElapsedTime = true;
    sample.processorTime = 1;
    sample.workingSet = 1;
    sample.ioDataOperations = 1;
    record.UpdateFromInstance(sample, PerfObjectTimes{1, 10000000});
    record.SetPath(path);
    return CProcessItem(record);
}

bool IsLiveIcon(HICON icon) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return false;
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    return true;
}

TEST(ProcessRowCache, IconsOfFilesNoKeptRowShowsGoWithTheirRows) {
    TempFolder folder;
    std::vector<std::wstring> programs;
    for (int i = 0; i < 4; ++i) {
        programs.push_back(folder.File(L"program" + std::to_wstring(i) + L".exe"));
        ASSERT_TRUE(::CopyFileW(base::ModuleFileName().c_str(), programs.back().c_str(), FALSE));
    }
    ZProcessRowCache cache(nullptr);
    // Two processes of the first program, one of each other.
    const std::vector<CProcessItem> items = {Item(100, programs[0]), Item(101, programs[0]), Item(102, programs[1]),
                                             Item(103, programs[2]), Item(104, programs[3])};
    for (const CProcessItem& item : items) ASSERT_NE(nullptr, cache.Facts(item).icon);
    ASSERT_EQ(4u, cache.Icons().Size()) << "one icon per file";

    // Rows 101 (the first program) and 103 stay: so do their files' icons, and nothing is made again.
    cache.Retain([](int32_t processId) { return processId == 101 || processId == 103; });
    EXPECT_EQ(2u, cache.Size());
    EXPECT_EQ(2u, cache.Icons().Size());
    const int made = cache.MakeCount();
    EXPECT_TRUE(IsLiveIcon(cache.Facts(items[1]).icon));
    EXPECT_TRUE(IsLiveIcon(cache.Facts(items[3]).icon));
    EXPECT_EQ(made, cache.MakeCount());

    // A program seen again gets its icon again.
    EXPECT_TRUE(IsLiveIcon(cache.Facts(Item(105, programs[3])).icon));
    EXPECT_EQ(3u, cache.Icons().Size());
    cache.Retain([](int32_t) { return false; });
    EXPECT_EQ(0u, cache.Icons().Size());
}

// The file-system reads of a row run inside the given scope (under Wow64: with the redirection
// off), the shell's icon request outside it. An existing file whose icon was not given this time
// shows the default icon and is asked again later, less often each time, until it is given.
TEST(ProcessRowCache, IconsAreAskedOutsideTheFileSystemScopeAndAMissAskedAgainLater) {
    TempFolder folder;
    const std::wstring program = folder.File(L"program.exe");
    ASSERT_TRUE(TempFolder::WriteBytes(program, "MZ"));
    bool inScope = false;
    int readsInScope = 0;
    ZProcessRowCache cache([](const CProcessItem& item) { return item.GetPath(); },
                           [&](const std::function<void()>& work) {
                               inScope = true;
                               work();
                               ++readsInScope;
                               inScope = false;
                           });
    HICON defaultIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    HICON givenIcon = ::LoadIconW(nullptr, IDI_WARNING);
    cache.SetDefaultIcon(defaultIcon);
    uint64_t now = 1000;
    cache.SetClock([&now] { return now; });
    struct Request {
        uint64_t at;
        bool inScope;
    };
    std::vector<Request> requests;
    bool give = false;
    cache.SetIconSource([&](const std::wstring& path) -> HICON {
        EXPECT_EQ(program, path);
        requests.push_back({now, inScope});
        return give ? givenIcon : nullptr;
    });

    const CProcessItem item = Item(4242, program);
    EXPECT_EQ(defaultIcon, cache.Facts(item).icon);
    EXPECT_TRUE(cache.Facts(item).fileExists);
    EXPECT_EQ(1, readsInScope);
    ASSERT_EQ(1u, requests.size());
    EXPECT_FALSE(requests[0].inScope) << "the icon was asked with the redirection off";

    // Misses are asked again after 2 s, then 4 s, then 8 s: not on every paint.
    const struct {
        uint64_t advance;
        size_t requestsAfter;
    } steps[] = {{0, 1}, {1999, 1}, {1, 2}, {3999, 2}, {1, 3}, {8000, 4}};
    for (const auto& step : steps) {
        now += step.advance;
        EXPECT_EQ(defaultIcon, cache.Facts(item).icon) << now;
        EXPECT_EQ(step.requestsAfter, requests.size()) << now;
    }
    EXPECT_EQ(1, cache.MakeCount()) << "the other facts stay made";

    // Given at last: shown from then on, and not asked again.
    give = true;
    now += 16000;
    EXPECT_EQ(givenIcon, cache.Facts(item).icon);
    now += 1000000;
    EXPECT_EQ(givenIcon, cache.Facts(item).icon);
    EXPECT_EQ(5u, requests.size());
    for (const Request& request : requests) EXPECT_FALSE(request.inScope);
}

}  // namespace

// A row's copy of its record made before the path was found names no path: the facts made since
// from the record with its path stand for it (they are newer), in both modes, and are not made again
// from the old copy at every repaint. A copy that names another path is another program.
TEST(ProcessRowCache, ACopyMadeBeforeThePathWasFoundTakesTheNewerFacts) {
    TempFolder folder;
    const std::wstring program = folder.File(L"program.exe");
    ASSERT_TRUE(::CopyFileW(base::ModuleFileName().c_str(), program.c_str(), FALSE));
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "at once");
        ZProcessRowCache cache(nullptr);
        cache.SetDeferred(deferred);
        const CProcessItem found = Item(200, program);
        const CProcessItem before = Item(200, L"");
        ASSERT_EQ(program, cache.MakeFacts(found).path);
        const int made = cache.MakeCount();
        for (int repaint = 0; repaint < 3; ++repaint) {
            EXPECT_EQ(program, cache.Facts(before).path);
            EXPECT_EQ(program, cache.MeasuredFacts(before, nullptr).path);
        }
        EXPECT_EQ(made, cache.MakeCount()) << "nothing made again";
        EXPECT_TRUE(cache.IsCurrent(before));
        EXPECT_FALSE(cache.IsCurrent(Item(200, folder.File(L"other.exe"))));
    }
}
