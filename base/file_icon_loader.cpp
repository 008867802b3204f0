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

// The stock application icon at `size`, as an icon of its own (the shared one is never destroyed).
LoadedFileIcon StockProgramIcon(int size) {
    HICON icon = static_cast<HICON>(::LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, size, size, 0));
    if (icon == nullptr) {
        HICON shared = ::LoadIconW(nullptr, IDI_APPLICATION);
        if (shared != nullptr) icon = static_cast<HICON>(::CopyImage(shared, IMAGE_ICON, size, size, 0));
    }
    if (icon == nullptr) return {};
    return {UniqueIcon(icon), FileIconSource::StockProgram};
}

// The file starts as a program image does: the DOS header and, where it points, the PE signature.
bool IsProgramImage(const std::wstring& path) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    IMAGE_DOS_HEADER header{};
    DWORD read = 0;
    if (!::ReadFile(file.Get(), &header, sizeof(header), &read, nullptr) || read != sizeof(header) ||
        header.e_magic != IMAGE_DOS_SIGNATURE || header.e_lfanew <= 0) {
        return false;
    }
    LARGE_INTEGER at{};
    at.QuadPart = header.e_lfanew;
    DWORD signature = 0;
    return ::SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) &&
           ::ReadFile(file.Get(), &signature, sizeof(signature), &read, nullptr) && read == sizeof(signature) &&
           signature == IMAGE_NT_SIGNATURE;
}

}  // namespace

bool IsProgramFileName(const std::wstring& path) {
    const size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || path.find_first_of(L"\\/", dot) != std::wstring::npos) return false;
    std::wstring extension = path.substr(dot + 1);
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return extension == L"exe" || extension == L"com" || extension == L"scr";
}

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
    if (count == 0 && IsProgramFileName(path) && IsProgramImage(path)) {
        if (LoadedFileIcon stock = StockProgramIcon(size); stock.icon) return stock;
    }
    return FromShell(path, size);
}

}  // namespace base
