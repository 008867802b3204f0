#include "monitor/host_suite/process_lib_loader.h"

#include "base/module_path.h"
#include "monitor/host_suite/contacts.h"

CProcessLibLoader::CProcessLibLoader(const std::wstring& installPath) {
    if (installPath.empty()) return;
    libraryPath_ = base::JoinPath(installPath, host_suite::kProviderLibrary);
    module_.Reset(::LoadLibraryW(libraryPath_.c_str()));
    if (!module_) return;
    create_ = reinterpret_cast<HostProviderCreateFunction>(
        reinterpret_cast<void*>(::GetProcAddress(module_.Get(), host_suite::kProviderCreateExport)));
    second_ = ::GetProcAddress(module_.Get(), host_suite::kProviderSecondExport);
}

IHostFileInfoProvider* CProcessLibLoader::CreateProvider() const {
    if (create_ == nullptr) return nullptr;
    return create_(host_suite::kProviderCreateArgument);
}
