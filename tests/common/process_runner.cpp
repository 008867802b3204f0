/*
 * Starts a child process and waits for its end while the calling thread goes on handling its
 * window messages.
 */
#include "common/process_runner.h"

#include <vector>

ChildProcess StartProgram(const std::wstring& programPath, const std::wstring& arguments) {
    ChildProcess child;
    std::wstring commandLine = L"\"" + programPath + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    // CreateProcessW may write into the command line, so it gets a modifiable, NUL-terminated
    // copy.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(programPath.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info)) {
        return child;
    }
    ::CloseHandle(info.hThread);
    child.process.Reset(info.hProcess);
    child.id = info.dwProcessId;
    return child;
}

DWORD WaitPumping(const ChildProcess& child, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    HANDLE process = child.process.Get();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20.
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs) {
            ::TerminateProcess(process, 99);
            ::WaitForSingleObject(process, 5000);
            return STILL_ACTIVE;
        }
        const DWORD result = ::MsgWaitForMultipleObjects(1, &process, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) break;
        MSG msg;
        // Empties the whole queue, because the wait above wakes only for input that arrived since
        // the queue was last looked at. The loop then waits for what is left of the time.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    return code;
}
