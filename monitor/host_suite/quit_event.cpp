/*
 * Makes or opens a named event and passes its handle on only if an event that already existed has
 * an acceptable owner.
 */
#include "monitor/host_suite/quit_event.h"

#include <windows.h>

#include "app/debug_log.h"
#include "base/object_security.h"

base::UniqueHandle CreateHostQuitEvent(const std::wstring& name, CDebugLog& log) {
    // CreateEventW also succeeds on an existing name and then ignores the descriptor passed in, so
    // the last error has to tell the cases apart.
    base::UniqueHandle event(base::CreateRestricted(
        [&](SECURITY_ATTRIBUTES* attributes) { return ::CreateEventW(attributes, FALSE, FALSE, name.c_str()); }));
    if (!event) {
        // Typically one somebody else made that does not let us in.
        log.Write(L"Quit event %s refused.ErrorCode:%d", name.c_str(), static_cast<int>(::GetLastError()));
    } else if (::GetLastError() == ERROR_ALREADY_EXISTS && !base::IsOwnedBySystemOrAdministrators(event.Get())) {
        log.Write(L"Quit event %s refused: not owned by SYSTEM or administrators", name.c_str());
        event.Reset();
    }
    return event;
}
