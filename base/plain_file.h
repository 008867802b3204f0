// Opening files that other people may have planted links for: the name must be a plain file with one
// name, never a symbolic link, junction or other reparse point, and never a second name (hard link)
// of somebody else's file.
#pragma once

#include <windows.h>

#include <string>

#include "base/handle.h"

namespace base {

// CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT (a link is opened as itself, never followed), then
// refused unless the handle is a plain file with exactly one link. `disposition` is OPEN_EXISTING or
// CREATE_NEW (creating never goes through an existing name). On failure the handle is invalid and
// GetLastError() tells why: the error of the open (ERROR_FILE_NOT_FOUND, ERROR_FILE_EXISTS, …),
// ERROR_CANT_ACCESS_FILE for a reparse point, ERROR_TOO_MANY_LINKS for more than one name,
// ERROR_DIRECTORY for a folder.
UniqueFile OpenPlainFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition);

// Whether an open file is a plain file with exactly one link (same rules and errors as above).
bool IsPlainSingleLinkFile(HANDLE file);

}  // namespace base
