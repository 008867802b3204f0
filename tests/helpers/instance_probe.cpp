// Plays a copy of the program for the single-instance tests:
//   instance_probe MUTEX MAPPING READY_EVENT QUIT_EVENT [COMMAND_LINE]
// runs the single-instance check with the given object names and command-line text (empty when
// not given), signals READY_EVENT and, when it is the first copy, stays alive until QUIT_EVENT is
// set (30 s at most). A later copy forwards the text as the program does. Exit code 0 for the first
// copy, 1 for a later one, 2 for bad arguments.
#include <windows.h>

#include "app/single_instance.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 5 && argc != 6) return 2;
    CSingleInstanceGuard guard;
    const bool first = guard.Check(argc == 6 ? argv[5] : L"", argv[1], argv[2]);
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE quit = ::OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    if (ready) ::SetEvent(ready);
    if (first && quit) ::WaitForSingleObject(quit, 30000);
    if (!first) guard.Release();
    if (ready) ::CloseHandle(ready);
    if (quit) ::CloseHandle(quit);
    return first ? 0 : 1;
}
