/*
 * Alternates between draining the thread's message queue and waiting for new input until the time
 * is up.
 */
#include "base/message_pump.h"

namespace base {

void PumpMessagesFor(DWORD milliseconds) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        // Unsigned subtraction stays right when the tick count wraps past zero.
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= milliseconds) return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

}  // namespace base
