#include "app/debug_log.h"

#include <shlwapi.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include "base/handle.h"
#include "base/module_path.h"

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
    base::UniqueFile file;
    if (::PathFileExistsW(logPath_.c_str())) {
        file.Reset(::CreateFileW(logPath_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
    } else {
        file.Reset(::CreateFileW(logPath_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
        if (!WriteAll(file.Get(), kByteOrderMark, sizeof(kByteOrderMark))) return;
    }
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
