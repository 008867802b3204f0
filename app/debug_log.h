// CDebugLog: the support log "netmon.log", written only when a "debug.log" marker lies beside the executable.
#pragma once

#include <windows.h>

#include <string>

class CDebugLog {
public:
    static CDebugLog& GetInstance();

    // A log for the given folder (with or without a trailing backslash): enabled when
    // folder\debug.log exists now, writing folder\netmon.log. An empty folder (the executable's
    // could not be told) never enables the log: no file is looked for or written anywhere.
    explicit CDebugLog(const std::wstring& folder);
    ~CDebugLog();
    CDebugLog(const CDebugLog&) = delete;
    CDebugLog& operator=(const CDebugLog&) = delete;

    // printf-style (wide; "%s" takes a wide string). One timestamped line; failures drop the line.
    void Write(const wchar_t* format, ...);

    bool Enabled() const noexcept { return enabled_; }
    const std::wstring& LogPath() const noexcept { return logPath_; }

private:
    friend class DebugLogTestAccess;  // tests hold the lock to see a writer give up

    void WriteLine(const wchar_t* message);

    bool enabled_ = false;
    std::wstring logPath_;
    CRITICAL_SECTION lock_;
};
