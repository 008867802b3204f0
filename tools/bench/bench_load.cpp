/*
 * Starts child processes, waits until they report ready and ends them again. Parent and children
 * meet through named objects: each command line carries the parent's process id, the name of a
 * shared ready semaphore and the name of a stop event. Idle children have a stop event and a
 * handle list of their own, so they can be ended while the others keep running. Handles of window
 * children go to the caller, and EndAll reaches those processes through the general stop event and
 * the job object.
 */
#include "bench_load.h"

#include <algorithm>

#include "base/module_path.h"
#include "base/strings.h"
#include "bench_report.h"

namespace bench {

namespace {

// Starting hundreds of processes on a loaded machine takes its time: generous bounds.
constexpr DWORD kReadyBoundMs = 180000;
constexpr DWORD kEndBoundMs = 60000;

// The process id keeps two running benchmarks apart and the counter keeps names within one process
// apart. In process 4120 the first two calls here could give qmo-bench-stop-4120-0 and
// qmo-bench-ready-4120-1.
std::wstring UniqueName(const wchar_t* what) {
    static int counter = 0;
    return base::FormatW(L"qmo-bench-%ls-%lu-%d", what, ::GetCurrentProcessId(), counter++);
}

// Waits for any number of handles (WaitForMultipleObjects takes 64 at a time).
void WaitForAll(const std::vector<HANDLE>& handles, DWORD boundMs) {
    // The bound covers all batches together: 150 handles are waited for as 64, 64 and 22, each
    // batch getting only the time left. Nothing tells the caller whether the bound ran out, so it
    // has to check the handles itself.
    const DWORD start = ::GetTickCount();
    for (size_t at = 0; at < handles.size(); at += MAXIMUM_WAIT_OBJECTS) {
        const DWORD count = static_cast<DWORD>(std::min<size_t>(MAXIMUM_WAIT_OBJECTS, handles.size() - at));
        // Unsigned subtraction stays correct when the tick count wraps around.
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= boundMs) return;
        ::WaitForMultipleObjects(count, handles.data() + at, TRUE, boundMs - elapsed);
    }
}

}  // namespace

std::wstring ProgramFolder() { return base::ModuleFolder(); }

std::wstring ProgramExecutable() {
    const std::wstring relative = base::JoinPath(ProgramFolder(), L"..\\bin\\QuillonMemOpt.exe");
    wchar_t full[MAX_PATH] = {};
    const DWORD length = ::GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    // For a buffer that is too small, the call returns the size needed, hence the upper check. The
    // unresolved path is the fallback; whether the file exists is not tested.
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : relative;
}

ChildLoad::ChildLoad() {
    job_.Reset(::CreateJobObjectW(nullptr, nullptr));
    if (job_) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        // Closing the last handle to the job ends the processes in it, so children do not outlive
        // a benchmark that crashes.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(job_.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
    stopName_ = UniqueName(L"stop");
    readyName_ = UniqueName(L"ready");
    idleStopName_ = UniqueName(L"idle-stop");
    // Both stop events are manual-reset: one SetEvent releases every waiting child and stays set
    // until it is reset.
    stop_.Reset(::CreateEventW(nullptr, TRUE, FALSE, stopName_.c_str()));
    idleStop_.Reset(::CreateEventW(nullptr, TRUE, FALSE, idleStopName_.c_str()));
    // Starts at 0, and WaitReady takes one count for each child it expects.
    ready_.Reset(::CreateSemaphoreW(nullptr, 0, 100000, readyName_.c_str()));
}

ChildLoad::~ChildLoad() { EndAll(); }

// Only the exact mode "idle" selects the idle stop event. The title comes last and is quoted, so
// one with spaces remains a single argument.
std::wstring ChildLoad::ChildArguments(const std::wstring& mode, DWORD lifetimeMs, const std::wstring& title) const {
    std::wstring arguments =
        base::FormatW(L"%ls %lu %ls %ls %lu", mode.c_str(), ::GetCurrentProcessId(), readyName_.c_str(),
                      (mode == L"idle" ? idleStopName_ : stopName_).c_str(), lifetimeMs);
    if (!title.empty()) arguments += L" \"" + title + L"\"";
    return arguments;
}

