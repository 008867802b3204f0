// Keeps one processor busy for the given number of milliseconds, for the CPU usage tests:
//   busy_loop MILLISECONDS [EVENT]
// With EVENT, the named event is set once the loop spins, so a test can wait for that instead of
// guessing how long a loaded machine takes to start a process.
// Exit code 0, or 2 for a missing or bad argument.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) return 2;
    wchar_t* end = nullptr;
    const unsigned long milliseconds = std::wcstoul(argv[1], &end, 10);
    if (end == argv[1] || *end != L'\0') return 2;
    HANDLE spinning = nullptr;
    if (argc == 3) {
        spinning = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
        if (!spinning) return 2;
    }
    const ULONGLONG until = ::GetTickCount64() + milliseconds;
    volatile unsigned long long spins = 0;
    bool announced = false;
    while (::GetTickCount64() < until) {
        for (int i = 0; i < 100000; ++i) spins = spins + 1;
        if (spinning && !announced) {
            ::SetEvent(spinning);
            announced = true;
        }
    }
    if (spinning) ::CloseHandle(spinning);
    return 0;
}
