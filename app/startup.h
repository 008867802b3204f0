// The start-up sequence: single-instance check, COM for the whole run, command line, then the run itself.
#pragma once

#include <functional>

#include "app/command_line.h"

struct StartupOptions {
    const wchar_t* mutexName;
    const wchar_t* mappingName;
    // CoInitializeEx and CoInitializeSecurity; false when security cannot be set up.
    std::function<bool()> initializeCom;
    std::function<void()> uninitializeCom;
    // Runs the program with the parsed command line (the main window's modal run).
    std::function<void(const CCommandLine&)> run;
};

// Returns the process exit code: 0 after a run and when another copy took the request, -1 when
// COM security cannot be initialised, -2 for a null command line.
int RunStartupSequence(const wchar_t* commandLine, const StartupOptions& options);

// The process-wide COM set-up the program uses (multithreaded, default security, impersonation).
bool InitializeProcessCom();
void UninitializeProcessCom();
