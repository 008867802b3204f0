/*
 * Shows a popup menu in the skin's colours by tracking an owner-drawn copy of it. UxTrackPopupMenu
 * builds the copy, whose items carry pointers to UxMenuEntry records, and a hidden owner window
 * answers the system's measure, draw and mnemonic messages from those records. Measuring and
 * drawing both read the look from the style pool and split the text at its tab, so a change to the
 * layout of one must be matched in the other. The records must outlive the tracking, since the
 * menu holds only raw pointers to them.
 */
#include "uxframework/host/skinned_menu.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "uxframework/host/native_window.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/row_colors.h"
#include "uxframework/resources/style.h"
#include "uxframework/resources/ui_scale.h"

namespace {

constexpr const char* kMenuClass = "popupmenu";
// Lengths in pixels at 96 DPI, taken at the current DPI where they are used.
constexpr int kItemHeight = 26;
constexpr int kSeparatorHeight = 9;
constexpr int kGutter = 28;          // the check mark's column, left of the labels
constexpr int kRightPadding = 20;    // room for a submenu's arrow
constexpr int kShortcutGap = 24;     // between a label and its shortcut
constexpr int kSeparatorInset = 6;
constexpr int kMaxSubmenuDepth = 8;  // deeper submenus are left out
constexpr COLORREF kSeparatorColor = RGB(0xE5, 0xE5, 0xE5);

// The colours and font of the menus, from the style class, with the program's defaults.
struct MenuLook {
    // Borrowed from the font pool or the style; nothing here deletes it.
    HFONT font = nullptr;
    COLORREF text = RGB(0x33, 0x33, 0x33);
    COLORREF hoverText = RGB(0x33, 0x33, 0x33);
    COLORREF disabledText = RGB(0xA0, 0xA0, 0xA0);
    COLORREF background = RGB(0xFF, 0xFF, 0xFF);
    COLORREF hoverBackground = kUxRowHoverColor;
};

// Starts from the defaults and lets the style class replace only the values it sets, so a partial
// style still gives a complete look.
MenuLook ReadLook() {
    MenuLook look;
    look.hoverBackground = UxRowBackground(false, true);
    look.font = UxFontPool::GetFont(0);
    if (!UxStylePool::Has(kMenuClass)) return look;
    const UxStyle& style = UxStylePool::Get(kMenuClass);
    if (style.font) look.font = style.font;
    // The plain text colour also becomes the hover colour, so a style that sets only `text` does
    // not change colour under the mouse. A hover colour of its own must therefore be applied after
    // this line.
    if (UxStyle::IsSet(style.text)) look.text = look.hoverText = style.text;
    if (UxStyle::IsSet(style.hoverText)) look.hoverText = style.hoverText;
    if (UxStyle::IsSet(style.disabledText)) look.disabledText = style.disabledText;
    if (UxStyle::IsSet(style.background)) look.background = style.background;
    if (UxStyle::IsSet(style.hoverBackground)) look.hoverBackground = style.hoverBackground;
    return look;
}

void Fill(HDC dc, const RECT& rect, COLORREF color) {
    base::UniqueBrush brush(::CreateSolidBrush(color));
    if (brush) ::FillRect(dc, &rect, brush.Get());
}

// The label and the shortcut of an item's text ("label\tshortcut").
std::pair<std::wstring, std::wstring> SplitText(const std::wstring& text) {
    // Only the first tab splits: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the
    // shortcut is empty, which the callers take as "none".
    const size_t tab = text.find(L'\t');
    if (tab == std::wstring::npos) return {text, std::wstring()};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

// Measures without drawing; empty text gives 0 by 0. With a format of 0 a mnemonic's '&' takes no
// width, while DT_NOPREFIX measures it as a character.
SIZE TextSize(HDC dc, const std::wstring& text, UINT format) {
    RECT rect{0, 0, 0, 0};
    if (!text.empty()) {
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT | DT_SINGLELINE);
    }
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void DrawCheckMark(HDC dc, const RECT& rect, bool radio, COLORREF color) {
    // Centred in the gutter: at 96 DPI the middle is 28 / 2 = 14 pixels from the left edge, and
    // the tick runs from 9 to 19.
    const int middleX = rect.left + UxScaled(kGutter) / 2;
    const int middleY = (rect.top + rect.bottom) / 2;
    // The dot's box runs from -3 to +4 around the middle because Ellipse leaves out the right and
    // bottom edges; at 96 DPI that makes it 7 pixels wide.
    if (radio) {
        base::UniqueBrush brush(::CreateSolidBrush(color));
        base::UniquePen pen(::CreatePen(PS_SOLID, 1, color));
        base::SelectGuard selectBrush(dc, brush.Get());
        base::SelectGuard selectPen(dc, pen.Get());
        ::Ellipse(dc, middleX - UxScaled(3), middleY - UxScaled(3), middleX + UxScaled(4), middleY + UxScaled(4));
        return;
    }
    // A tick two pixels wide: down to the right, then up.
    base::UniquePen pen(::CreatePen(PS_SOLID, UxScaled(2), color));
    base::SelectGuard selectPen(dc, pen.Get());
    const POINT tick[] = {{middleX - UxScaled(5), middleY},
                          {middleX - UxScaled(2), middleY + UxScaled(3)},
                          {middleX + UxScaled(5), middleY - UxScaled(4)}};
    ::Polyline(dc, tick, 3);
}

// The items of one tracked menu: the copies' drawing data, alive while the menu shows.
using EntryStore = std::vector<std::unique_ptr<UxMenuEntry>>;

std::wstring ItemText(HMENU menu, int position) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    // The first call has no buffer and only asks for the length, which does not count the
    // terminator. For "Open" it gives 4, the buffer gets 5 characters, and the final resize cuts
    // the string back to 4.
    if (!::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) || info.cch == 0) return {};
    std::wstring text(info.cch + 1, L'\0');
    info.dwTypeData = text.data();
    info.cch = static_cast<UINT>(text.size());
    if (!::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return {};
    text.resize(std::min<size_t>(info.cch, text.size()));
    return text;
}

// An owner-drawn copy of a popup menu with the same items, ids, states and submenus.
HMENU CopyAsOwnerDrawn(HMENU source, EntryStore& store, int depth) {
    HMENU copy = ::CreatePopupMenu();
    if (copy == nullptr) return nullptr;
    // A failed count is -1, so the loop does not run and the copy stays empty.
    const int count = ::GetMenuItemCount(source);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
        if (!::GetMenuItemInfoW(source, static_cast<UINT>(i), TRUE, &info)) continue;
        // The tracked menu is depth 0, so submenus down to depth 8 are copied and an item that
        // would open a ninth level is dropped whole. This also bounds the recursion.
        if (info.hSubMenu != nullptr && depth >= kMaxSubmenuDepth) continue;
        auto entry = std::make_unique<UxMenuEntry>();
        entry->separator = (info.fType & MFT_SEPARATOR) != 0;
        entry->radio = (info.fType & MFT_RADIOCHECK) != 0;
        entry->checked = (info.fState & MFS_CHECKED) != 0;
        entry->hasSubmenu = info.hSubMenu != nullptr;
        if (!entry->separator) entry->text = ItemText(source, i);

        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
        // Only the flags that affect behaviour or columns are carried over; the separator flag
        // must stay, or the line could be chosen like a command.
        item.fType = MFT_OWNERDRAW | (info.fType & (MFT_SEPARATOR | MFT_RADIOCHECK | MFT_MENUBREAK | MFT_MENUBARBREAK));
        // The check mark is drawn by the item itself: the system's would be drawn over it.
        item.fState = info.fState & ~static_cast<UINT>(MFS_CHECKED);
        item.wID = info.wID;
        // The menu keeps this raw pointer. The entry is a heap object of its own, so its address
        // holds when the store's vector grows.
        item.dwItemData = reinterpret_cast<ULONG_PTR>(entry.get());
        if (info.hSubMenu != nullptr) {
            item.fMask |= MIIM_SUBMENU;
            // The submenu's entries go into the same store, so one object keeps the whole tree's
            // data alive.
            item.hSubMenu = CopyAsOwnerDrawn(info.hSubMenu, store, depth + 1);
            if (item.hSubMenu == nullptr) continue;
        }
        // Appended at the copy's own count, not at `i`: after a skipped item the two positions
        // differ. If source item 1 is dropped, item 2 lands at position 1.
        if (!::InsertMenuItemW(copy, static_cast<UINT>(::GetMenuItemCount(copy)), TRUE, &item)) {
            // A submenu belongs to its parent only once inserted, so here it must be destroyed by
            // hand.
            if (item.hSubMenu != nullptr) ::DestroyMenu(item.hSubMenu);
            continue;
        }
        store.push_back(std::move(entry));
    }
    return copy;
}

