// The skinned popup menu: its items drawn in the skin's style (hover as the list rows, greyed
// items, check marks, separators, shortcuts), and a real menu tracked with keys, which answers as
// TrackPopupMenu does (the command returned, or posted to the owner) and leaves the caller's menu
// as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handle.h"
#include "ux/control_test_helpers.h"
#include "ux/dialog_test_support.h"
#include "uxframework/host/skinned_menu.h"
#include "uxframework/resources/row_colors.h"

namespace {

using namespace control_test;

// Checks the skinned menu first as single drawn items, then as a real popup menu. The drawing
// tests paint one entry into a memory canvas and count pixels by column. The tracking tests need a
// timer, because the tracking call does not return while the menu is open: steps prepared
// beforehand inspect the menu window, post keys to it and finally close it. The results come back
// through the fixture's fields, the call's return value and the messages queued for the owner.
constexpr int kWidth = 220;
constexpr int kHeight = 26;

// A tab in the text separates the label from the shortcut, as in "Close\tDel".
UxMenuEntry Entry(const wchar_t* text, bool checked = false, bool radio = false) {
    UxMenuEntry entry;
    entry.text = text;
    entry.checked = checked;
    entry.radio = radio;
    return entry;
}

// A COLORREF holds red in its lowest byte, while the canvas pixels hold blue there, so 0x332211
// becomes 0x112233.
unsigned Pixel(COLORREF color) { return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color); }

class SkinnedMenu : public ::testing::Test {
protected:
    void SetUp() override { dialog_test::LoadRealTables(); }

