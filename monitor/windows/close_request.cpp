#include "monitor/windows/close_request.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "base/handle.h"

namespace {

struct CandidateSearch {
    HWND window;
    DWORD thread;
    std::vector<HWND>* found;
};

bool IsOwnedBy(HWND candidate, HWND owner) {
    // Owner chains are short; the bound keeps a cycle (which the system should never allow) finite.
    HWND current = ::GetWindow(candidate, GW_OWNER);
    for (int depth = 0; current != nullptr && depth < 32; ++depth) {
        if (current == owner) return true;
        current = ::GetWindow(current, GW_OWNER);
    }
    return false;
}

BOOL CALLBACK CollectCandidate(HWND candidate, LPARAM parameter) {
    auto& search = *reinterpret_cast<CandidateSearch*>(parameter);
    if (candidate == search.window || !::IsWindowVisible(candidate) || !::IsWindowEnabled(candidate)) return TRUE;
    const bool sameThread = ::GetWindowThreadProcessId(candidate, nullptr) == search.thread;
    if (sameThread || IsOwnedBy(candidate, search.window)) {
        try {
            search.found->push_back(candidate);
        } catch (...) {
            return FALSE;
        }
    }
    return TRUE;
}

bool IsShown(HWND window) { return ::IsWindow(window) && ::IsWindowVisible(window); }

// What the worker and the watching thread share; it lives as long as either needs it.
struct CloseRequestState {
    HWND window = nullptr;
    DWORD answerMs = 0;
    std::atomic<bool> answered{false};
};

DWORD WINAPI SendCloseRequest(LPVOID parameter) {
    std::unique_ptr<std::shared_ptr<CloseRequestState>> holder(
        static_cast<std::shared_ptr<CloseRequestState>*>(parameter));
    CloseRequestState& state = **holder;
    DWORD_PTR result = 0;
    // Sent, not posted: its return tells that the program's close handler has finished (a handler
    // that puts up a question returns only once it is answered).
    if (::SendMessageTimeoutW(state.window, WM_CLOSE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, state.answerMs,
                              &result)) {
        state.answered.store(true);
    }
    return 0;
}

// Waits up to ms for the thread to end, handling only messages other threads send meanwhile.
bool WaitHandlingSentMessages(HANDLE thread, DWORD ms) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= ms) return thread == nullptr || ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        const DWORD count = thread ? 1 : 0;
        const DWORD result = ::MsgWaitForMultipleObjectsEx(count, thread ? &thread : nullptr, ms - elapsed,
                                                           QS_SENDMESSAGE, 0);
        if (thread && result == WAIT_OBJECT_0) return true;
        if (result == WAIT_OBJECT_0 + count) {
            MSG message;
            ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        if (result == WAIT_TIMEOUT) continue;
        return false;
    }
}

}  // namespace

std::vector<HWND> CandidateQuestionWindows(HWND window) {
    std::vector<HWND> found;
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    if (thread == 0) return found;
    CandidateSearch search{window, thread, &found};
    ::EnumWindows(CollectCandidate, reinterpret_cast<LPARAM>(&search));
    return found;
}

HWND FindQuestionWindow(HWND window, const std::vector<HWND>& before) {
    const bool disabled = !::IsWindowEnabled(window);
    for (HWND candidate : CandidateQuestionWindows(window)) {
        if (std::find(before.begin(), before.end(), candidate) == before.end()) return candidate;
        if (disabled && IsOwnedBy(candidate, window)) return candidate;
    }
    return nullptr;
}

CloseRequestResult RequestWindowClose(HWND window, const CloseRequestBounds& bounds) {
    CloseRequestResult result;
    if (!IsShown(window)) {
        result.outcome = CloseRequestOutcome::Closed;
        return result;
    }
    // A program already waiting for an answer is not asked again (it could put up a second
    // question): the one that is open is the answer.
    const std::vector<HWND> before = CandidateQuestionWindows(window);
    if (!::IsWindowEnabled(window)) {
        if (HWND question = FindQuestionWindow(window, {})) {
            result.outcome = CloseRequestOutcome::Asking;
            result.question = question;
            return result;
        }
    }

    auto state = std::make_shared<CloseRequestState>();
    state->window = window;
    state->answerMs = bounds.answerMs;
    auto* parameter = new std::shared_ptr<CloseRequestState>(state);
    base::UniqueHandle worker(::CreateThread(nullptr, 0, SendCloseRequest, parameter, 0, nullptr));
    if (!worker) {
        delete parameter;
        return result;
    }

    const DWORD start = ::GetTickCount();
    bool workerEnded = false;
    for (;;) {
        if (!IsShown(window)) {
            result.outcome = CloseRequestOutcome::Closed;
            return result;
        }
        if (HWND question = FindQuestionWindow(window, before)) {
            result.outcome = CloseRequestOutcome::Asking;
            result.question = question;
            return result;
        }
        const DWORD elapsed = ::GetTickCount() - start;
        const bool answered = state->answered.load();
        // The platform's hang test is asked only once the request is settled: while the window's
        // thread is just being woken for the request (or puts up its question) it may still count
        // as not having looked at its messages for a long while, and pass for hung.
        if ((workerEnded && !answered) || elapsed >= bounds.answerMs) {
            // Not delivered (the window hangs), or not handled within the bound.
            result.outcome = ::IsHungAppWindow(window) ? CloseRequestOutcome::Hung : CloseRequestOutcome::Refused;
            return result;
        }
        if (answered && elapsed >= bounds.closeMs) {
            result.outcome = CloseRequestOutcome::Refused;
            return result;
        }
        workerEnded = WaitHandlingSentMessages(workerEnded ? nullptr : worker.Get(), bounds.pollMs) || workerEnded;
    }
}
