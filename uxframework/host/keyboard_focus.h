// UxKeyboardFocus: which of a dialog's elements the keyboard is on (a button of a message box, the
// OK of a dialog), moved by Tab and the arrow keys. The focused element carries UX_STATE_FOCUSED,
// and its style's focus skin draws the mark. The order arithmetic is a pure function.
#pragma once

#include <windows.h>

#include <vector>

class CUxDialogView;

// The index `step` places away from `current` among `count` places, wrapping at both ends; with
// `current` outside them, the first place (step forwards) or the last (backwards). -1 when
// `count` is 0.
int UxWrapFocusIndex(int current, int count, int step);

// What a navigation key does to the focus: +1 (Tab, Right, Down), -1 (Shift+Tab, Left, Up), 0 for
// any other key.
int UxFocusStepForKey(WPARAM key, bool shiftHeld);

class UxKeyboardFocus {
public:
    // The elements that take the focus, by id, in Tab order; the focus is dropped.
    void SetOrder(CUxDialogView& view, std::vector<int> ids);
    const std::vector<int>& Order() const { return order_; }

    // The focused element's id, 0 when none.
    int Focused() const { return focused_; }
    // Moves the focus to element `id` (one of the order); false, and no change, for another id.
    bool FocusOn(CUxDialogView& view, int id);
    // Moves the focus `step` places on, over elements that are shown and enabled; false when none is.
    bool Move(CUxDialogView& view, int step);
    // Takes the mark off (the order stays).
    void Clear(CUxDialogView& view);

private:
    // Whether element `id` can hold the focus now.
    static bool CanFocus(CUxDialogView& view, int id);
    void Mark(CUxDialogView& view, int id, bool focused);

    std::vector<int> order_;
    int focused_ = 0;
};