    base::MemoryCanvas Draw(const UxMenuEntry& entry, bool selected, bool disabled) {
        // The canvas is made black before the entry is drawn, so any part the drawing leaves out
        // shows up as a wrong background.
        base::MemoryCanvas canvas = WhiteCanvas(kWidth, kHeight);
        ::FillRect(canvas.Dc(), &all_, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        UxDrawMenuEntry(canvas.Dc(), all_, entry, selected, disabled, false);
        return canvas;
    }

    const RECT all_{0, 0, kWidth, kHeight};
};

TEST_F(SkinnedMenu, ItemsAreDrawnInTheSkinsStyle) {
    const unsigned white = 0xFFFFFFu;
    const unsigned hover = Pixel(UxRowBackground(false, true));
    // If the hover colour were white, the cases could not tell a selected item from a plain one.
    ASSERT_NE(white, hover);
    const auto notBackground = [](unsigned background) {
        // The top byte of a pixel is not part of the colour and is masked off before comparing.
        return [background](unsigned p) { return (p & 0xFFFFFFu) != background; };
    };
    // The columns are the first 28 pixels for the mark, then the label, then the shortcut from x
    // 150. The strip from 120 to 150 is not checked.
    const RECT gutter{0, 0, 28, kHeight};
    const RECT label{28, 0, 120, kHeight};
    const RECT right{150, 0, kWidth, kHeight};

    struct Case {
        const char* name;
        UxMenuEntry entry;
        bool selected;
        bool disabled;
        unsigned background;  // the corner pixel
        bool darkText;        // dark text in the label column
        bool mark;            // something drawn in the check mark's column
        bool shortcut;        // something drawn at the right
    };
    const Case cases[] = {
        {"plain", Entry(L"Open Directory"), false, false, white, true, false, false},
        {"under the mouse", Entry(L"Open Directory"), true, false, hover, true, false, false},
        {"greyed", Entry(L"Close Program"), false, true, white, false, false, false},
        {"greyed under the keyboard", Entry(L"Close Program"), true, true, hover, false, false, false},
        {"checked", Entry(L"Hide", true), false, false, white, true, true, false},
        {"radio", Entry(L"Hide", true, true), false, false, white, true, true, false},
        {"shortcut", Entry(L"Close\tDel"), false, false, white, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const base::MemoryCanvas canvas = Draw(c.entry, c.selected, c.disabled);
        EXPECT_EQ(c.background, PixelAt(canvas, 1, 1) & 0xFFFFFFu) << "the whole item is painted";
        EXPECT_EQ(c.background, PixelAt(canvas, kWidth - 2, kHeight - 2) & 0xFFFFFFu);
        const int ink = Count(canvas, label, notBackground(c.background));
        EXPECT_GT(ink, 0) << "the label is drawn";
        // Ink means anything unlike the background, so a greyed label passes the check above and
        // still has no dark pixel.
        EXPECT_EQ(c.darkText, Count(canvas, label, Dark) > 0) << "greyed items have no dark text";
        EXPECT_EQ(c.mark, Count(canvas, gutter, notBackground(c.background)) > 0);
        EXPECT_EQ(c.shortcut, Count(canvas, right, notBackground(c.background)) > 0);
        if (c.entry.checked && !c.entry.radio) SaveCanvasForReview(canvas, L"menu_item_checked");
    }

    // A separator: a quiet line across the middle, nothing else.
    UxMenuEntry separator;
    separator.separator = true;
    base::WindowDc screen(nullptr);
    const SIZE separatorSize = UxMeasureMenuEntry(screen.Get(), separator);
    EXPECT_LT(separatorSize.cy, 12);
    // The canvas takes the measured height, so the line is looked for in the middle of the
    // separator's real size.
    base::MemoryCanvas line = WhiteCanvas(kWidth, separatorSize.cy);
    const RECT lineRect{0, 0, kWidth, separatorSize.cy};
    // Selected and disabled are both set on purpose: the background must stay white, as a
    // separator takes neither look.
    UxDrawMenuEntry(line.Dc(), lineRect, separator, true, true, false);
    EXPECT_EQ(white, PixelAt(line, 20, 0) & 0xFFFFFFu);
    EXPECT_EQ(0xE5E5E5u, PixelAt(line, 20, separatorSize.cy / 2) & 0xFFFFFFu);
    EXPECT_EQ(0, Count(line, lineRect, Dark));
}

TEST_F(SkinnedMenu, ItemsAreMeasuredFromTheirText) {
    base::WindowDc screen(nullptr);
    const SIZE shortText = UxMeasureMenuEntry(screen.Get(), Entry(L"Open"));
    const SIZE longText = UxMeasureMenuEntry(screen.Get(), Entry(L"Open Directory of the Program"));
    const SIZE withShortcut = UxMeasureMenuEntry(screen.Get(), Entry(L"Open\tCtrl+O"));
    EXPECT_EQ(26, shortText.cy);
    EXPECT_GT(longText.cx, shortText.cx + 50);
    // The shortcut has to widen the item by more than a gap of 24, or the two texts would run into
    // each other.
    EXPECT_GT(withShortcut.cx, shortText.cx + 24);
    EXPECT_GT(shortText.cx, 28 + 20) << "room for the check mark and the submenu arrow";
}

// A real menu, tracked from the keyboard while it shows.
class TrackedMenu : public SkinnedMenu {
protected:
    void SetUp() override {
        SkinnedMenu::SetUp();
        // The menu needs an owner window to track with and to receive the chosen command. The
        // items added below have positions 0 to 4, the separator at 2.
        owner_.Reset(::CreateWindowExW(0, L"STATIC", L"menu owner", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100,
                                       nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(owner_);
        menu_.Reset(::CreatePopupMenu());
        ::AppendMenuW(menu_.Get(), MF_STRING, 101, L"&Open Window");
        ::AppendMenuW(menu_.Get(), MF_STRING, 102, L"&Close Window");
        ::AppendMenuW(menu_.Get(), MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(menu_.Get(), MF_STRING | MF_GRAYED, 103, L"Close &Program");
        ::AppendMenuW(menu_.Get(), MF_STRING | MF_CHECKED, 104, L"&Hide");
    }

    // The menu window while the menu shows, and what it shows.
    static HWND MenuWindow() { return ::FindWindowW(L"#32768", nullptr); }

    // Posts keys to the shown menu, one per step, after checking what it shows.
    std::vector<std::function<void()>> Keys(std::vector<WPARAM> keys) {
        // The first step inspects the menu, then comes one step per key, and two closing steps end
        // the list. With three keys that makes six steps.
        std::vector<std::function<void()>> steps;
        steps.push_back([this] {
            HWND window = MenuWindow();
            shown_ = window != nullptr && ::IsWindowVisible(window);
            // Leaving here keeps ownerDrawn_ at -1, which tells a menu that never showed from one
            // without owner-drawn items.
            if (!shown_) return;
            HMENU shownMenu = reinterpret_cast<HMENU>(::SendMessageW(window, 0x01E1 /* MN_GETHMENU */, 0, 0));
            ownerDrawn_ = 0;
            for (int i = 0; shownMenu && i < ::GetMenuItemCount(shownMenu); ++i) {
                MENUITEMINFOW info{};
                info.cbSize = sizeof(info);
                info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE;
                ::GetMenuItemInfoW(shownMenu, static_cast<UINT>(i), TRUE, &info);
                if (info.fType & MFT_OWNERDRAW) ++ownerDrawn_;
                // The separator has id 0 and is recorded too, so the list gives the full order of
                // the shown menu.
                shownIds_.push_back(info.wID);
                if (info.wID == 103) greyedShown_ = (info.fState & MFS_GRAYED) != 0;
            }
        });
        for (WPARAM key : keys) {
            steps.push_back([key] {
                // The window is looked up again for each key, because an earlier key may already
                // have closed the menu.
                if (HWND window = MenuWindow()) {
                    ::PostMessageW(window, WM_KEYDOWN, key, 1);
                    ::PostMessageW(window, WM_KEYUP, key, 0xC0000001);
                }
            });
        }
        // Whatever happened, the menu does not stay open.
        steps.push_back([] { ::EndMenu(); });
        steps.push_back([] { ::EndMenu(); });
        return steps;
    }

    base::UniqueWindow owner_;
    base::UniqueMenu menu_;
    bool shown_ = false;
    int ownerDrawn_ = -1;
    bool greyedShown_ = false;
    std::vector<UINT> shownIds_;
};

TEST_F(TrackedMenu, KeysChooseAnItemWhoseCommandIsReturned) {
    // The steps must exist before the tracking call, which blocks until the menu closes.
    dialog_test::TimedSteps steps(150, Keys({VK_DOWN, VK_DOWN, VK_RETURN}));
    const UINT command = UxTrackPopupMenu(menu_.Get(), TPM_RIGHTBUTTON | TPM_RETURNCMD, 150, 150, owner_.Get());
    EXPECT_TRUE(shown_);
    EXPECT_EQ(5, ownerDrawn_) << "every item is drawn by the skin";
    EXPECT_EQ((std::vector<UINT>{101, 102, 0, 103, 104}), shownIds_);
    EXPECT_TRUE(greyedShown_);
    // The first Down selects 101 and the second 102, which Return then chooses.
    EXPECT_EQ(102u, command);

    // The caller's menu is as it was.
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    // Looked up by position: index 4 is the checked item, after 101, 102, the separator and 103.
    // Its type and state are read from the caller's own menu, not from the shown one.
    ASSERT_TRUE(::GetMenuItemInfoW(menu_.Get(), 4, TRUE, &info));
    EXPECT_EQ(0u, info.fType & MFT_OWNERDRAW);
    EXPECT_NE(0u, info.fState & MFS_CHECKED);
}

TEST_F(TrackedMenu, WithoutReturnCmdTheOwnerGetsTheCommandAsFromAPlainMenu) {
    struct Case {
        std::vector<WPARAM> keys;
        UINT expected;  // 0: none chosen
    };
    const Case cases[] = {
        {{VK_DOWN, VK_RETURN}, 101},
        {{'C'}, 102},               // a mnemonic
        {{VK_ESCAPE}, 0},
        {{'P'}, 0},                 // the greyed item's mnemonic chooses nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Lets messages left over from the previous case run out before the next menu opens.
        dialog_test::Pump(20);
        dialog_test::TimedSteps steps(150, Keys(c.keys));
        const UINT answer = UxTrackPopupMenu(menu_.Get(), TPM_RIGHTBUTTON, 150, 150, owner_.Get());
        // Without TPM_RETURNCMD the answer is 1 or 0 for chosen or not, and the id travels in the
        // posted command.
        EXPECT_EQ(c.expected != 0 ? 1u : 0u, answer);
        MSG message{};
        // The filter takes just WM_COMMAND for the owner, and removing it keeps it from being
        // counted in the next case.
        const bool posted = ::PeekMessageW(&message, owner_.Get(), WM_COMMAND, WM_COMMAND, PM_REMOVE) != FALSE;
        EXPECT_EQ(c.expected != 0, posted);
        if (posted) {
            EXPECT_EQ(c.expected, LOWORD(message.wParam));
            // A zero lParam marks a command from a menu; a control would put its window handle
            // there.
            EXPECT_EQ(0, message.lParam);
        }
    }
}

TEST_F(TrackedMenu, EndMenuClosesItWithNothingChosen) {
    // With no keys, the steps only inspect the menu and then end it.
    dialog_test::TimedSteps steps(150, Keys({}));
    EXPECT_EQ(0u, UxTrackPopupMenu(menu_.Get(), TPM_RETURNCMD, 150, 150, owner_.Get()));
    EXPECT_TRUE(shown_);
    EXPECT_EQ(0u, UxTrackPopupMenu(nullptr, TPM_RETURNCMD, 150, 150, owner_.Get())) << "no menu, nothing shown";
}

}  // namespace
