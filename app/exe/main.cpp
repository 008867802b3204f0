// Entry point of QuillonMemOpt.exe.
#include <windows.h>

#include "app/exe/app_module.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "base/startup_trace.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    base::StartupMark("wWinMain");
    StartupOptions options;
    options.mutexName = kInstanceMutexName;
    options.mappingName = kInstanceMappingName;
    options.initializeCom = InitializeProcessCom;
    options.uninitializeCom = UninitializeProcessCom;
    options.run = [](const CCommandLine& parsed) {
        // Run derives the run mode from the module's own command line, so the parsed one must be
        // copied in first. Run's result is dropped; the exit code comes from RunStartupSequence.
        _Module.CommandLine() = parsed;
        _Module.Run();
    };
    return RunStartupSequence(commandLine, options);
}
