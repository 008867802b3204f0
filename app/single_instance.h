// CSingleInstanceGuard: one running copy per logon session; a later start forwards its request and exits.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/handle.h"
#include "base/handle32.h"

// The 60-byte record in the named mapping: little-endian 32-bit fields, so 32- and 64-bit copies
// of the program read each other's record. Window handles keep only their low 32 bits here and are
// widened as the platform widens them (base::HandleFromLow32).
#pragma pack(push, 1)
struct SharedInstanceRecord {
    uint32_t mainWindow;      // the first copy's main window; 0 until published
    uint32_t forwardingMode;  // 1: post without restoring a minimised window first
    uint32_t reserved;
    uint32_t noForwarding;  // non-zero: a later start forwards nothing
    uint32_t spare;
    uint8_t reserved2[40];
};
#pragma pack(pop)
static_assert(sizeof(SharedInstanceRecord) == 60, "the shared record is 60 bytes");

inline constexpr const wchar_t* kInstanceMutexName = L"{068A7D1B-2B9D-4c23-836D-CC7CF326975F}_PERFOPT_MUTEX";
inline constexpr const wchar_t* kInstanceMappingName = L"{6E03B770-23B9-4b5b-B7D0-E2E83DBFE7CC}_PERFOPT_FILEMAP";

// Messages a later start posts to the first copy's main window (lParam 0).
inline constexpr UINT kMsgActivate = 2024;  // wParam 0, or kForwardSortByCpu/Memory, kForwardSpeedUp
inline constexpr UINT kMsgRun1 = 2025;
inline constexpr UINT kMsgRun2 = 2026;
inline constexpr WPARAM kForwardSortByCpu = 1001;
inline constexpr WPARAM kForwardSortByMemory = 1002;
inline constexpr WPARAM kForwardSpeedUp = 1003;

struct ForwardedMessage {
    UINT message = 0;  // 0: nothing is posted
    WPARAM wParam = 0;
    bool restoreFirst = false;  // restore a minimised window before posting
};

// The forwarding table: the later start's command-line text compared as a whole.
ForwardedMessage ChooseForwardedMessage(const wchar_t* commandLine, uint32_t forwardingMode);

// The full path of a process's executable image (QueryFullProcessImageNameW); empty when unknown.
std::wstring ProcessImagePath(HANDLE process);
// True when `window` belongs to a process whose image is `imagePath` (compared without regard to
// case): only such a window is taken for the running copy of this program.
bool IsWindowOfProgram(HWND window, const std::wstring& imagePath);

inline HWND WindowFromRecordField(uint32_t value) noexcept { return base::HandleFromLow32<HWND>(value); }
inline uint32_t RecordFieldFromWindow(HWND window) noexcept { return base::Low32OfHandle(window); }

class CSingleInstanceGuard {
public:
    static CSingleInstanceGuard& GetInstance();

    CSingleInstanceGuard() = default;
    ~CSingleInstanceGuard();
    CSingleInstanceGuard(const CSingleInstanceGuard&) = delete;
    CSingleInstanceGuard& operator=(const CSingleInstanceGuard&) = delete;

    // True when this copy is the first and goes on running; false when another copy runs (the
    // request has then been forwarded to it).
    //
    // Ordinary programs of the session must not be able to pass for the running copy: the mutex and
    // the mapping live in a private namespace whose boundary names the Administrators group where
    // the platform has one, else under their bare names with a descriptor that admits only SYSTEM
    // and administrators. An existing object owned by anybody else is not ours: the start then runs
    // unguarded as a first copy. A record that names a window of any other program (another
    // executable image) is ignored likewise; nothing is posted to it, it is neither restored nor
    // given the foreground, and this start goes on as the first copy.
    bool Check(const wchar_t* commandLine, const wchar_t* mutexName, const wchar_t* mappingName);
    // Writes the record with the main window and zeros elsewhere; true when written.
    bool PublishMainWindow(HWND window);
    // Closes the mapping and releases and closes the mutex, each only when held.
    void Release();

    bool IsFirst() const noexcept { return first_; }
    // Whether the objects live in the private namespace (false where the platform has none).
    bool InPrivateNamespace() const noexcept { return namespace_ != nullptr; }

private:
    // Opens or creates the private namespace; false (and no namespace) where that is not possible.
    bool OpenNamespace();
    void CloseNamespace();
    std::wstring ObjectName(const wchar_t* name) const;
    // Reads the record and forwards the request to the running copy; false when the record names no
    // window of this program (this start then goes on as the first copy).
    bool Forward(const wchar_t* commandLine);

    base::UniqueHandle mapping_;
    bool first_ = true;
    base::UniqueHandle mutex_;
    HANDLE namespace_ = nullptr;  // closed with ClosePrivateNamespace
};
