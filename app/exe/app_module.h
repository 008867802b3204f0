// ZAppModule: the application object; loads the shared resources and runs the main window.
#pragma once

#include <windows.h>

#include "app/command_line.h"
#include "base/handle.h"

class ZAppModule {
public:
    // Loads the skin, style and string tables, sets the run mode and runs the main window modally;
    // the rich-edit library is loaded once the window has settled. Returns 0 in every case.
    int Run();

    CCommandLine& CommandLine() noexcept { return commandLine_; }
    RunMode GetRunMode() const noexcept { return runMode_; }

private:
    void LoadSharedResources();
    // Loads the rich-edit library (once; the handle is kept until the process ends).
    void LoadRichEdit();

    HMODULE richEdit_ = nullptr;  // kept until the process ends
    CCommandLine commandLine_;
    RunMode runMode_ = kRunModeSortByMemory;
};

extern ZAppModule _Module;
