#include "monitor/windows/file_icon.h"

#include <shellapi.h>
#include <shlwapi.h>

#include "base/handle.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/windows/window_record.h"

HICON GetFileSmallIcon(const std::wstring& path) { return GetFileSmallIcon(path, CAppContext::GetInstance()); }

HICON GetFileSmallIcon(const std::wstring& path, CAppContext& context) {
    if (HICON cached = context.FindSmallFileIcon(path)) return cached;
    if (path.empty() || !::PathFileExistsW(path.c_str())) return nullptr;
    SHFILEINFOW info = {};
    if (!::SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME | SHGFI_ICON | SHGFI_SMALLICON)) {
        return nullptr;
    }
    if (info.hIcon == nullptr) return nullptr;
    return context.StoreSmallFileIcon(path, base::UniqueIcon(info.hIcon));
}

HICON GetRowIcon(const CWindowRecord& record) { return GetRowIcon(record, CAppContext::GetInstance()); }

HICON GetRowIcon(const CWindowRecord& record, CAppContext& context) {
    if (record.state != WindowState::Frozen && record.icon != nullptr) return record.icon;
    return GetFileSmallIcon(record.ownerPath, context);
}
