#include "app/startup.h"

#include <objbase.h>

#include "app/single_instance.h"

int RunStartupSequence(const wchar_t* commandLine, const StartupOptions& options) {
    // A platform without the restriction runs on; the libraries the program names itself are loaded
    // by full path anyway.
    if (options.restrictLibrarySearch) options.restrictLibrarySearch();
    CSingleInstanceGuard& guard = CSingleInstanceGuard::GetInstance();
    if (!guard.Check(commandLine, options.mutexName, options.mappingName)) {
        guard.Release();
        return 0;
    }
    if (options.initializeCom && !options.initializeCom()) return -1;

    CCommandLine parsed;
    if (!parsed.Parse(commandLine)) return -2;
    if (options.run) options.run(parsed);
    if (options.uninitializeCom) options.uninitializeCom();
    return 0;
}

bool InitializeProcessCom() {
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // the result does not matter
    const HRESULT hr = ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                              RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    return SUCCEEDED(hr);
}

void UninitializeProcessCom() { ::CoUninitialize(); }
