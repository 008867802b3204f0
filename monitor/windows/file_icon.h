// Small shell icons of executables (cached for the whole run) and the icon a window row shows.
#pragma once

#include <windows.h>

#include <string>

class CAppContext;
class CWindowRecord;

// The shell's small icon of an existing file, cached by exact path in the application context.
// 0 when the file is missing or has no icon, or when the cache is full (the caller shows the default
// icon); failures are not cached, so a file that appears later gets its icon. The icon belongs to
// the cache: draw it in the paint that asked for it and ask again at the next paint (a cached
// look-up); CAppContext::DropUnusedFileData destroys icons that nobody asked for since its previous
// call and that no running process has.
HICON GetFileSmallIcon(const std::wstring& path);
HICON GetFileSmallIcon(const std::wstring& path, CAppContext& context);

// The icon of a window row: a frozen window shows its program's icon (asking a frozen window is
// pointless); another window its own icon, else its program's. 0 when there is none.
HICON GetRowIcon(const CWindowRecord& record);
HICON GetRowIcon(const CWindowRecord& record, CAppContext& context);
