// CUxContainerWnd: the base of elements that hold children. It adds finding a child by id and
// repositioning; this base holds no children itself (it finds nothing and moves nothing).
#pragma once

#include "uxframework/ux_window.h"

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
};
