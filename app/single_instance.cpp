#include "app/single_instance.h"

#include <cwchar>
#include <cstring>

ForwardedMessage ChooseForwardedMessage(const wchar_t* commandLine, uint32_t forwardingMode) {
    const wchar_t* text = commandLine ? commandLine : L"";
    if (*text == L'\0') return {kMsgActivate, 0, forwardingMode != 1};
    if (std::wcscmp(text, L"run1") == 0) return {kMsgRun1, 0, false};
    if (std::wcscmp(text, L"run2") == 0) return {kMsgRun2, 0, false};
    if (::_wcsicmp(text, L"-cpu") == 0) return {kMsgActivate, kForwardSortByCpu, false};
    if (::_wcsicmp(text, L"-mem") == 0) return {kMsgActivate, kForwardSortByMemory, false};
    if (::_wcsicmp(text, L"-ONEKEYSPEEDUP") == 0) return {kMsgActivate, kForwardSpeedUp, false};
    return {};
}

CSingleInstanceGuard& CSingleInstanceGuard::GetInstance() {
    static CSingleInstanceGuard instance;
    return instance;
}

bool CSingleInstanceGuard::Check(const wchar_t* commandLine, const wchar_t* mutexName, const wchar_t* mappingName) {
    bool isFirst = true;
    mutex_.Reset(::CreateMutexW(nullptr, TRUE, mutexName));
    if (!mutex_) return first_;  // unguarded, but the program still runs
    if (::WaitForSingleObject(mutex_.Get(), 0) != WAIT_OBJECT_0) {
        isFirst = false;
        ::ReleaseMutex(mutex_.Get());
        mutex_.Reset();
    }

    mapping_.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(SharedInstanceRecord), mappingName));
    const DWORD mappingError = ::GetLastError();
    if (!mapping_) return first_;
    if (mappingError == ERROR_ALREADY_EXISTS) isFirst = false;

    first_ = isFirst;
    if (!first_) {
        Forward(commandLine);
        mapping_.Reset();
    }
    return first_;
}

void CSingleInstanceGuard::Forward(const wchar_t* commandLine) {
    SharedInstanceRecord record{};
    {
        base::MappedView view(::MapViewOfFile(mapping_.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!view) return;
        // The mapping is created with exactly the record's size; a foreign one that is smaller
        // would fault here, so only the size we asked for is read.
        MEMORY_BASIC_INFORMATION info{};
        if (::VirtualQuery(view.Get(), &info, sizeof(info)) == 0 || info.RegionSize < sizeof(record)) return;
        std::memcpy(&record, view.Get(), sizeof(record));
    }
    if (record.noForwarding != 0) return;

    const ForwardedMessage message = ChooseForwardedMessage(commandLine, record.forwardingMode);
    if (message.message == 0) return;
    const HWND window = WindowFromRecordField(record.mainWindow);
    // Our start came from the user, so hand the foreground right to the running copy; it raises
    // its window when it handles the message.
    DWORD owner = 0;
    if (window && ::GetWindowThreadProcessId(window, &owner) && owner) ::AllowSetForegroundWindow(owner);
    if (message.restoreFirst && ::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
    ::PostMessageW(window, message.message, message.wParam, 0);
}

bool CSingleInstanceGuard::PublishMainWindow(HWND window) {
    if (!mapping_) return false;
    base::MappedView view(::MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, sizeof(SharedInstanceRecord)));
    if (!view) return false;
    SharedInstanceRecord record{};
    record.mainWindow = RecordFieldFromWindow(window);
    std::memcpy(view.Get(), &record, sizeof(record));
    return true;
}

void CSingleInstanceGuard::Release() {
    mapping_.Reset();
    if (mutex_) {
        ::ReleaseMutex(mutex_.Get());
        mutex_.Reset();
    }
}
