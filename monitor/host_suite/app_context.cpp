#include "monitor/host_suite/app_context.h"

#include <vector>

#include "base/module_path.h"

namespace {

// A REG_SZ value as text, without the terminator; false when it cannot be read or is empty.
bool ReadRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* valueName, std::wstring& text) {
    base::UniqueRegKey key;
    if (::RegOpenKeyExW(root, subKey, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key.Get(), valueName, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return false;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes < sizeof(wchar_t)) return false;
    // One unit more than asked for: registry strings need not be terminated.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = bytes;
    if (::RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    if (size > bytes) return false;
    const size_t units = size / sizeof(wchar_t);
    size_t length = 0;
    while (length < units && buffer[length] != L'\0') ++length;
    text.assign(buffer.data(), length);
    return !text.empty();
}

}  // namespace

CAppContext& CAppContext::GetInstance() {
    static CAppContext context(ReadInstallPath());
    return context;
}

std::wstring CAppContext::ReadInstallPath(HKEY root, const wchar_t* subKey, const wchar_t* valueName) {
    std::wstring path;
    if (ReadRegistryText(root, subKey, valueName, path)) return path;
    return base::ModuleFolder();
}

CAppContext::CAppContext(const std::wstring& installPath) : installPath_(installPath), library_(installPath) {
    provider_ = library_.CreateProvider();
    if (!installPath_.empty()) {
        const std::wstring iconPath = base::JoinPath(installPath_, host_suite::kDefaultIconFile);
        defaultIcon_.Reset(
            static_cast<HICON>(::LoadImageW(nullptr, iconPath.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)));
    }
}

int CAppContext::GetFileInfo(const std::wstring& path, FileInfoRecord& record) {
    if (provider_ == nullptr) return -1;
    const auto cached = fileInfoCache_.find(path);
    if (cached != fileInfoCache_.end()) {
        record = cached->second;
        return 0;
    }
    HostFileInfoRecord* info = nullptr;
    provider_->Query(path.c_str(), &info);
    if (info == nullptr) return -1;
    record = CopyFileInfoRecord(*info);
    provider_->Release(info);
    fileInfoCache_.emplace(path, record);
    return 0;
}

HICON CAppContext::FindSmallFileIcon(const std::wstring& path) const {
    const auto found = smallFileIcons_.find(path);
    return found == smallFileIcons_.end() ? nullptr : found->second.Get();
}

HICON CAppContext::StoreSmallFileIcon(const std::wstring& path, base::UniqueIcon icon) {
    const auto result = smallFileIcons_.emplace(path, std::move(icon));
    return result.first->second.Get();
}
