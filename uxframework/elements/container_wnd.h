// CUxContainerWnd: the base of elements that hold children. It adds finding a child by id,
// repositioning, and showing the native windows of "realwnd" descendants; this base holds no
// children itself (it finds nothing, moves nothing and shows nothing).
#pragma once

#include "uxframework/elements/window.h"

class CUxContainerWnd : public CUxWindow {
public:
    bool IsContainer() const override { return true; }

    // The first element with that id below the container, or null.
    virtual CUxWindow* FindChildById(int id) {
        (void)id;
        return nullptr;
    }
    // Positions every child.
    virtual void RepositionChildren() {}
    // Positions one child (also when its `pos` changes at run time).
    virtual void RepositionChild(CUxWindow* child) { (void)child; }

    // Shows (when `show` is set and the container and its ancestors are visible) or hides the native
    // windows of the "realwnd" elements below the container. Panels walk their children, tab
    // controls their pages (only the selected page may show its windows).
    virtual void ShowRealWindows(bool show) { (void)show; }
};
