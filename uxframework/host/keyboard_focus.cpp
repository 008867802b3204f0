// The keyboard focus among a dialog's elements.
#include "uxframework/host/keyboard_focus.h"

#include <algorithm>
#include <utility>

#include "uxframework/elements/window.h"
#include "uxframework/host/dialog_view.h"

// Keeps one element of a dialog marked as holding the keyboard, by id, within a fixed order of
// ids. Move turns a step into an index through the wrapping arithmetic, passes over elements that
// cannot take the focus, and hands the chosen id to FocusOn, which shifts the mark. Elements are
// looked up afresh by id each time, so no pointer outlives a rebuilt tree.
int UxWrapFocusIndex(int current, int count, int step) {
    if (count <= 0) return -1;
    if (current < 0 || current >= count) return step < 0 ? count - 1 : 0;
    // C++ gives step % count the sign of step, so count is added before the last remainder: index
    // 0, step -1, count 3 gives 2.
    const int moved = (current + step % count + count) % count;
    return moved;
}

int UxFocusStepForKey(WPARAM key, bool shiftHeld) {
    switch (key) {
        case VK_TAB:
            return shiftHeld ? -1 : 1;
        case VK_RIGHT:
        case VK_DOWN:
            return 1;
        case VK_LEFT:
        case VK_UP:
            return -1;
        default:
            return 0;
    }
}

void UxKeyboardFocus::SetOrder(CUxDialogView& view, std::vector<int> ids) {
    Clear(view);
    order_ = std::move(ids);
}

bool UxKeyboardFocus::CanFocus(CUxDialogView& view, int id) {
    const CUxWindow* element = view.FindElement(id);
    return element && element->IsVisible(true) && !element->IsDisabled(true);
}

void UxKeyboardFocus::Mark(CUxDialogView& view, int id, bool focused) {
    CUxWindow* element = id != 0 ? view.FindElement(id) : nullptr;
    if (!element) return;
    element->ModifyState(focused ? UX_STATE_FOCUSED : 0, focused ? 0 : UX_STATE_FOCUSED);
    view.InvalidateElement(element, true);
}

// Only membership of the order is checked here; Move tests visibility and enabling before it
// calls.
bool UxKeyboardFocus::FocusOn(CUxDialogView& view, int id) {
    if (std::find(order_.begin(), order_.end(), id) == order_.end()) return false;
    if (id == focused_) {
        // The element may have been rebuilt since: mark it again.
        Mark(view, id, true);
        return true;
    }
    Mark(view, focused_, false);
    focused_ = id;
    Mark(view, focused_, true);
    return true;
}

bool UxKeyboardFocus::Move(CUxDialogView& view, int step) {
    const int count = static_cast<int>(order_.size());
    const auto at = std::find(order_.begin(), order_.end(), focused_);
    int index = at == order_.end() ? -1 : static_cast<int>(at - order_.begin());
    // With single steps the current place is tried last, so a lone usable element keeps the focus
    // and Move returns true.
    for (int tried = 0; tried < count; ++tried) {
        index = UxWrapFocusIndex(index, count, step == 0 ? 1 : step);
        if (CanFocus(view, order_[static_cast<size_t>(index)])) return FocusOn(view, order_[static_cast<size_t>(index)]);
    }
    return false;
}

void UxKeyboardFocus::Clear(CUxDialogView& view) {
    Mark(view, focused_, false);
    focused_ = 0;
}
