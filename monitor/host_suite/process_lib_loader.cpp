#include "monitor/host_suite/process_lib_loader.h"

#include "base/module_path.h"
#include "monitor/host_suite/contacts.h"

namespace {

// Loads a library by its full path; the libraries it needs in turn are looked for in its own folder
// and the system folder, never in the current folder.
HMODULE LoadLibraryByFullPath(const std::wstring& path) {
    if (HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr,
                                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) {
        return module;
    }
    // Systems without the search flags answer ERROR_INVALID_PARAMETER.
    if (::GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

CProcessLibLoader::CProcessLibLoader(const std::wstring& installPath) {
    // Only a fully qualified folder: a relative one would be resolved against the current folder.
    if (!base::IsFullyQualifiedPath(installPath)) return;
    libraryPath_ = base::JoinPath(installPath, host_suite::kProviderLibrary);
    module_.Reset(LoadLibraryByFullPath(libraryPath_));
    if (!module_) return;
    create_ = reinterpret_cast<HostProviderCreateFunction>(
        reinterpret_cast<void*>(::GetProcAddress(module_.Get(), host_suite::kProviderCreateExport)));
    second_ = ::GetProcAddress(module_.Get(), host_suite::kProviderSecondExport);
}

IHostFileInfoProvider* CProcessLibLoader::CreateProvider() const {
    if (create_ == nullptr) return nullptr;
    return create_(host_suite::kProviderCreateArgument);
}