// The character a label's mnemonic stands for ("&x"), 0 when it has none.
wchar_t Mnemonic(const std::wstring& label) {
    // The bound `i + 1` makes a trailing '&' count for nothing and keeps empty labels out of the
    // loop. "A && B&c" skips the pair and yields 'c'.
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != L'&') continue;
        if (label[i + 1] != L'&') return label[i + 1];
        ++i;  // "&&" is a literal ampersand
    }
    return 0;
}

wchar_t UpperCase(wchar_t c) {
    // CharUpperW takes a single character instead of a string when the pointer's high bits are
    // zero, and returns the result the same way; nothing is dereferenced.
    return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(::CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
}

// The hidden window that owns the tracked copy: it measures and draws the items and answers
// mnemonic keys.
class MenuOwnerWindow : public CUxNativeWindow {
public:
    bool Create(HWND owner) {
        // Registered once for the process, on first use. A failure is remembered as an empty name,
        // and every later Create then returns false.
        static const std::wstring className = RegisterUxClass(L"UxMenuOwner", 0);
        if (className.empty()) return false;
        // WS_VISIBLE is left out on purpose of staying hidden: the window only receives messages.
        return CreateNative(className.c_str(), owner, nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0) != nullptr;
    }

    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        switch (message) {
            case WM_MEASUREITEM: {
                auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
                if (measure == nullptr || measure->CtlType != ODT_MENU || measure->itemData == 0) return false;
                // The measure record brings no DC, so the text is measured on the screen's.
                base::WindowDc screen(nullptr);
                const SIZE size =
                    UxMeasureMenuEntry(screen.Get(), *reinterpret_cast<const UxMenuEntry*>(measure->itemData));
                measure->itemWidth = static_cast<UINT>(size.cx);
                measure->itemHeight = static_cast<UINT>(size.cy);
                result = TRUE;
                return true;
            }
            case WM_DRAWITEM: {
                auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                if (draw == nullptr || draw->CtlType != ODT_MENU || draw->itemData == 0) return false;
                UxDrawMenuEntry(draw->hDC, draw->rcItem, *reinterpret_cast<const UxMenuEntry*>(draw->itemData),
                                (draw->itemState & ODS_SELECTED) != 0,
                                (draw->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0,
                                (draw->itemState & ODS_NOACCEL) != 0);
                result = TRUE;
                return true;
            }
            case WM_MENUCHAR:
                // The handle in lParam is the menu that is open at that moment, which may be a
                // submenu of the copy.
                result = OnMenuChar(LOWORD(wParam), reinterpret_cast<HMENU>(lParam));
                return true;
            default:
                return CUxNativeWindow::ProcessMessage(message, wParam, lParam, result);
        }
    }

private:
    // An owner-drawn menu gets no mnemonics from the system: the item whose "&x" matches runs.
    static LRESULT OnMenuChar(wchar_t typed, HMENU menu) {
        const int count = menu ? ::GetMenuItemCount(menu) : 0;
        for (int i = 0; i < count; ++i) {
            MENUITEMINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_DATA | MIIM_STATE;
            if (!::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) || info.dwItemData == 0) continue;
            // Greyed items are passed over, so a later enabled item with the same mnemonic can
            // still match; among enabled items the first one wins.
            if (info.fState & MFS_DISABLED) continue;
            const auto* entry = reinterpret_cast<const UxMenuEntry*>(info.dwItemData);
            const wchar_t mnemonic = Mnemonic(SplitText(entry->text).first);
            if (mnemonic != 0 && UpperCase(mnemonic) == UpperCase(typed)) {
                // The low word is the item's position, not its command id. An item with a submenu
                // is selected, since it has no command to run.
                return MAKELRESULT(i, entry->hasSubmenu ? MNC_SELECT : MNC_EXECUTE);
            }
        }
        return MAKELRESULT(0, MNC_IGNORE);
    }
};

}  // namespace

