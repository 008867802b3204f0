// The start-up time stamps: recorded from any thread once the environment names a file, written
// once, in the order taken, with the main thread told apart.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/startup_trace.h"
#include "common/temp_folder.h"

namespace {

struct Line {
    double ms = 0;
    std::string thread, step;
};

std::vector<Line> ReadLines(const std::wstring& path) {
    std::vector<Line> lines;
    FILE* file = _wfopen(path.c_str(), L"r");
    if (!file) return lines;
    char text[256];
    while (std::fgets(text, sizeof(text), file)) {
        Line line;
        char thread[16] = {};
        int consumed = 0;
        if (std::sscanf(text, "%lf %15s %n", &line.ms, thread, &consumed) < 2) continue;
        line.thread = thread;
        line.step = text + consumed;
        while (!line.step.empty() && (line.step.back() == '\n' || line.step.back() == '\r')) line.step.pop_back();
        lines.push_back(line);
    }
    std::fclose(file);
    return lines;
}

// This suite's process makes no other marks: the variable is set before the first one, as the
// benchmark sets it before the program starts.
TEST(StartupTrace, StepsOfBothThreadsAreWrittenOnceInOrder) {
    TempFolder folder;
    const std::wstring path = folder.File(L"trace.txt");
    ASSERT_TRUE(::SetEnvironmentVariableW(L"QMO_STARTUP_TRACE", path.c_str()));
    base::StartupMark("first");
    std::thread([] { base::StartupMark("on another thread"); }).join();
    ::Sleep(2);
    base::StartupMark("last");
    base::StartupTraceWrite();

    const std::vector<Line> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].step, "first");
    EXPECT_EQ(lines[0].thread, "main");
    EXPECT_EQ(lines[1].step, "on another thread");
    EXPECT_EQ(lines[1].thread, "other");
    EXPECT_EQ(lines[2].step, "last");
    EXPECT_EQ(lines[2].thread, "main");
    // Milliseconds from this process's creation: after it, in the order taken.
    EXPECT_GT(lines[0].ms, 0);
    EXPECT_LE(lines[0].ms, lines[1].ms);
    EXPECT_LT(lines[1].ms, lines[2].ms);

    // Written once: a later step and a second write leave the file alone.
    ASSERT_TRUE(::DeleteFileW(path.c_str()));
    base::StartupMark("after the file was written");
    base::StartupTraceWrite();
    ::SetEnvironmentVariableW(L"QMO_STARTUP_TRACE", nullptr);
    EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
