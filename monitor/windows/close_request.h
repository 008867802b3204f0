// Asking a window of another program to close, and telling what became of the request: it closed,
// its program is asking its user something first (a question box of its own), it hangs, or it is
// still there with nothing asking.
#pragma once

#include <windows.h>

#include <vector>

enum class CloseRequestOutcome {
    Closed,   // the window is gone or hidden
    Asking,   // the program shows a window of its own that waits for the user's answer
    Hung,     // the window's thread does not handle its messages
    Refused,  // still there after the wait, with nothing asking
};

struct CloseRequestResult {
    CloseRequestOutcome outcome = CloseRequestOutcome::Refused;
    HWND question = nullptr;  // the asking window (Asking only)
};

// How long the request is watched. A window whose close handler has returned gets `closeMs` to
// go; one whose handler is still running (a question being put up) is watched up to `answerMs`.
struct CloseRequestBounds {
    DWORD closeMs = 1000;
    DWORD answerMs = 10000;
    DWORD pollMs = 100;
};

// The visible, enabled top-level windows through which `window`'s program may be asking: those
// owned by it (directly or through another owned window) and those of its thread. `window` itself
// is not among them.
std::vector<HWND> CandidateQuestionWindows(HWND window);

// The window through which the program is asking its user something: a candidate that is new
// since `before` was taken, or, while `window` itself is disabled (a modal question is open), a
// candidate it owns. Null when there is none.
HWND FindQuestionWindow(HWND window, const std::vector<HWND>& before);

// Sends WM_CLOSE to the window from a worker thread (which never waits beyond answerMs and ends by
// itself) and watches the window on this thread, handling only messages other threads send to it
// meanwhile. A window that is already asking is not sent anything.
CloseRequestResult RequestWindowClose(HWND window, const CloseRequestBounds& bounds = CloseRequestBounds());
