// Takes the program's object names first, as any ordinary program of the session could:
//   object_squatter event NAME SDDL READY_EVENT QUIT_EVENT
//   object_squatter instance MUTEX MAPPING SDDL READY_EVENT QUIT_EVENT
// SDDL is the descriptor its objects get ("-": default security; "null": a null DACL, anybody may do
// anything). "event" creates the named event.
// "instance" owns the mutex, creates the mapping with a single-instance record that names a
// minimised window of its own, and counts the forwarded messages (2024-2026) that window receives.
// Signals READY_EVENT once everything exists, then waits (handling messages) until QUIT_EVENT is set.
// Exit code: the number of forwarded messages received (0 for "event"); 200 when QUIT_EVENT was not
// set within 60 s; 201 for bad arguments; 202 when an object could not be made or was already there.
#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <string>

#include "app/single_instance.h"
#include "base/handle.h"
#include "helper_window.h"

namespace {

int g_forwarded = 0;

LRESULT CALLBACK SquatterWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= kMsgActivate && message <= kMsgRun2) {
        ++g_forwarded;
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

struct Attributes {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_DESCRIPTOR nullDacl{};
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    bool valid = true;
    explicit Attributes(const wchar_t* sddl) {
        if (std::wcscmp(sddl, L"-") == 0) return;
        if (std::wcscmp(sddl, L"null") == 0) {
            // Built by hand: some platforms read "D:NO_ACCESS_CONTROL" as an empty DACL.
            valid = ::InitializeSecurityDescriptor(&nullDacl, SECURITY_DESCRIPTOR_REVISION) &&
                    ::SetSecurityDescriptorDacl(&nullDacl, TRUE, nullptr, FALSE);
            attributes.lpSecurityDescriptor = &nullDacl;
            return;
        }
        valid = ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr);
        attributes.lpSecurityDescriptor = descriptor;
    }
    ~Attributes() {
        if (descriptor) ::LocalFree(descriptor);
    }
    SECURITY_ATTRIBUTES* Get() { return attributes.lpSecurityDescriptor ? &attributes : nullptr; }
};

bool Created(const base::UniqueHandle& handle) { return handle && ::GetLastError() != ERROR_ALREADY_EXISTS; }

int WaitForQuit(const wchar_t* readyName, const wchar_t* quitName) {
    base::UniqueHandle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName));
    base::UniqueHandle quit(::OpenEventW(SYNCHRONIZE, FALSE, quitName));
    if (!ready || !quit) return 201;
    ::SetEvent(ready.Get());
    const ULONGLONG end = ::GetTickCount64() + 60000;
    HANDLE waitFor = quit.Get();
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) return 200;
        if (::MsgWaitForMultipleObjects(1, &waitFor, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT) ==
            WAIT_OBJECT_0) {
            break;
        }
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    return g_forwarded;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 6 && std::wcscmp(argv[1], L"event") == 0) {
        Attributes security(argv[3]);
        if (!security.valid) return 201;
        base::UniqueHandle event(::CreateEventW(security.Get(), FALSE, FALSE, argv[2]));
        if (!Created(event)) return 202;
        return WaitForQuit(argv[4], argv[5]);
    }
    if (argc == 7 && std::wcscmp(argv[1], L"instance") == 0) {
        Attributes security(argv[4]);
        if (!security.valid) return 201;
        base::UniqueHandle mutex(::CreateMutexW(security.Get(), TRUE, argv[2]));
        if (!Created(mutex)) return 202;
        base::UniqueHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, security.Get(), PAGE_READWRITE, 0,
                                                        sizeof(SharedInstanceRecord), argv[3]));
        if (!Created(mapping)) return 202;
        if (!helper_window::RegisterWindowClass(L"QmoObjectSquatter", SquatterWindowProc)) return 202;
        HWND window = ::CreateWindowExW(0, L"QmoObjectSquatter", L"squatter", WS_OVERLAPPEDWINDOW, 40, 40, 300, 200,
                                        nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (!window) return 202;
        ::ShowWindow(window, SW_SHOWMINNOACTIVE);
        {
            base::MappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(SharedInstanceRecord)));
            if (!view) return 202;
            SharedInstanceRecord record{};
            record.mainWindow = RecordFieldFromWindow(window);
            std::memcpy(view.Get(), &record, sizeof(record));
        }
        const int result = WaitForQuit(argv[5], argv[6]);
        ::DestroyWindow(window);
        return result;
    }
    return 201;
}
