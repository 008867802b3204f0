// The row facts of the first sample's processes, made on a thread of their own while the main
// window is built, so that its first painted rows can already show their names, descriptions and
// icons. They come in batches, the rows the list shows first in the first one; what the thread
// does not finish is made as before, a few rows at a time on the UI thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/handle.h"
#include "mainwnd/process_row_facts.h"
#include "monitor/perf/process_record.h"

class CWow64Guard;

// One process of the sample: a copy of its record. A record without a path has it looked up on
// the thread, and gets it when found.
struct PrefetchProcess {
    explicit PrefetchProcess(const CProcessPerfRecord& from) : record(from) {}
    CProcessPerfRecord record;
    bool pathFound = false;  // the path was looked up (and found) on the thread
};

// What the thread made for some of the processes: them with the paths it found, their facts (made
// for those names and paths), and the icons the facts point at that this batch hands over (an icon
// handed over in an earlier batch is named again, not handed over twice).
struct RowFactsBatch {
    std::vector<PrefetchProcess> processes;
    std::unordered_map<int32_t, ProcessRowFacts> facts;
    std::unordered_map<std::wstring, base::UniqueIcon> icons;
};

class ZRowFactsPrefetch {
public:
    struct Job {
        std::vector<PrefetchProcess> processes;  // in the order their facts are wanted
        // Takes the sample on the thread first, when given (its processes come after the ones above).
        std::function<std::vector<PrefetchProcess>()> sample;
        // Runs on the thread after the sample, before the facts, when given.
        std::function<void()> prepare;
        // Runs on the thread after the last batch, when given: other start-up work that is better
        // done off the UI thread (one thread for all of it: under Wine the stacks of the thread
        // that ended last stay committed).
        std::function<void()> afterwards;
        size_t firstBatch = 16;  // processes in the first batch (about the rows shown first)
        size_t laterBatch = 32;  // and in each later one
        // The rows' default icon (the same the list's cache has; shared, not owned), asked on the
        // thread after `prepare`.
        std::function<HICON()> defaultIcon;
        // Gives the thread's own Wow64 guard its functions; null: the system's.
        std::function<void(CWow64Guard& guard)> initWow64;
        // Finds a process's path from its id and instance name; null: FindProcessPath.
        std::function<bool(uint32_t processId, const std::wstring& name, std::wstring& path)> findPath;
        // Under Wow64, the path the process path cache already knows for an id (never a query):
        // the facts' file is that one, as for the list's rows. Null: the record's path.
        std::function<std::wstring(uint32_t processId)> knownPath;
    };
    using Deliver = std::function<void(std::unique_ptr<RowFactsBatch> batch)>;

    ZRowFactsPrefetch();
    // The thread is not waited for: one still running drops what it makes from then on.
    ~ZRowFactsPrefetch();
    ZRowFactsPrefetch(const ZRowFactsPrefetch&) = delete;
    ZRowFactsPrefetch& operator=(const ZRowFactsPrefetch&) = delete;

    // Starts the thread. False when a job is under way already or the thread cannot start.
    bool Start(Job job);
    // From now on `message` is posted to `window` after each batch (at once when one waits).
    void Attach(HWND window, UINT message);
    // Whether the thread may still deliver a batch.
    bool Running() const;
    // The batches delivered and not taken yet, oldest first.
    std::vector<std::unique_ptr<RowFactsBatch>> Take();

    // Makes the job's batches on the calling thread, handing each to `deliver` (what the thread
    // runs).
    static void Make(Job job, const Deliver& deliver);

private:
    struct Shared;
    static DWORD WINAPI ThreadMain(void* parameter);
    std::shared_ptr<Shared> shared_;
};
