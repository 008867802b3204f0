#include "monitor/processes/privilege.h"

#include <windows.h>

#include "base/handle.h"

bool EnableDebugPrivilege() {
    base::UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Put())) {
        return false;
    }
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) return false;
    // AdjustTokenPrivileges succeeds even when the account lacks the privilege; only the last
    // error tells (ERROR_NOT_ALL_ASSIGNED), so it is cleared first and read right after.
    ::SetLastError(ERROR_SUCCESS);
    if (!::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, sizeof(privileges), nullptr, nullptr)) return false;
    return ::GetLastError() == ERROR_SUCCESS;
}
