// Paths of the running executable: its full name and its folder, for the files kept beside it.
#pragma once

#include <windows.h>

#include <string>

namespace base {

// Full path of a module (the executable when null), limited to MAX_PATH characters like the
// original path buffers; empty on failure.
std::wstring ModuleFileName(HMODULE module = nullptr);

// The module's folder without a trailing backslash ("C:\Program Files\App").
std::wstring ModuleFolder(HMODULE module = nullptr);

// folder + "\" + name, with exactly one backslash between them.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

}  // namespace base
