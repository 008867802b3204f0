/*
 * Makes the row facts of processes on a separate thread and hands them over in batches. Start
 * launches the thread with a state both sides hold. The thread runs Make, which looks up missing
 * paths and makes facts through its own cache; its callback queues each batch under the lock and
 * posts a message. The owner names the window for that message with Attach and collects what is
 * queued with Take.
 */
#include "mainwnd/row_facts_prefetch.h"

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "base/startup_trace.h"
#include "monitor/paths/process_path.h"
#include "monitor/processes/process_item.h"
#include "monitor/processes/wow64_guard.h"

// The lock guards the window, message and batches. The job is stored before the thread exists and
// then used by that thread alone, so it needs no lock.
struct ZRowFactsPrefetch::Shared {
    std::mutex lock;
    Job job;
    HWND window = nullptr;
    UINT message = 0;
    std::vector<std::unique_ptr<RowFactsBatch>> batches;
    std::atomic<bool> running{true};
    std::atomic<bool> abandoned{false};
};

ZRowFactsPrefetch::ZRowFactsPrefetch() = default;

ZRowFactsPrefetch::~ZRowFactsPrefetch() {
    // Nothing waits for the thread here: it holds its own reference to the state, and batches it
    // delivers after this are dropped.
    if (shared_) shared_->abandoned = true;
}

void ZRowFactsPrefetch::Make(Job job, const Deliver& deliver) {
    // The sample first: the UI thread may be waiting for it.
    std::vector<PrefetchProcess>& all = job.processes;
    if (job.sample) {
        std::vector<PrefetchProcess> sampled = job.sample();
        for (PrefetchProcess& process : sampled) all.push_back(std::move(process));
    }
    if (job.prepare) job.prepare();
    CWow64Guard guard;  // the redirection is switched per thread: this thread's own guard
    if (job.initWow64) {
        job.initWow64(guard);
    } else {
        guard.Init();
    }
    const bool underWow64 = guard.IsWow64();
    const auto knownPath = job.knownPath;
    ZProcessRowCache cache(
        [underWow64, knownPath](const CProcessItem& item) {
            if (!underWow64 || !knownPath) return item.GetPath();
            std::wstring path = knownPath(static_cast<uint32_t>(item.GetProcessId()));
            return path.empty() ? item.GetPath() : path;
        },
        [&guard, underWow64](const std::function<void()>& work) {
            CWow64RedirectionScope redirection(guard, underWow64);
            work();
        });
    cache.SetDefaultIcon(job.defaultIcon ? job.defaultIcon() : nullptr);
    // Icons handed over in an earlier batch serve later processes of the same file.
    std::unordered_map<std::wstring, HICON> handedOver;
    cache.SetIconSource([&cache, &handedOver](const std::wstring& path) -> HICON {
        const auto found = handedOver.find(path);
        return found != handedOver.end() ? found->second : cache.Icons().GetFileIcon(path);
    });

    size_t next = 0;
    // Sizes of 10 and 50 split 120 processes into batches of 10, 50, 50 and 10. A size of 0 counts
    // as 1, since otherwise next would not advance and the loop would not end.
    size_t size = std::max<size_t>(1, job.firstBatch);
    while (next < all.size()) {
        auto batch = std::make_unique<RowFactsBatch>();
        const size_t end = std::min(all.size(), next + size);
        for (; next < end; ++next) {
            PrefetchProcess& process = all[next];
            CProcessPerfRecord& record = process.record;
            const int32_t id = record.GetProcessId();
            if (record.GetPath().empty() && id != 0 && id != 4) {
                std::wstring path;
                const uint32_t systemId = static_cast<uint32_t>(id);
                const bool found = job.findPath ? job.findPath(systemId, record.GetName(), path)
                                                : FindProcessPath(systemId, record.GetName(), path);
                if (found && !path.empty()) {
                    // Set before MakeFacts, so the facts' recordPath equals the path in the record
                    // handed over with them.
                    record.SetPath(std::move(path));
                    process.pathFound = true;
                }
            }
            cache.MakeFacts(CProcessItem(record));
            batch->processes.push_back(std::move(process));
        }
        batch->facts = cache.TakeFacts();
        batch->icons = cache.Icons().TakeAll();
        // TakeAll emptied the cache, so without this map a later process of the same file would
        // load the icon again. Its batch then brings no icon for that path, and
        // ZProcessRowCache::Adopt looks for one kept from an earlier batch.
        for (const auto& icon : batch->icons) handedOver.emplace(icon.first, icon.second.Get());
        base::StartupMark("thread: facts made");
        deliver(std::move(batch));
        size = std::max<size_t>(1, job.laterBatch);
    }
    if (job.afterwards) job.afterwards();
}

DWORD WINAPI ZRowFactsPrefetch::ThreadMain(void* parameter) {
    std::unique_ptr<std::shared_ptr<Shared>> own(static_cast<std::shared_ptr<Shared>*>(parameter));
    Shared& state = **own;
    // The shell's icon requests want COM on the thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Make(std::move(state.job), [&state](std::unique_ptr<RowFactsBatch> batch) {
        if (state.abandoned) return;  // its icons go here, on this thread
        HWND window = nullptr;
        UINT message = 0;
        {
            // Queueing the batch and reading the window under one lock pairs with Attach: either
            // the window is seen here, or Attach sees the batch and posts the message itself.
            std::lock_guard<std::mutex> hold(state.lock);
            state.batches.push_back(std::move(batch));
            window = state.window;
            message = state.message;
        }
        if (window) ::PostMessageW(window, message, 0, 0);
    });
    // Cleared only after the last batch is queued: once Running reads false here, the batch list
    // can no longer grow.
    state.running = false;
    if (SUCCEEDED(com)) ::CoUninitialize();
    return 0;
}

bool ZRowFactsPrefetch::Start(Job job) {
    if (Running()) return false;
    auto shared = std::make_shared<Shared>();
    shared->job = std::move(job);
    // The thread holds the state too, so it may outlive this object.
    auto* held = new std::shared_ptr<Shared>(shared);
    // A stack of 1 MB: the work is shallow (the system default of the 64-bit build is 2 MB).
    const HANDLE thread =
        ::CreateThread(nullptr, 1u << 20, ThreadMain, held, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        // ThreadMain frees this holder when it runs; with no thread, nobody else would.
        delete held;
        return false;
    }
    ::CloseHandle(thread);
    shared_ = std::move(shared);
    return true;
}

void ZRowFactsPrefetch::Attach(HWND window, UINT message) {
    if (!shared_) return;
    bool waiting = false;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->window = window;
        shared_->message = message;
        waiting = !shared_->batches.empty();
    }
    if (waiting && window) ::PostMessageW(window, message, 0, 0);
}

bool ZRowFactsPrefetch::Running() const {
    if (!shared_) return false;
    if (shared_->running) return true;
    std::lock_guard<std::mutex> hold(shared_->lock);
    // A finished run counts as running until its batches are taken, so Start cannot replace a
    // state that still holds some.
    return !shared_->batches.empty();
}

std::vector<std::unique_ptr<RowFactsBatch>> ZRowFactsPrefetch::Take() {
    std::vector<std::unique_ptr<RowFactsBatch>> taken;
    if (!shared_) return taken;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        // One call takes all that has piled up, so a later message may find nothing left.
        taken.swap(shared_->batches);
    }
    if (!shared_->running) {
        std::lock_guard<std::mutex> hold(shared_->lock);
        if (shared_->batches.empty()) shared_.reset();
    }
    return taken;
}
