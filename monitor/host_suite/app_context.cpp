#include "monitor/host_suite/app_context.h"

#include <iterator>
#include <vector>

#include "base/module_path.h"

namespace {

// A REG_EXPAND_SZ text with its environment references put in; empty when they cannot be.
std::wstring ExpandEnvironmentText(const std::wstring& text) {
    DWORD units = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    // Twice, in case the environment grows between the calls.
    for (int attempt = 0; attempt < 2 && units != 0; ++attempt) {
        std::vector<wchar_t> buffer(units + 1, L'\0');
        const DWORD written = ::ExpandEnvironmentStringsW(text.c_str(), buffer.data(), units + 1);
        if (written != 0 && written <= units + 1) return std::wstring(buffer.data());
        units = written;
    }
    return std::wstring();
}

// A REG_SZ or REG_EXPAND_SZ value as text, without the terminator and with an expandable one's
// environment references put in; false when it cannot be read or is empty.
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
    if (type == REG_EXPAND_SZ) text = ExpandEnvironmentText(text);
    return !text.empty();
}

}  // namespace

CAppContext& CAppContext::GetInstance() {
    static CAppContext context(ReadInstallPath());
    return context;
}

std::wstring CAppContext::ReadInstallPath(HKEY root, const wchar_t* subKey, const wchar_t* valueName) {
    std::wstring path;
    // A folder that depends on the current drive or folder ("Suite", "\Suite", "C:Suite", or an
    // unexpanded "%VAR%\Suite") would load "procLib.dll" from wherever the program was started.
    if (ReadRegistryText(root, subKey, valueName, path) && base::IsFullyQualifiedPath(path)) return path;
    return base::ModuleFolder();
}

CAppContext::CAppContext(const std::wstring& installPath) : installPath_(installPath), library_(installPath) {
    provider_ = library_.CreateProvider();
    if (base::IsFullyQualifiedPath(installPath_)) {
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
    if (fileInfoCache_.size() < kMaxFileInfoEntries) fileInfoCache_.emplace(path, record);
    return 0;
}

HICON CAppContext::FindSmallFileIcon(const std::wstring& path) {
    const auto found = smallFileIcons_.find(path);
    if (found == smallFileIcons_.end()) return nullptr;
    found->second.askedIn = period_;
    return found->second.icon.Get();
}

HICON CAppContext::StoreSmallFileIcon(const std::wstring& path, base::UniqueIcon icon) {
    const auto found = smallFileIcons_.find(path);
    if (found != smallFileIcons_.end()) {
        found->second.askedIn = period_;
        return found->second.icon.Get();  // the given icon goes with its holder
    }
    if (smallFileIcons_.size() >= kMaxSmallFileIcons) return nullptr;
    CachedIcon& kept = smallFileIcons_[path];
    kept.icon = std::move(icon);
    kept.askedIn = period_;
    return kept.icon.Get();
}

void CAppContext::DropUnusedFileData(const std::unordered_set<std::wstring>& livePaths) {
    for (auto it = smallFileIcons_.begin(); it != smallFileIcons_.end();) {
        const bool askedThisPeriod = it->second.askedIn == period_;
        if (!askedThisPeriod && livePaths.count(it->first) == 0) {
            it = smallFileIcons_.erase(it);  // destroys the icon
        } else {
            ++it;
        }
    }
    for (auto it = fileInfoCache_.begin(); it != fileInfoCache_.end();) {
        it = livePaths.count(it->first) == 0 ? fileInfoCache_.erase(it) : std::next(it);
    }
    ++period_;
}
