// The skinned message box: CVireoMsgBox (the dialog on layout 105 that sizes itself to its text)
// and CVireoMsgBox2::Show, which fills it from a text, a caption and MB_* style bits, runs it
// modally and answers the id of the button that was clicked. The text markup, the buttons, the
// icon and the sizing rules are pure functions.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "uxframework/host/dialog_impl.h"
#include "uxframework/host/keyboard_focus.h"
#include "uxframework/host/round_rect_frame.h"

class UxStyle;

// Element ids of layout 105.
constexpr int kMsgBoxLayoutId = 105;
constexpr int kMsgBoxCloseId = 60001;      // the title bar's close button
constexpr int kMsgBoxTitleId = 60004;      // the title text
constexpr int kMsgBoxIconId = 60005;       // the system icon
constexpr int kMsgBoxButtonRowId = 60008;  // the container the button row is placed in
constexpr int kMsgBoxTextId = 60016;       // the container of the text lines

// The lines of a message: every backslash followed by "n" is a line break (the string table writes
// them that way), a break ends the text, and empty lines are dropped. Inside a bidi isolate
// (outside text put in by UxOutsideText) nothing is a break: a window title cannot add lines.
std::vector<std::wstring> SplitMessageLines(std::wstring_view text);

// The y of line `index` of `count` inside the text container: 10 for a single line, else 18 each.
int MessageLineY(std::size_t index, std::size_t count);

// Text for an XML text node: "&", "<" and ">" escaped, everything else as it is.
std::wstring EscapeXmlText(std::wstring_view text);

// The markup of `count` text lines: an empty <text pos="0,Y"/> for each. The lines' texts are set
// into them after loading, as literal text: a message holds names and titles from outside, which
// must reach neither the XML parser nor the "%strN%" markers nor mnemonic prefixes.
std::wstring BuildMessageLinesMarkup(std::size_t count);

// One button of the row: the string table id of its text and the id Show answers for it.
struct MsgBoxButtonKind {
    int stringId;
    int resultId;
};

// The buttons for the low four bits of a style, in display order (none for 7 to 15).
std::vector<MsgBoxButtonKind> MessageBoxButtonsForStyle(UINT style);

// The system icon for the bits 0xF0 of a style (IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION,
// IDI_ASTERISK), or 0 for none.
int MessageBoxIconForStyle(UINT style);

// What Esc (and Alt+F4, and WM_CLOSE) answers: the safe choice, Cancel when the box has it, else
// No, else what its close button answers.
int MessageBoxSafeAnswer(UINT style);

// The button the keyboard starts on: MB_DEFBUTTON2 to MB_DEFBUTTON4 name the second to fourth
// (a question that would end something names its safe answer so), anything else the first; the
// last button when there are fewer. 0 when there is no button.
std::size_t MessageBoxInitialFocus(UINT style, std::size_t buttonCount);

// A button's width: its text width plus the horizontal margin on both sides, at least 80.
int MessageBoxButtonWidth(int textWidth, int xMargin);

// The row of buttons: each one's left edge from 0 with 20 pixels between neighbours, and the
// total width.
struct MsgBoxButtonRow {
    std::vector<int> lefts;
    int totalWidth = 0;
};
MsgBoxButtonRow LayOutButtonRow(const std::vector<int>& widths);

// The window size: the larger of (title width + 100) and (content width + 100), at least
// `minimum.cx`; the content height + 120, at least `minimum.cy`.
SIZE ComputeMessageBoxSize(int titleTextWidth, const RECT& content, SIZE minimum);

// The width of a text drawn with a style class's font (the default font when the class has none)
// and text mode (plus `extraFormat`), measured with DT_CALCRECT in a 1000 x 1000 rectangle on a
// screen device context.
int MeasureStyledText(const std::wstring& text, const UxStyle& style, UINT extraFormat = 0);

class CVireoMsgBox : public CUxDialogImpl<CVireoMsgBox>, public CRoundRectFrameHelper<CVireoMsgBox> {
public:
    struct Button {
        std::wstring text;
        int id = 0;
        int width = 0;
    };

    CVireoMsgBox() : CUxDialogImpl<CVireoMsgBox>(kMsgBoxLayoutId) {}

    // Sizing at WM_INITDIALOG; clicks on buttons and image buttons end the run with their id.
    // Keys: Tab, Shift+Tab and the arrows move the focus between the buttons; Enter and Space
    // press the focused one; Esc, Alt+F4 and WM_CLOSE answer the safe choice.
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // The message box writes numbers as unsigned ("%u").
    bool SetElementIntAttribute(int id, std::string_view name, int value);

    const std::wstring& GetCaption() const { return caption_; }
    const RECT& GetContentRect() const { return content_; }
    UINT GetStyle() const { return style_; }
    const std::vector<Button>& GetButtons() const { return buttons_; }
    // The id of the button the keyboard is on (0 before the box shows).
    int GetFocusedButton() const { return focus_.Focused(); }

protected:
    void OnInitDialog();
    bool OnKeyDown(WPARAM key);
    // At a new DPI the box keeps its corner and takes its size (kept at 96 DPI) at the new scale.
    RECT RectForDpi(int dpi, const RECT& suggested) override;

    std::wstring caption_;
    // Sizes in pixels at 96 DPI (text measured at the box's DPI, rounded up): the framework scales
    // them like any layout number.
    RECT content_{0, 0, 0, 0};
    SIZE size96_{0, 0};
    UINT style_ = 0;
    std::vector<Button> buttons_;
    int minWidth_ = 320;
    int minHeight_ = 160;
    UxKeyboardFocus focus_;
};

class CVireoMsgBox2 : public CVireoMsgBox {
public:
    // Shows `text` (lines split at backslash-n) under `caption` (empty: the layout's title) with
    // the buttons and icon of `style`, centred on and disabling `owner`. Answers the id of the
    // clicked button, 60001 for the close button, or -1 when nothing was shown (no text, or the
    // layout could not be loaded).
    int Show(const std::wstring& text, const std::wstring& caption, UINT style, HWND owner);
};
