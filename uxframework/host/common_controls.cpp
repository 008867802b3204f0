#include "uxframework/host/common_controls.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>

bool UxEnsureCommonControls() {
    static const bool ready = [] {
        // By name, not by path: the manifest's side-by-side version answers to the name. The
        // program limits the library search to the system folder from its start.
        HMODULE module = ::LoadLibraryW(L"comctl32.dll");
        if (!module) return false;
        using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
        const auto init = reinterpret_cast<InitFn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, "InitCommonControlsEx")));
        if (!init) return false;
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES};
        return init(&classes) != FALSE;
        // The library stays loaded for the life of the process.
    }();
    return ready;
}

namespace {

DWORD WINAPI PrepareThread(void*) {
    UxEnsureCommonControls();
    return 0;
}

}  // namespace

void UxPrepareCommonControls() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return;
    const HANDLE thread = ::CreateThread(nullptr, 0, PrepareThread, nullptr, 0, nullptr);
    // Not waited for: a tooltip made meanwhile waits for the same one-time initialisation.
    if (thread) ::CloseHandle(thread);
}
