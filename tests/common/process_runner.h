// Starting test processes: the program itself or a helper program from the test program's folder.
#pragma once

#include <windows.h>

#include <string>

#include "base/message_pump.h"
#include "base/handle.h"

struct ChildProcess {
    base::UniqueHandle process;
    DWORD id = 0;
};

// Starts "<folder>\<program>" with the given argument text; invalid handle on failure.
ChildProcess StartProgram(const std::wstring& programPath, const std::wstring& arguments);

// Waits for the process while pumping this thread's messages; the exit code, or STILL_ACTIVE
// (the process is then killed) after timeoutMs.
DWORD WaitPumping(const ChildProcess& child, DWORD timeoutMs);

// Pumps this thread's messages for the given time.
using base::PumpMessagesFor;
