// What the caches keep for processes that have ended: file icons (user objects, of which a process
// has 10,000), provider answers and executable paths are dropped once no running process has them,
// icons only when nobody asked for them since the previous drop, and every cache has a bound.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <unordered_set>

#include "base/strings.h"
#include "common/temp_folder.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/paths/host_table_apply.h"
#include "monitor/record_fixture.h"
#include "monitor/windows/file_icon.h"
#include "monitor/process_test_support.h"

namespace {

using process_test::HelperPath;

base::UniqueIcon NewIcon() { return base::UniqueIcon(::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION))); }

bool IsIcon(HICON icon) {
    ICONINFO info = {};
    if (!::GetIconInfo(icon, &info)) return false;
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return true;
}

std::wstring TempProgram(size_t n) { return base::FormatW(L"C:\\Temp\\run%u\\setup.exe", static_cast<unsigned>(n)); }

class FileIconCache : public ::testing::Test {
protected:
    TempFolder install_;  // an install folder without the host's files
    CAppContext context_{install_.Path()};
};

TEST_F(FileIconCache, IconsLiveWhileTheirProcessRunsOrWhileSomebodyAsksForThem) {
    const HICON running = context_.StoreSmallFileIcon(L"C:\\a\\running.exe", NewIcon());
    const HICON drawn = context_.StoreSmallFileIcon(L"C:\\a\\ended-but-drawn.exe", NewIcon());
    const HICON ended = context_.StoreSmallFileIcon(L"C:\\a\\ended.exe", NewIcon());
    ASSERT_TRUE(running && drawn && ended);
    const std::unordered_set<std::wstring> live = {L"C:\\a\\running.exe"};

    // Everything was asked for in this period: the first drop keeps all of it.
    context_.DropUnusedFileData(live);
    EXPECT_EQ(3u, context_.SmallFileIconCount());
    EXPECT_TRUE(IsIcon(ended));

    // A row of the ended program that is still shown asks again at its next paint.
    EXPECT_EQ(drawn, context_.FindSmallFileIcon(L"C:\\a\\ended-but-drawn.exe"));
    context_.DropUnusedFileData(live);
    EXPECT_EQ(2u, context_.SmallFileIconCount());
    EXPECT_EQ(nullptr, context_.FindSmallFileIcon(L"C:\\a\\ended.exe"));
    EXPECT_EQ(running, context_.FindSmallFileIcon(L"C:\\a\\running.exe"));
    EXPECT_TRUE(IsIcon(drawn)) << "asked for since the previous drop: still drawn, so kept";
    EXPECT_TRUE(IsIcon(running));

    // Nobody asks any more: it goes at the next drop; the running program's icon stays.
    context_.DropUnusedFileData(live);
    context_.DropUnusedFileData(live);
    EXPECT_EQ(1u, context_.SmallFileIconCount());
    EXPECT_EQ(running, context_.FindSmallFileIcon(L"C:\\a\\running.exe"));
}

TEST_F(FileIconCache, AFullCacheKeepsNoMoreIcons) {
    for (size_t i = 0; i < CAppContext::kMaxSmallFileIcons; ++i) {
        ASSERT_NE(nullptr, context_.StoreSmallFileIcon(TempProgram(i), NewIcon())) << i;
    }
    EXPECT_EQ(nullptr, context_.StoreSmallFileIcon(TempProgram(100000), NewIcon())) << "the caller shows the default";
    EXPECT_EQ(CAppContext::kMaxSmallFileIcons, context_.SmallFileIconCount());
    // Storing under a path that is already kept answers the kept icon.
    EXPECT_EQ(context_.FindSmallFileIcon(TempProgram(7)), context_.StoreSmallFileIcon(TempProgram(7), NewIcon()));

    context_.DropUnusedFileData({});
    context_.DropUnusedFileData({});
    EXPECT_EQ(0u, context_.SmallFileIconCount());
    EXPECT_NE(nullptr, context_.StoreSmallFileIcon(TempProgram(100000), NewIcon()));
}

// Thousands of short-lived programs from temporary folders, each with its own path, refreshed as
// the main window does: the icons kept stay few, whatever the number of programs seen.
TEST_F(FileIconCache, ThousandsOfShortLivedProgramsKeepTheCacheSmall) {
    const std::wstring program = HelperPath(L"busy_loop.exe");
    std::unordered_set<std::wstring> live;
    size_t largest = 0;
    for (size_t n = 0; n < 3000; ++n) {
        const std::wstring path = TempProgram(n);
        ASSERT_NE(nullptr, context_.StoreSmallFileIcon(path, NewIcon())) << n;
        live.insert(path);
        if (live.size() > 5) live.erase(TempProgram(n - 5));  // five run at a time
        if (n % 3 == 0) {
            ASSERT_NE(nullptr, GetFileSmallIcon(program, context_));  // a row drawn at every refresh
            live.insert(program);
            context_.DropUnusedFileData(live);
            live.erase(program);
        }
        largest = std::max(largest, context_.SmallFileIconCount());
    }
    EXPECT_LE(largest, 12u);
    EXPECT_NE(nullptr, context_.FindSmallFileIcon(program));
}

// The main window's refresh: the records say which processes run.
TEST(EndedProcessCaches, DroppedForTheProcessesNoRecordHas) {
    TempFolder install;
    CAppContext context(install.Path());
    CProcessPathCache paths(nullptr);
    std::map<int32_t, std::unique_ptr<CProcessPerfRecord>> records;
    records[8] = MakeRecord(8, L"kept");
    records[8]->SetPath(L"C:\\run\\kept.exe");
    records[12] = MakeRecord(12, L"nameless");

    context.StoreSmallFileIcon(L"C:\\run\\kept.exe", NewIcon());
    context.StoreSmallFileIcon(L"C:\\run\\gone.exe", NewIcon());
    DropCachesOfEndedProcesses(records, context, paths);  // both were asked for in this period
    EXPECT_EQ(2u, context.SmallFileIconCount());
    DropCachesOfEndedProcesses(records, context, paths);
    EXPECT_EQ(1u, context.SmallFileIconCount());
    EXPECT_NE(nullptr, context.FindSmallFileIcon(L"C:\\run\\kept.exe"));

    // The main window keeps references to the records, as the collector hands them out.
    std::map<int32_t, CProcessPerfRecord*> references = {{12, records[12].get()}};
    DropCachesOfEndedProcesses(references, context, paths);
    DropCachesOfEndedProcesses(references, context, paths);
    EXPECT_EQ(0u, context.SmallFileIconCount());
}

}  // namespace
