// Loading libraries of the operating system from the system folder only, never from the current
// folder or the program's folder, where somebody else's file of the same name could sit.
#pragma once

#include <windows.h>

namespace base {

// Loads a library of the system folder by its bare file name ("uxtheme.dll"). Null when it is not
// there. The caller keeps the module for as long as it uses it; a library loaded for the whole run
// is loaded once and never freed.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

// Restricts the process's own library search to the system folder and the folders added by the
// program (run once, early in start-up). False when the platform cannot do so.
bool RestrictLibrarySearchToSystemFolder();

}  // namespace base
