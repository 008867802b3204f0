// The load the benchmarks start and end themselves: child processes (idle, with a window, with a
// hung window, or any program) in a job that ends them when the benchmark ends, however it ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/handle.h"

namespace bench {

// This tool's folder (where bench_child.exe and bench_minimal_window.exe live).
std::wstring ProgramFolder();
// The program itself, built into a folder of its own beside this tool's (..\\bin).
std::wstring ProgramExecutable();

class ChildLoad {
public:
    ChildLoad();
    // Ends every child still running.
    ~ChildLoad();
    ChildLoad(const ChildLoad&) = delete;
    ChildLoad& operator=(const ChildLoad&) = delete;

    // Starts `count` more idle children and waits until each is up. False when one could not be
    // started or did not come up within the bound.
    bool AddIdle(int count);
    // Starts one child with a window ("window") or a hung window ("hang") titled `title`, from
    // `exe` (empty: bench_child.exe), ending on its own after `lifetimeMs` (0: never), and waits
    // until it is up. Its process handle, or an empty one.
    base::UniqueHandle StartWindowChild(const std::wstring& mode, const std::wstring& title, DWORD lifetimeMs,
                                        const std::wstring& exe = std::wstring());
    // The same without waiting (for children started while something else is measured); the
    // semaphore is released when it is up.
    base::UniqueHandle LaunchChild(const std::wstring& mode, const std::wstring& title, DWORD lifetimeMs,
                                   const std::wstring& exe = std::wstring());
    // Starts any program inside the job; its process handle (and its main thread id).
    base::UniqueHandle Launch(const std::wstring& exe, const std::wstring& arguments, DWORD* threadId = nullptr);

    int IdleCount() const { return static_cast<int>(idle_.size()); }
    // Ends the idle children (their event) and waits for them.
    void EndIdle();
    // Ends everything in the job.
    void EndAll();

private:
    std::wstring ChildArguments(const std::wstring& mode, DWORD lifetimeMs, const std::wstring& title) const;
    bool WaitReady(int count, DWORD boundMs);

    base::UniqueHandle job_;
    base::UniqueHandle stop_;
    base::UniqueHandle ready_;
    std::wstring stopName_;
    std::wstring readyName_;
    std::vector<base::UniqueHandle> idle_;
    base::UniqueHandle idleStop_;
    std::wstring idleStopName_;
};

}  // namespace bench
