// Paths of the running executable: its full name and its folder, for the files kept beside it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace base {

// Full path of a module (the executable when null), limited to MAX_PATH characters like the
// original path buffers. Empty when it cannot be had whole: a path at or over MAX_PATH characters
// would come back cut, and a cut or relative path would name somebody else's files.
std::wstring ModuleFileName(HMODULE module = nullptr);

// The module's folder without a trailing backslash ("C:\Program Files\App"); empty when the
// module's path is unknown (see ModuleFileName).
std::wstring ModuleFolder(HMODULE module = nullptr);

// folder + "\" + name, with exactly one backslash between them. An empty folder is an unknown one,
// and a file in an unknown folder has no path: the result is empty, never the bare name (which the
// file functions would look for in the current folder). Callers take an empty path as "no file".
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// True for a path that names one place whatever the current drive and folder are: a drive letter
// with a colon and a separator ("C:\x"), or a path that starts with two separators (a share or a
// "\\?\" path). "C:x", "\x" and "x" depend on the current drive or folder and are false.
bool IsFullyQualifiedPath(std::wstring_view path) noexcept;

}  // namespace base
