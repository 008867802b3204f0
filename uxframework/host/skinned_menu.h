// Popup menus drawn in the skin's style: UxTrackPopupMenu tracks a menu like TrackPopupMenu, with
// its items owner-drawn in the style class "popupmenu" (font, text, background, hover and disabled
// colours; the hover defaults to the list rows' hover colour), check marks, separators and greyed
// items, through an owner window of its own. The caller's menu is not changed.
#pragma once

#include <windows.h>

#include <string>

// What one item shows.
struct UxMenuEntry {
    std::wstring text;  // "label" or "label\tshortcut"; '&' marks a mnemonic as in a plain menu
    bool separator = false;
    bool checked = false;
    bool radio = false;  // a checked radio item shows a dot instead of a tick
    bool hasSubmenu = false;
};

// The item's size in the menu (its text measured in the menu font on dc).
SIZE UxMeasureMenuEntry(HDC dc, const UxMenuEntry& entry);
// Paints the item over rect: its background (the hover colour when selected), the check mark, the
// label and the shortcut, or the separator line. The DC's state is left as it was.
void UxDrawMenuEntry(HDC dc, const RECT& rect, const UxMenuEntry& entry, bool selected, bool disabled,
                     bool hidePrefix);

// Tracks `menu` (a popup) at the screen point (x, y) with TrackPopupMenu's flags. The items are
// drawn in the skin's style; `owner` gets what a plain menu's owner gets: without TPM_RETURNCMD the
// chosen command as a posted WM_COMMAND and a non-zero answer when one was chosen; with it, the
// command (0 when none). The menu is shown on the caller's thread and closes on EndMenu as well.
UINT UxTrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);
