#include "base/file_icon_loader.h"

#include <shellapi.h>

namespace base {

namespace {

LoadedFileIcon FromShell(const std::wstring& path, int size) {
    SHFILEINFOW info{};
    UINT flags = SHGFI_ICON;
    if (size <= ::GetSystemMetrics(SM_CXSMICON)) flags |= SHGFI_SMALLICON;
    if (!::SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), flags) || info.hIcon == nullptr) return {};
    return {UniqueIcon(info.hIcon), FileIconSource::Shell};
}

}  // namespace

LoadedFileIcon LoadFileIcon(const std::wstring& path, int size) {
    if (path.empty() || size <= 0) return {};
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};

    HICON icon = nullptr;
    UINT id = 0;
    // 0xFFFFFFFF: the file could not be read as a module or icon file; 0: it has no icon.
    const UINT count = ::PrivateExtractIconsW(path.c_str(), 0, size, size, &icon, &id, 1, LR_DEFAULTCOLOR);
    if (count != 0 && count != 0xFFFFFFFFu && icon != nullptr) return {UniqueIcon(icon), FileIconSource::OwnIcon};
    if (icon != nullptr) ::DestroyIcon(icon);
    return FromShell(path, size);
}

}  // namespace base