SIZE UxMeasureMenuEntry(HDC dc, const UxMenuEntry& entry) {
    // A separator asks only for the gutter's width and leaves the menu's width to the other items.
    if (entry.separator) return SIZE{UxScaled(kGutter), UxScaled(kSeparatorHeight)};
    const MenuLook look = ReadLook();
    base::SelectGuard font(dc, look.font);
    const auto [label, shortcut] = SplitText(entry.text);
    const SIZE labelSize = TextSize(dc, label, 0);
    const SIZE shortcutSize = TextSize(dc, shortcut, DT_NOPREFIX);
    // At 96 DPI a label of 60 pixels needs 28 + 60 + 20 = 108; a shortcut of 40 adds 24 + 40,
    // making 172.
    int width = UxScaled(kGutter) + labelSize.cx + UxScaled(kRightPadding);
    if (!shortcut.empty()) width += UxScaled(kShortcutGap) + shortcutSize.cx;
    // The height grows with a large font: text 16 high stays at the minimum of 26, text 20 high
    // gives 28.
    return SIZE{width, std::max<LONG>(UxScaled(kItemHeight), std::max(labelSize.cy, shortcutSize.cy) + UxScaled(8))};
}

void UxDrawMenuEntry(HDC dc, const RECT& rect, const UxMenuEntry& entry, bool selected, bool disabled,
                     bool hidePrefix) {
    if (dc == nullptr) return;
    const MenuLook look = ReadLook();
    // Restores the font, colours and background mode changed below on every way out, as the system
    // lends this DC.
    base::SavedDc saved(dc);
    if (entry.separator) {
        Fill(dc, rect, look.background);
        // A separator 9 pixels high starting at 0 gets its line at y = 4.
        const int y = (rect.top + rect.bottom) / 2;
        const int inset = UxScaled(kSeparatorInset);
        Fill(dc, RECT{rect.left + inset, y, rect.right - inset, y + UxScaled(1)}, kSeparatorColor);
        return;
    }
    Fill(dc, rect, selected ? look.hoverBackground : look.background);
    // Disabled wins over selected for the text, though a disabled item under the mouse still gets
    // the hover background.
    const COLORREF color = disabled ? look.disabledText : (selected ? look.hoverText : look.text);
    if (entry.checked) DrawCheckMark(dc, rect, entry.radio, color);

    ::SelectObject(dc, look.font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color);
    const auto [label, shortcut] = SplitText(entry.text);
    RECT labelRect{rect.left + UxScaled(kGutter), rect.top, rect.right - UxScaled(kRightPadding), rect.bottom};
    ::DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &labelRect,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | (hidePrefix ? DT_HIDEPREFIX : 0));
    if (!shortcut.empty()) {
        // The shortcut shares the label's rectangle and is aligned to its right; the gap added in
        // UxMeasureMenuEntry keeps the two apart.
        RECT shortcutRect = labelRect;
        ::DrawTextW(dc, shortcut.c_str(), static_cast<int>(shortcut.size()), &shortcutRect,
                    DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
}

UINT UxTrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) {
    if (menu == nullptr || !::IsMenu(menu)) return 0;
    // Declared before the copy and the helper so that it is destroyed after them: the menu's items
    // point into it.
    EntryStore store;
    base::UniqueMenu copy(CopyAsOwnerDrawn(menu, store, 0));
    MenuOwnerWindow helper;
    if (!copy || !helper.Create(owner)) {
        // Without the copy or its owner window the menu still works, in the system's look.
        return static_cast<UINT>(::TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr));
    }
    // The hidden helper measures and draws the items at the DPI of the window the menu is for.
    UxRememberWindowDpi(helper.GetHwnd(), owner != nullptr ? UxDpiForWindow(owner) : UxDpiForNewWindow(nullptr, POINT{x, y}));
    const MenuLook look = ReadLook();
    base::UniqueBrush background(::CreateSolidBrush(look.background));
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
    // The menu only refers to this brush, so it has to live until tracking ends.
    info.hbrBack = background.Get();
    ::SetMenuInfo(copy.Get(), &info);

    // The helper is the one notified; the caller's owner gets the command as from a plain menu.
    const UINT trackFlags = (flags | TPM_RETURNCMD) & ~static_cast<UINT>(TPM_NONOTIFY);
    const UINT command =
        static_cast<UINT>(::TrackPopupMenu(copy.Get(), trackFlags, x, y, 0, helper.GetHwnd(), nullptr));
    // The caller asked for the id itself, so nothing is posted to the owner.
    if (flags & TPM_RETURNCMD) return command;
    // Posted rather than sent, so the owner handles the command from its message queue, not inside
    // this call. The zero high word marks it as coming from a menu.
    if (command != 0 && owner != nullptr) ::PostMessageW(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return command != 0 ? 1u : 0u;
}
