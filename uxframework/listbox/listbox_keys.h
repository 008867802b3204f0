// The list box's keyboard rules as pure functions: which row a navigation key moves the focus to,
// and typing to find a row (the typed text, when it starts over, and the prefix search).
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Whether the key moves the focused row (Up, Down, PageUp, PageDown, Home, End).
bool IsListNavigationKey(int key);

// The row a navigation key moves the focus to, from `current` (-1: none), with the rows' rectangles
// as laid out and the client height: Up and Down one row; Home and End the first and the last;
// PageDown the last row that ends within one client height below the current row's top (PageUp the
// first that starts within one client height above its bottom), at least one row on. Without a
// current row every key but End goes to the first row. -1 when there are no rows; `current` for a
// key that does not navigate.
int ListNavigationTarget(int key, int current, const RECT* rects, std::size_t count, int clientHeight);

// The text typed to find a row. Characters typed within kResetMs of the previous one add to it;
// a longer pause starts a new text.
class ListTypeAhead {
public:
    static constexpr unsigned long long kResetMs = 1000;

    // What to look for after a character: the prefix, and whether the search starts after the
    // focused row (a new text, or one letter typed again and again in either case, which steps
    // through the rows that start with it) or at it (a longer text that may still fit the focused
    // row).
    struct Search {
        std::wstring prefix;
        bool afterCurrent = true;
    };

    // Adds a typed character at time `nowMs` (milliseconds of a steady clock).
    Search Add(wchar_t character, unsigned long long nowMs);
    // Whether a character typed at `nowMs` would add to a text (rather than start one).
    bool Continues(unsigned long long nowMs) const;
    // Forgets the text (the focus moved by other means).
    void Reset() { typed_.clear(); }
    const std::wstring& Typed() const { return typed_; }

private:
    std::wstring typed_;
    unsigned long long lastMs_ = 0;
};

// Whether `text` starts with `prefix`, ignoring case; an empty prefix never matches.
bool ListTextStartsWith(std::wstring_view text, std::wstring_view prefix);

// The first row, going down from `current` (after it when `afterCurrent`, else at it) and round
// from the top, whose text starts with the prefix; -1 when none does. `rowText` gives a row's text.
int ListFindRowByPrefix(int count, int current, const ListTypeAhead::Search& search,
                        const std::function<std::wstring(int row)>& rowText);
