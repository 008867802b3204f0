// Shared pieces of the container and tab tests: element trees from XML text, placing, rectangle
// comparison, and a host window that records the notifications elements send it (and may veto
// tab changes).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "uxframework/elements/notify.h"
#include "uxframework/elements/window.h"
#include "ux_test_support.h"

namespace container_test {

using ux_test::LoadXml;
using ux_test::Place;
using ux_test::Rect;
using ux_test::SameRect;

// Loads a root container as the dialog host does: the XML, then a position that fills whatever
// rectangle the root is placed in.
inline bool LoadRoot(CUxWindow& root, const char* xml) {
    const bool loaded = LoadXml(root, xml);
    root.SetAttribute("pos", "0,0,-0,-0", true);
    return loaded;
}

// A new root of type T loaded from `xml` (see LoadRoot).
template <class T>
std::unique_ptr<T> MakeTree(const char* xml) {
    auto tree = std::make_unique<T>();
    LoadRoot(*tree, xml);
    return tree;
}

inline LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// A popup window standing in for the dialog host: it keeps every tab-change and repaint request
// it receives, and refuses tab changes while `vetoTabChange` is set.
class RecordingHost {
public:
    struct TabChange {
        UINT_PTR idFrom;
        HWND from;
        int itemId;
        int newIndex;
        int oldIndex;
    };

    explicit RecordingHost(int controlId = 1000) {
        static const wchar_t* const kClass = L"QmoContainerTestHost";
        static const bool registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &RecordingHost::Proc;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kClass;
            return ::RegisterClassW(&windowClass) != 0;
        }();
        (void)registered;
        // A child of a hidden popup, so it has a control id as the real view window does.
        owner_ = ::CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        window_ = ::CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, owner_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                                    ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~RecordingHost() {
        if (owner_) ::DestroyWindow(owner_);
    }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    HWND Window() const { return window_; }
    // A native child of the host window with that control id (what a "realwnd" stands for).
    HWND AddNativeChild(int id, bool visible) {
        return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 10, 10, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                 nullptr);
    }

    void Clear() {
        tabChanges.clear();
        redraws.clear();
    }

    std::vector<TabChange> tabChanges;
    std::vector<UxNmRedraw> redraws;
    bool vetoTabChange = false;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<RecordingHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_NOTIFY && self) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == UXN_REDRAW) {
                self->redraws.push_back(*reinterpret_cast<const UxNmRedraw*>(lParam));
            } else if (header->code == UXN_TAB_CHANGING) {
                auto* record = reinterpret_cast<UxNmTabChanging*>(lParam);
                self->tabChanges.push_back(
                    {header->idFrom, header->hwndFrom, record->itemId, record->newIndex, record->oldIndex});
                if (record->veto != 0) ADD_FAILURE() << "the veto flag must arrive cleared";
                if (self->vetoTabChange) record->veto = 1;
            }
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND owner_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace container_test
