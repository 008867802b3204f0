// Plays the host suite publishing its two shared tables, in a process of its own:
//   host_table_producer MODE PROCESS_TABLE USAGE_TABLE READY_EVENT QUIT_EVENT [HOLD_MS]
// MODE "fill": publishes the standard contents (test_host::WriteStandard*), signals READY_EVENT.
// MODE "hold": creates both tables empty and holds them as a writer, signals READY_EVENT, waits
//              HOLD_MS, writes the standard contents and only then lets go.
// MODE "stuck": holds both tables as a writer until QUIT_EVENT, like a writer that hangs.
// Then it keeps the tables until QUIT_EVENT is set (30 s at most). Exit code 0, 2 for bad
// arguments, 3 when a table cannot be created.
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/module_path.h"
#include "host_table_writer.h"  // beside this file

int wmain(int argc, wchar_t** argv) {
    if (argc < 6) return 2;
    const std::wstring mode = argv[1];
    if (mode != L"fill" && mode != L"hold" && mode != L"stuck") return 2;
    const DWORD holdMs = argc > 6 ? static_cast<DWORD>(std::wcstoul(argv[6], nullptr, 10)) : 0;

    test_host::SharedTable processes;
    test_host::SharedTable usage;
    if (!processes.Create(argv[2], test_host::ProcessMappingSize(test_host::kStandardCapacity)) ||
        !usage.Create(argv[3], test_host::UsageMappingSize(test_host::kStandardCapacity))) {
        return 3;
    }
    processes.WriteProcessHeader(0, test_host::kStandardCapacity);
    usage.WriteUsageHeader(0, test_host::kStandardCapacity);

    base::UniqueHandle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]));
    base::UniqueHandle quit(::OpenEventW(SYNCHRONIZE, FALSE, argv[5]));
    const auto publish = [&] {
        test_host::WriteStandardProcessItems(processes, ::GetCurrentProcessId(), base::ModuleFileName());
        test_host::WriteStandardUsageEntries(usage);
    };

    if (mode == L"fill") {
        publish();
        if (ready) ::SetEvent(ready.Get());
    } else {
        processes.AcquireExclusive();
        usage.AcquireExclusive();
        if (ready) ::SetEvent(ready.Get());
        if (mode == L"hold") {
            ::Sleep(holdMs);
            publish();
            usage.ReleaseExclusive();
            processes.ReleaseExclusive();
        }
    }
    if (quit) ::WaitForSingleObject(quit.Get(), 30000);
    return 0;
}
