#include "app/debug_log.h"

#include <shlwapi.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include "base/handle.h"
#include "base/module_path.h"
#include "base/plain_file.h"

namespace {

constexpr int kLockAttempts = 1001;  // the first try and 1000 more, a millisecond apart
constexpr size_t kMessageChars = 520;
constexpr size_t kTimeChars = 100;

bool WriteAll(HANDLE file, const void* data, size_t bytes) {
    DWORD written = 0;
    return ::WriteFile(file, data, static_cast<DWORD>(bytes), &written, nullptr) && written == bytes;
}

}  // namespace

CDebugLog& CDebugLog::GetInstance() {
    static CDebugLog instance(base::ModuleFolder());
    return instance;
}

CDebugLog::CDebugLog(const std::wstring& folder) {
    ::InitializeCriticalSection(&lock_);
    logPath_ = base::JoinPath(folder, L"netmon.log");
    const std::wstring marker = base::JoinPath(folder, L"debug.log");
    enabled_ = !marker.empty() && !logPath_.empty() && ::PathFileExistsW(marker.c_str()) != FALSE;
}

CDebugLog::~CDebugLog() { ::DeleteCriticalSection(&lock_); }

void CDebugLog::Write(const wchar_t* format, ...) {
    if (!format) return;
    int attempt = 1;
    while (!::TryEnterCriticalSection(&lock_)) {
        if (attempt++ >= kLockAttempts) return;  // the line is lost
        ::Sleep(1);
    }
    if (enabled_) {
        wchar_t message[kMessageChars];
        va_list args;
        va_start(args, format);
        // At most 519 characters; the run time leaves a cut message unterminated.
        ::_vsnwprintf(message, kMessageChars - 1, format, args);
        va_end(args);
        message[kMessageChars - 1] = L'\0';
        WriteLine(message);
    }
    ::LeaveCriticalSection(&lock_);
}

void CDebugLog::WriteLine(const wchar_t* message) {
    // The folder may be writable by others (a portable copy): the log is opened as a plain file of
    // its own, never through a link they planted, and a new one is created only where no name is
    // (so nothing can slip in between looking and creating).
    base::UniqueFile file;
    for (int attempt = 0; attempt < 2 && !file; ++attempt) {
        file = base::OpenPlainFile(logPath_, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
        if (file) break;
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) return;
        file = base::OpenPlainFile(logPath_, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
        if (file) {
            static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
            if (!WriteAll(file.Get(), kByteOrderMark, sizeof(kByteOrderMark))) return;
        } else if (::GetLastError() != ERROR_FILE_EXISTS) {
            return;
        }
        // Otherwise another writer made it meanwhile: the next round opens it.
    }
    if (!file) return;
    ::SetFilePointer(file.Get(), 0, nullptr, FILE_END);

    wchar_t stamp[kTimeChars] = {};
    const __time64_t now = ::_time64(nullptr);
    struct tm local = {};
    if (::_localtime64_s(&local, &now) == 0) ::wcsftime(stamp, kTimeChars, L"%Y-%m-%d %H:%M:%S", &local);

    // Write errors are ignored: the line is simply incomplete.
    WriteAll(file.Get(), stamp, ::wcslen(stamp) * sizeof(wchar_t));
    WriteAll(file.Get(), L"\t", sizeof(wchar_t));
    WriteAll(file.Get(), message, ::wcslen(message) * sizeof(wchar_t));
    WriteAll(file.Get(), L"\r\n", 2 * sizeof(wchar_t));
}
