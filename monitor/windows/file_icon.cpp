/*
 * Serves icons from the context's cache, loading from the file only on a miss and then handing
 * ownership to the context.
 */
#include "monitor/windows/file_icon.h"

#include <shlwapi.h>

#include "base/file_icon_loader.h"
#include "base/handle.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/windows/window_record.h"

HICON GetFileSmallIcon(const std::wstring& path) { return GetFileSmallIcon(path, CAppContext::GetInstance()); }

HICON GetFileSmallIcon(const std::wstring& path, CAppContext& context) {
    // Asked before the file check, so a cached icon is still returned after its file has gone.
    if (HICON cached = context.FindSmallFileIcon(path)) return cached;
    if (path.empty() || !::PathFileExistsW(path.c_str())) return nullptr;
    base::LoadedFileIcon loaded = base::LoadFileIcon(path, ::GetSystemMetrics(SM_CXSMICON));
    if (!loaded.icon) return nullptr;
    return context.StoreSmallFileIcon(path, std::move(loaded.icon));
}

HICON GetRowIcon(const CWindowRecord& record) { return GetRowIcon(record, CAppContext::GetInstance()); }

HICON GetRowIcon(const CWindowRecord& record, CAppContext& context) {
    // A Normal or Unused row without an icon of its own falls through to its program's.
    if (record.state != WindowState::Frozen && record.icon != nullptr) return record.icon;
    return GetFileSmallIcon(record.ownerPath, context);
}
