// The start-up sequence: single-instance check, COM for the whole run, command line, then the run itself.
#pragma once

#include <functional>

#include "app/command_line.h"
#include "base/system_library.h"

struct StartupOptions {
    // Runs first of all, before anything can load a library: limits the library search to the
    // system folder (the current folder and the program's folder may hold files of anybody's).
    std::function<bool()> restrictLibrarySearch = base::RestrictLibrarySearchToSystemFolder;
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
