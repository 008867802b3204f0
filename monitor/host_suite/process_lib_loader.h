// CProcessLibLoader: loads the host suite's provider library from its install folder.
#pragma once

#include <windows.h>

#include <string>

#include "base/handle.h"
#include "monitor/host_suite/file_info.h"

class CProcessLibLoader {
public:
    // Loads installPath\procLib.dll and looks up its exports "a" and "b". The library is only ever
    // loaded by its full path: with no install folder, or one that is not fully qualified, nothing
    // is loaded, so a library of that name elsewhere on the search path (the current folder, PATH)
    // can never be picked up. Its own dependencies are looked for beside it and in the system folder.
    explicit CProcessLibLoader(const std::wstring& installPath);
    ~CProcessLibLoader() = default;  // frees the library
    CProcessLibLoader(const CProcessLibLoader&) = delete;
    CProcessLibLoader& operator=(const CProcessLibLoader&) = delete;

    bool IsLoaded() const noexcept { return module_.IsValid(); }
    HMODULE Module() const noexcept { return module_.Get(); }
    const std::wstring& LibraryPath() const noexcept { return libraryPath_; }

    // The provider from export "a"(1); null when the library or the export is missing.
    IHostFileInfoProvider* CreateProvider() const;

private:
    std::wstring libraryPath_;
    base::UniqueModule module_;
    HostProviderCreateFunction create_ = nullptr;
    FARPROC second_ = nullptr;  // looked up with "a", never called
};
