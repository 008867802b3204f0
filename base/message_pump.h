// Running this thread's messages for a while, for tools and tests that drive windows of their own
// thread from outside a message loop.
#pragma once

#include <windows.h>

namespace base {

// Dispatches this thread's messages as they arrive until `milliseconds` have passed (at least one
// pass over what is already waiting, even for 0).
void PumpMessagesFor(DWORD milliseconds);

}  // namespace base
