// The list box's keyboard rules: navigation targets and typing to find a row.
#include "uxframework/listbox/listbox_keys.h"

#include <algorithm>
#include <cstdint>

// Decides where the list box's keyboard focus goes, either by a navigation key or by typing the
// start of a row's text. Navigation works on row rectangles that are already laid out. Typing runs
// in two steps: ListTypeAhead::Add turns a character and its time into a Search, and
// ListFindRowByPrefix walks the rows with it. Only ListTypeAhead holds state, namely the typed
// text and the time of its last character.
bool IsListNavigationKey(int key) {
    switch (key) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            return true;
        default:
            return false;
    }
}

int ListNavigationTarget(int key, int current, const RECT* rects, std::size_t count, int clientHeight) {
    if (count == 0 || !rects) return -1;
    const int last = static_cast<int>(std::min<std::size_t>(count, 0x7FFFFFFF) - 1);
    if (!IsListNavigationKey(key)) return current;
    // A stale index past the end counts as no current row, which also keeps the rects[current]
    // reads below in bounds.
    if (current < 0 || current > last) return key == VK_END ? last : 0;
    switch (key) {
        case VK_UP:
            return std::max(0, current - 1);
        case VK_DOWN:
            return std::min(last, current + 1);
        case VK_HOME:
            return 0;
        case VK_END:
            return last;
        case VK_NEXT: {
            if (current == last) return last;
            const std::int64_t limit = static_cast<std::int64_t>(rects[current].top) + std::max(0, clientHeight);
            int target = current + 1;
            // With rows 20 high, a client height of 100 and row 2 current (top 40), the limit is
            // 140, so row 6 (bottom 140) is the target.
            for (int i = current + 1; i <= last && rects[i].bottom <= limit; ++i) target = i;
            return target;
        }
        default: {  // VK_PRIOR
            if (current == 0) return 0;
            const std::int64_t limit = static_cast<std::int64_t>(rects[current].bottom) - std::max(0, clientHeight);
            int target = current - 1;
            for (int i = current - 1; i >= 0 && rects[i].top >= limit; --i) target = i;
            return target;
        }
    }
}

bool ListTypeAhead::Continues(unsigned long long nowMs) const {
    return !typed_.empty() && nowMs >= lastMs_ && nowMs - lastMs_ <= kResetMs;
}

ListTypeAhead::Search ListTypeAhead::Add(wchar_t character, unsigned long long nowMs) {
    // Has to run before lastMs_ is overwritten, since Continues measures the pause from the
    // previous character. A gap of exactly 1000 ms still continues; a clock that went backwards
    // starts afresh.
    if (!Continues(nowMs)) typed_.clear();
    lastMs_ = nowMs;
    typed_.push_back(character);
    Search search;
    // One letter typed again and again steps through the rows that start with it.
    const std::wstring_view first(typed_.data(), 1);
    const bool sameLetter = std::all_of(typed_.begin(), typed_.end(), [&](const wchar_t& c) {
        return ListTextStartsWith(std::wstring_view(&c, 1), first);
    });
    if (sameLetter) {
        search.prefix.assign(1, typed_[0]);
        search.afterCurrent = true;
    } else {
        search.prefix = typed_;
        search.afterCurrent = false;
    }
    return search;
}

bool ListTextStartsWith(std::wstring_view text, std::wstring_view prefix) {
    if (prefix.empty() || text.size() < prefix.size() || prefix.size() > 0x7FFFFFFF) return false;
    const int length = static_cast<int>(prefix.size());
    return ::CompareStringOrdinal(text.data(), length, prefix.data(), length, TRUE) == CSTR_EQUAL;
}

int ListFindRowByPrefix(int count, int current, const ListTypeAhead::Search& search,
                        const std::function<std::wstring(int row)>& rowText) {
    if (count <= 0 || search.prefix.empty() || !rowText) return -1;
    // May equal count when the last row is current; the modulo below then wraps to row 0. With
    // afterCurrent, the current row is tried last.
    const std::int64_t start = current < 0 || current >= count ? 0 : current + (search.afterCurrent ? 1 : 0);
    for (int step = 0; step < count; ++step) {
        const int row = static_cast<int>((start + step) % count);
        if (ListTextStartsWith(rowText(row), search.prefix)) return row;
    }
    return -1;
}
