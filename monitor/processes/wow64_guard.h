// CWow64Guard: turns the file-system redirection of a 32-bit process on a 64-bit system off and on
// again around the file-system calls of one process action, so that paths in the system folder name
// the real files. Redirection is a setting of the calling thread: keep it off only around the calls
// that need it, never across a message loop (everything the loop runs would see it off too).
#pragma once

#include <windows.h>

#include "base/handle.h"

class CWow64Guard {
public:
    CWow64Guard() = default;
    // Turns the redirection back on if it was left off.
    ~CWow64Guard();
    CWow64Guard(const CWow64Guard&) = delete;
    CWow64Guard& operator=(const CWow64Guard&) = delete;

    using DisableFunction = BOOL(WINAPI*)(PVOID*);
    using RevertFunction = BOOL(WINAPI*)(PVOID);
    using IsWow64Function = BOOL(WINAPI*)(HANDLE, PBOOL);

    // Looks the three functions up in "Kernel32.dll" of the system folder; true only when all of
    // them exist.
    bool Init();
    // The same with the functions given (tests hand in stand-ins); true when all three are given.
    bool Init(DisableFunction disable, RevertFunction revert, IsWow64Function isWow64);
    // Whether this process runs under Wow64; false when the function is missing.
    bool IsWow64() const;
    // Turns the redirection off: true when it is off now. Calls nest: each successful Disable is
    // paired with one Revert, and only the outermost pair switches.
    bool Disable();
    // Ends one Disable: true when the redirection is on again, or stays off for an outer Disable
    // (also true when it was never turned off).
    bool Revert();

    bool IsDisabled() const noexcept { return depth_ > 0; }

private:
    base::UniqueModule kernel_;
    DisableFunction disable_ = nullptr;
    RevertFunction revert_ = nullptr;
    IsWow64Function isWow64_ = nullptr;
    PVOID savedValue_ = nullptr;
    int depth_ = 0;  // how many Disable calls are open
};

// Keeps the redirection off for the file-system calls of one action when the program runs under
// Wow64; does nothing otherwise. Scopes nest; one whose Disable failed reverts nothing.
class CWow64RedirectionScope {
public:
    CWow64RedirectionScope(CWow64Guard& guard, bool underWow64) : guard_(underWow64 ? &guard : nullptr) {
        if (guard_ && !guard_->Disable()) guard_ = nullptr;
    }
    ~CWow64RedirectionScope() {
        if (guard_) guard_->Revert();
    }
    CWow64RedirectionScope(const CWow64RedirectionScope&) = delete;
    CWow64RedirectionScope& operator=(const CWow64RedirectionScope&) = delete;

private:
    CWow64Guard* guard_;
};
