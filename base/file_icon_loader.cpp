#include "base/file_icon_loader.h"

#include <shellapi.h>

namespace base {

namespace {

LoadedFileIcon FromShell(const std::wstring& path, int size) {
    SHFILEINFOW info{};
    UINT flags = SHGFI_ICON;
    if (size <= ::GetSystemMetrics(SM_CXSMICON)) flags |= SHGFI_SMALLICON;
    if (!::SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), flags) || info.hIcon == nullptr) return {};
    UniqueIcon icon(info.hIcon);
    // The shell answers at its small or large metric; another size (a display scale's) is made
    // from that icon, so every route gives the size asked for.
    ICONINFO parts{};
    if (::GetIconInfo(icon.Get(), &parts)) {
        BITMAP bitmap{};
        ::GetObjectW(parts.hbmColor ? parts.hbmColor : parts.hbmMask, sizeof(bitmap), &bitmap);
        if (parts.hbmColor) ::DeleteObject(parts.hbmColor);
        if (parts.hbmMask) ::DeleteObject(parts.hbmMask);
        if (bitmap.bmWidth != size) {
            if (HICON sized = static_cast<HICON>(::CopyImage(icon.Get(), IMAGE_ICON, size, size, 0))) icon.Reset(sized);
        }
    }
    return {std::move(icon), FileIconSource::Shell};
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
