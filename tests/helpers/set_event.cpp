// Sets a named event from another process, as the host suite does to make the program quit:
//   set_event NAME
// Exit code 0 when the event was set, 2 for bad arguments, 3 when no such event exists.
#include <windows.h>

#include "base/handle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 || argv[1][0] == L'\0') return 2;
    base::UniqueHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]));
    if (!event) return 3;
    return ::SetEvent(event.Get()) ? 0 : 3;
}