base::UniqueHandle ChildLoad::Launch(const std::wstring& exe, const std::wstring& arguments, DWORD* threadId) {
    // CreateProcessW may write to its command line, so it needs a mutable string of its own.
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // Created suspended so that the child joins the job before it runs any code; processes it
    // starts later then belong to the job as well. Handles are not inherited, which is why names
    // are passed.
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &info)) {
        return base::UniqueHandle();
    }
    base::UniqueHandle process(info.hProcess);
    base::UniqueHandle thread(info.hThread);
    if (job_) ::AssignProcessToJobObject(job_.Get(), process.Get());
    ::ResumeThread(thread.Get());
    if (threadId) *threadId = info.dwThreadId;
    return process;
}

base::UniqueHandle ChildLoad::LaunchChild(const std::wstring& mode, const std::wstring& title, DWORD lifetimeMs,
                                          const std::wstring& exe) {
    const std::wstring program = exe.empty() ? base::JoinPath(ProgramFolder(), L"bench_child.exe") : exe;
    return Launch(program, ChildArguments(mode, lifetimeMs, title));
}

// The bound is shared by all the waits, not granted to each child. A count of 0 succeeds at once.
bool ChildLoad::WaitReady(int count, DWORD boundMs) {
    const DWORD start = ::GetTickCount();
    for (int i = 0; i < count; ++i) {
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= boundMs || ::WaitForSingleObject(ready_.Get(), boundMs - elapsed) != WAIT_OBJECT_0) {
            return false;
        }
    }
    return true;
}

// A false result does not mean that nothing was added: children that did start stay in the list
// until EndIdle.
bool ChildLoad::AddIdle(int count) {
    int started = 0;
    for (int i = 0; i < count; ++i) {
        base::UniqueHandle child = LaunchChild(L"idle", std::wstring(), 0);
        if (!child) {
            Progress(base::FormatW(L"an idle child could not be started (error %lu)", ::GetLastError()));
            break;
        }
        idle_.push_back(std::move(child));
        ++started;
    }
    // Waits for the children started, not those requested. If the 31st of 50 fails, it waits for
    // 30 signals instead of running out the bound, and then returns false.
    if (!WaitReady(started, kReadyBoundMs)) {
        Progress(base::FormatW(L"the idle children did not all come up within %lu s", kReadyBoundMs / 1000));
        return false;
    }
    return started == count;
}

base::UniqueHandle ChildLoad::StartWindowChild(const std::wstring& mode, const std::wstring& title, DWORD lifetimeMs,
                                               const std::wstring& exe) {
    base::UniqueHandle child = LaunchChild(mode, title, lifetimeMs, exe);
    if (!child || !WaitReady(1, kReadyBoundMs)) return base::UniqueHandle();
    return child;
}

void ChildLoad::EndIdle() {
    if (idle_.empty()) return;
    ::SetEvent(idleStop_.Get());
    std::vector<HANDLE> handles;
    for (const auto& child : idle_) handles.push_back(child.Get());
    WaitForAll(handles, kEndBoundMs);
    for (const auto& child : idle_) {
        // A wait of zero only asks whether the child has ended; one that outlasted the bound is
        // terminated.
        if (::WaitForSingleObject(child.Get(), 0) != WAIT_OBJECT_0) ::TerminateProcess(child.Get(), 1);
    }
    // The event is reset only once the children have been dealt with. Reset earlier, a slow child
    // could miss it; left set, the next idle children would find it signalled at their start.
    idle_.clear();
    ::ResetEvent(idleStop_.Get());
}

void ChildLoad::EndAll() {
    EndIdle();
    if (stop_) ::SetEvent(stop_.Get());
    if (job_) {
        // What did not end on its event: a moment, then the job ends it.
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        const DWORD start = ::GetTickCount();
        // Polls for up to five seconds, until the job has no active process left, so that children
        // can finish by themselves first.
        while (::QueryInformationJobObject(job_.Get(), JobObjectBasicAccountingInformation, &accounting,
                                           sizeof(accounting), nullptr) &&
               accounting.ActiveProcesses != 0 && ::GetTickCount() - start < 5000) {
            ::Sleep(50);
        }
        ::TerminateJobObject(job_.Get(), 1);
    }
    // Cleared so that children started after EndAll do not see a stop request at once.
    if (stop_) ::ResetEvent(stop_.Get());
}

}  // namespace bench
