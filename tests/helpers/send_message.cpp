// Sends or posts one message to a window from another process, as any program of the session can:
//   send_message WINDOW MESSAGE WPARAM LPARAM [post]
// Numbers are decimal or "0x" hexadecimal. A sent message waits for its answer (60 s at most).
// Exit code 0 when it was sent (answered) or posted, 1 when not, 2 for bad arguments.
#include <windows.h>

#include <cwchar>

namespace {

bool ParseNumber(const wchar_t* text, unsigned long long& value) {
    wchar_t* end = nullptr;
    value = std::wcstoull(text, &end, 0);
    return end != text && *end == L'\0';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5 && argc != 6) return 2;
    unsigned long long window = 0, message = 0, wParam = 0, lParam = 0;
    if (!ParseNumber(argv[1], window) || !ParseNumber(argv[2], message) || !ParseNumber(argv[3], wParam) ||
        !ParseNumber(argv[4], lParam)) {
        return 2;
    }
    const bool post = argc == 6 && std::wcscmp(argv[5], L"post") == 0;
    HWND target = reinterpret_cast<HWND>(static_cast<UINT_PTR>(window));
    if (post) {
        return ::PostMessageW(target, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                              static_cast<LPARAM>(lParam))
                   ? 0
                   : 1;
    }
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutW(target, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                                 static_cast<LPARAM>(lParam), SMTO_NORMAL, 60000, &answer)
               ? 0
               : 1;
}
