/*
 * Gives each test a folder of its own under the user's temporary path and deletes it with its
 * contents when the object goes. The static helpers write and read whole files, and two free
 * functions locate the test program's folder and the program under test.
 */
#include "common/temp_folder.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "base/handle.h"
#include "base/module_path.h"
#include "base/strings.h"

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, base);
    // GetTempPathW ends its result with a backslash, so none is added. The counter separates
    // folders within one process, the process id and tick count those of different runs.
    path_ = base::FormatW(L"%sqmo-test-%lu-%d-%lu", base, ::GetCurrentProcessId(), counter++, ::GetTickCount());
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    // SHFileOperation wants a double-NUL-terminated list.
    std::wstring from = path_;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // No prompts or error boxes, which would hold up an unattended run.
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    ::SHFileOperationW(&op);
}

// Sets the file's length without writing any data. Failure is only returned, not reported as
// WriteBytes does.
bool TempFolder::WriteSparse(const std::wstring& path, long long size) {
    base::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER end{};
    end.QuadPart = size;
    return file && ::SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.Get());
}

bool TempFolder::WriteBytes(const std::wstring& path, const std::string& bytes) {
    base::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    // WriteFile counts in a DWORD, so longer texts are refused instead of being cut.
    const bool wrote = file && bytes.size() <= MAXDWORD &&
                       ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    // Fetched before CloseHandle, which could replace the error code.
    const DWORD error = ::GetLastError();
    // Release gives up ownership, so the handle is closed once and the result of closing can be
    // checked.
    const bool closed = file && ::CloseHandle(file.Release());
    if (wrote && closed) return true;
    ADD_FAILURE() << "could not write " << base::WideToUtf8(path) << " (" << bytes.size() << " bytes, error " << error
                  << ")";
    return false;
}

std::string TempFolder::ReadBytes(const std::wstring& path) {
    std::string result;
    // Sharing for writing lets this read a file that another process still holds open. A file that
    // can't be opened gives the same empty text as an empty one.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return result;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) result.append(buffer, read);
    ::CloseHandle(file);
    return result;
}

std::wstring TestProgramFolder() { return base::ModuleFolder(); }

std::wstring ProgramUnderTest() {
    const std::wstring relative = TestProgramFolder() + L"\\..\\bin\\QuillonMemOpt.exe";
    wchar_t full[MAX_PATH] = {};
    const DWORD length = ::GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    // For a path that doesn't fit, GetFullPathNameW returns the size needed and not a length, so
    // the unresolved path is used instead.
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : relative;
}
