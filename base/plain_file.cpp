/*
 * Opens a file by name and then judges the open handle, so the attributes and link count that are
 * checked belong to the very object the caller goes on to use.
 */
#include "base/plain_file.h"

namespace base {

bool IsPlainSingleLinkFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) return false;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return false;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::SetLastError(ERROR_DIRECTORY);
        return false;
    }
    if (information.nNumberOfLinks != 1) {
        ::SetLastError(ERROR_TOO_MANY_LINKS);
        return false;
    }
    return true;
}

UniqueFile OpenPlainFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    // Other dispositions, such as CREATE_ALWAYS, could empty an existing file before the check on
    // the handle refuses it.
    if (path.empty() || (disposition != OPEN_EXISTING && disposition != CREATE_NEW)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return UniqueFile();
    }
    UniqueFile file(::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return file;
    if (!IsPlainSingleLinkFile(file.Get())) {
        // Closing the handle may change the thread's last error, so the reason is saved first and
        // restored afterwards.
        const DWORD why = ::GetLastError();
        file.Reset();
        ::SetLastError(why);
    }
    return file;
}

}  // namespace base
