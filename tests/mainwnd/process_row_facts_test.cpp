// The file facts of the process rows: made once per process, and the icons of files that no kept
// row shows any more let go with their rows.
#include <gtest/gtest.h>

#include <windows.h>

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

}  // namespace
