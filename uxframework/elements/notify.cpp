#include "uxframework/elements/notify.h"

#include <algorithm>
#include <vector>

namespace {

// The records this thread is sending now, innermost last.
thread_local std::vector<const void*> t_sending;

LRESULT CALLBACK DropPostedNotify(int code, WPARAM removal, LPARAM lParam) {
    if (code == HC_ACTION && lParam) {
        MSG* message = reinterpret_cast<MSG*>(lParam);
        if (message->message == WM_NOTIFY) message->message = WM_NULL;
    }
    return ::CallNextHookEx(nullptr, code, removal, lParam);
}

struct PostedNotifyHook {
    HHOOK hook = nullptr;
    PostedNotifyHook() {
        hook = ::SetWindowsHookExW(WH_GETMESSAGE, &DropPostedNotify, nullptr, ::GetCurrentThreadId());
    }
    ~PostedNotifyHook() {
        if (hook) ::UnhookWindowsHookEx(hook);
    }
};

}  // namespace

LRESULT SendUxNotify(HWND window, WPARAM id, NMHDR* header) {
    t_sending.push_back(header);
    struct Pop {
        ~Pop() { t_sending.pop_back(); }
    } pop;
    return ::SendMessageW(window, WM_NOTIFY, id, reinterpret_cast<LPARAM>(header));
}

bool IsOwnNotify(LPARAM lParam) {
    if (lParam == 0) return false;
    const DWORD sender = ::InSendMessageEx(nullptr);
    // Neither sent by another thread nor inside such a message: this thread's own call (posted ones
    // never get here, see DropPostedNotifications).
    if ((sender & (ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK)) == 0) return true;
    // Inside a message of another thread InSendMessageEx answers for that outer message, so this
    // thread's own notifications are told by their records.
    const void* record = reinterpret_cast<const void*>(lParam);
    return std::find(t_sending.begin(), t_sending.end(), record) != t_sending.end();
}

void DropPostedNotifications() { thread_local PostedNotifyHook hook; }
