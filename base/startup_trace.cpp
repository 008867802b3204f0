/*
 * Collects time stamps in a fixed array and writes them out as text once. StartupMark claims a
 * slot with an atomic count, fills in time and thread, and publishes the slot by storing the step
 * pointer last; StartupTraceWrite skips slots whose pointer is still null. Both ask Recording
 * first, and its first call settles which thread counts as main.
 */
#include "base/startup_trace.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace base {

namespace {

constexpr int kMaxMarks = 64;

struct Mark {
    ULONGLONG at;  // FILETIME units
    DWORD thread;
    std::atomic<const char*> step;  // set last: a mark another thread is still writing reads as none
};

Mark g_marks[kMaxMarks];
std::atomic<int> g_count{0};
std::atomic<bool> g_written{false};
DWORD g_mainThread = 0;

ULONGLONG Now() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

bool Recording() {
    static const bool recording = [] {
        g_mainThread = ::GetCurrentThreadId();  // the first to ask is the program's main thread
        return ::GetEnvironmentVariableW(L"QMO_STARTUP_TRACE", nullptr, 0) > 0;
    }();
    return recording;
}

}  // namespace

void StartupMark(const char* step) {
    if (!Recording()) return;
    const ULONGLONG at = Now();
    const int index = g_count.fetch_add(1);
    // The count keeps rising past 64 and slots are not reused, so later marks are dropped here and
    // the writer clamps the count.
    if (index >= kMaxMarks) return;
    g_marks[index].at = at;
    g_marks[index].thread = ::GetCurrentThreadId();
    g_marks[index].step.store(step, std::memory_order_release);
}

void StartupTraceWrite() {
    if (!Recording() || g_written.exchange(true)) return;
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"QMO_STARTUP_TRACE", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    FILETIME creation{}, exitTime{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &creation, &exitTime, &kernel, &user)) return;
    const ULONGLONG created = (static_cast<ULONGLONG>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
    FILE* file = _wfopen(path, L"w");
    if (!file) return;
    const int count = g_count.load() < kMaxMarks ? g_count.load() : kMaxMarks;
    for (int i = 0; i < count; ++i) {
        const Mark& mark = g_marks[i];
        const char* step = mark.step.load(std::memory_order_acquire);
        if (!step) continue;
        // 10000 units of 100 ns make a millisecond: a difference of 25000 prints as 2.50. The
        // signed cast keeps a mark before the creation time negative instead of huge.
        const double ms = static_cast<double>(static_cast<LONGLONG>(mark.at - created)) / 10000.0;
        std::fprintf(file, "%.2f %s %s\n", ms, mark.thread == g_mainThread ? "main" : "other", step);
    }
    std::fclose(file);
}

}  // namespace base
