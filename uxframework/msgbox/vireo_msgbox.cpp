// The skinned message box: text lines, buttons and icon by style, sizing, and the modal run.
#include "uxframework/msgbox/vireo_msgbox.h"

#include <algorithm>
#include <cstdio>

#include "base/gdi_guards.h"
#include "base/strings.h"
#include "uxframework/containers/panel.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/elements/notify.h"
#include "uxframework/resources/outside_text.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"
#include "uxframework/resources/table_text.h"
#include "uxframework/resources/text_mode.h"
#include "uxframework/resources/ui_scale.h"

namespace {

// String table ids of the button and row markup, and the texts used when the table lacks them
// or holds a format that does not take the expected arguments.
constexpr int kButtonMarkupString = 317;
constexpr int kRowMarkupString = 326;
// Arguments in order: result id, left edge, right edge, escaped label. Show passes them in this
// order, and the "ddds" it checks the table's text against must match.
constexpr const wchar_t* kButtonMarkup = L"<button id=%d pos=\"%d,0,%d,-0\" class=normalbtn>%s</button>";
// Both numbers are half the row's width, so the row reaches equally far to either side; the last
// argument is the finished markup of the buttons.
constexpr const wchar_t* kRowMarkup = L"<dlg pos=\"|-%d,0,|%d,-0\">%s</dlg>";

// Used both to place the lines and to size the content, so the two stay in step.
constexpr int kLineHeight = 18;
constexpr int kMinimumButtonWidth = 80;
constexpr int kButtonGap = 20;

struct ButtonText {
    int stringId;
    const wchar_t* fallback;
};
// The ids here are the ones MessageBoxButtonsForStyle hands out. A button added there needs an
// entry here, or its label is empty when the string table lacks it.
constexpr ButtonText kButtonTexts[] = {
    {318, L"OK"},     {319, L"Cancel"}, {320, L"Abort"}, {321, L"Retry"},
    {322, L"Ignore"}, {323, L"Yes"},    {324, L"No"},    {325, L"Continue"},
};

std::wstring ButtonTextFor(int stringId) {
    if (const wchar_t* text = UxString::Get(stringId)) return text;
    for (const ButtonText& entry : kButtonTexts) {
        if (entry.stringId == stringId) return entry.fallback;
    }
    return std::wstring();
}

// The string table's markup text `id` when it takes exactly `conversions`, else the built-in one.
// Either is filled by FormatTableText, never by printf: the table may come from a skin folder.
const wchar_t* CheckedMarkup(int id, std::string_view conversions, const wchar_t* fallback) {
    const wchar_t* markup = UxString::Get(id);
    // The null check comes first because a missing table entry has no conversions to test.
    return markup && TableTextTakes(markup, conversions) ? markup : fallback;
}

}  // namespace

// ------------------------------------------------------------------------------ pure rules

std::vector<std::wstring> SplitMessageLines(std::wstring_view text) {
    // Works in two passes: the first turns every accepted break into a real newline, the second
    // cuts at the newlines.
    std::wstring joined;
    joined.reserve(text.size() + 1);
    std::size_t isolates = 0;  // how deep inside bidi isolates the text is
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (UxOpensIsolate(c)) {
            ++isolates;
        } else if (c == kUxPopDirectionalIsolate && isolates > 0) {
            --isolates;
        }
        // Inside an isolate the two characters backslash and n also stay as they are, so a path
        // such as C:\new placed there is not cut in two.
        if (isolates > 0) {
            // Outside text: a break in it stays a character of its line.
            joined += c == L'\n' ? L' ' : c;
        } else if (c == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
            joined += L'\n';
            // Skips the n of the two-character sequence, which would otherwise begin the next
            // line.
            ++i;
        } else {
            joined += c;
        }
    }
    // Closes the last line, so the loop below needs no case for a remainder.
    joined += L'\n';
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end = joined.find(L'\n'); end != std::wstring::npos; end = joined.find(L'\n', start)) {
        // Empty lines are dropped: "Save?", a blank line and "Now" give two lines. Text with
        // nothing but breaks gives none, which makes Show return -1.
        if (end > start) lines.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A single line sits 10 down; several lines start at 0 and go on at 18, 36 and so forth.
int MessageLineY(std::size_t index, std::size_t count) {
    return count == 1 ? 10 : kLineHeight * static_cast<int>(index);
}

// Quotes pass through unchanged, so the result suits text between tags and not a quoted attribute
// value. Going character by character means an ampersand added by one replacement is not escaped
// again.
std::wstring EscapeXmlText(std::wstring_view text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
            case L'&':
                escaped += L"&amp;";
                break;
            case L'<':
                escaped += L"&lt;";
                break;
            case L'>':
                escaped += L"&gt;";
                break;
            default:
                escaped += c;
                break;
        }
    }
    return escaped;
}

// The elements are created empty and carry only their vertical position; Show fills them by index
// afterwards, so message text never passes through the markup parser here.
std::wstring BuildMessageLinesMarkup(std::size_t count) {
    std::wstring markup;
    for (std::size_t i = 0; i < count; ++i) {
        markup += base::FormatW(L"<text pos=\"0,%d\"/>", MessageLineY(i, count));
    }
    return markup;
}

// Looks at the low four bits alone. The order returned is the order from left to right, the focus
// order, and the one the default-button bits index into. An unknown type gives no buttons.
std::vector<MsgBoxButtonKind> MessageBoxButtonsForStyle(UINT style) {
    switch (style & 0x0F) {
        case MB_OK:
            return {{318, IDOK}};
        case MB_OKCANCEL:
            return {{318, IDOK}, {319, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{320, IDABORT}, {321, IDRETRY}, {322, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{323, IDYES}, {324, IDNO}, {319, IDCANCEL}};
        case MB_YESNO:
            return {{323, IDYES}, {324, IDNO}};
        case MB_RETRYCANCEL:
            return {{321, IDRETRY}, {319, IDCANCEL}};
        case MB_CANCELTRYCONTINUE:
            return {{319, IDCANCEL}, {321, IDRETRY}, {325, IDCONTINUE}};
        default:
            return {};
    }
}

// Looks at bits 4 to 7 alone; 0 tells Show to hide the icon element.
int MessageBoxIconForStyle(UINT style) {
    switch (style & 0xF0) {
        case MB_ICONHAND:
            return 32513;
        case MB_ICONQUESTION:
            return 32514;
        case MB_ICONEXCLAMATION:
            return 32515;
        case MB_ICONASTERISK:
            return 32516;
        default:
            return 0;
    }
}

int MessageBoxSafeAnswer(UINT style) {
    const std::vector<MsgBoxButtonKind> buttons = MessageBoxButtonsForStyle(style);
    // Cancel is looked for before No, so Yes/No/Cancel answers IDCANCEL and Yes/No answers IDNO. A
    // box with neither, such as a plain OK box, answers kMsgBoxCloseId.
    for (const int safe : {IDCANCEL, IDNO}) {
        for (const MsgBoxButtonKind& button : buttons) {
            if (button.resultId == safe) return safe;
        }
    }
    return kMsgBoxCloseId;
}

std::size_t MessageBoxInitialFocus(UINT style, std::size_t buttonCount) {
    if (buttonCount == 0) return 0;
    // The mask leaves the button number in bits 8 to 11, so MB_DEFBUTTON2 (0x100) becomes index 1.
    // The clamp below turns MB_DEFBUTTON4 on a two-button box into index 1 too.
    const std::size_t named = (style & MB_DEFMASK) >> 8;  // 0 for MB_DEFBUTTON1
    return std::min(named, buttonCount - 1);
}

// A text of 60 with margins of 10 gives 80, the minimum; a text of 90 gives 110. Show passes a
// margin of 0 because it has already added the margins to the text width before unscaling.
int MessageBoxButtonWidth(int textWidth, int xMargin) { return std::max(textWidth + 2 * xMargin, kMinimumButtonWidth); }

MsgBoxButtonRow LayOutButtonRow(const std::vector<int>& widths) {
    MsgBoxButtonRow row;
    int x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        row.lefts.push_back(x);
        x += widths[i] + kButtonGap;
    }
    // Takes off the gap added after the last button. Widths 80 and 100 give lefts 0 and 100, and a
    // total of 200 rather than 220.
    row.totalWidth = widths.empty() ? 0 : x - kButtonGap;
    return row;
}

// Everything here is in 96 DPI units. A title of 150 and content 300 by 36 need 400 by 156; the
// minimum then applies to each dimension separately.
SIZE ComputeMessageBoxSize(int titleTextWidth, const RECT& content, SIZE minimum) {
    const int titleWidth = titleTextWidth + 100;
    const int contentWidth = (content.right - content.left) + 100;
    const int contentHeight = (content.bottom - content.top) + 120;
    return SIZE{std::max({titleWidth, contentWidth, static_cast<int>(minimum.cx)}),
                std::max(contentHeight, static_cast<int>(minimum.cy))};
}

// Only measures: DT_CALCRECT makes DrawTextW adjust the rectangle without drawing. The result is
// in pixels at the current scale, so callers unscale it before mixing it with layout numbers.
// Without a screen DC the width is 0.
int MeasureStyledText(const std::wstring& text, const UxStyle& style, UINT extraFormat) {
    base::WindowDc screen(nullptr);
    if (!screen.Get()) return 0;
    HFONT font = style.font ? style.font : UxFontPool::GetFont(0);
    // Declared after the DC so that it is destroyed first, while the DC still exists.
    base::SelectGuard select(screen.Get(), font);
    RECT rect{0, 0, 1000, 1000};
    ::DrawTextW(screen.Get(), text.c_str(), -1, &rect, UxSafeTextMode(style.textMode) | extraFormat | DT_CALCRECT);
    return rect.right - rect.left;
}

// ------------------------------------------------------------------------------ the dialog

bool CVireoMsgBox::SetElementIntAttribute(int id, std::string_view name, int value) {
    // Room for the ten digits of the largest 32-bit unsigned value and the terminator. A negative
    // value is written as its unsigned equivalent.
    char text[16];
    std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(value));
    return SetElementAttribute(id, name, text);
}

// Depends on content_, buttons_ and style_, which Show fills before it calls RunModal.
void CVireoMsgBox::OnInitDialog() {
    // Show leaves caption_ alone when it is given an empty caption, so the window's own title is
    // measured instead.
    if (caption_.empty()) {
        wchar_t text[512] = L"";
        ::GetWindowTextW(hwnd_, text, static_cast<int>(sizeof(text) / sizeof(text[0])));
        caption_ = text;
    }
    const int titleWidth = UxUnscaledUp(MeasureStyledText(caption_, UxStylePool::Get("dlgtitle"), DT_NOPREFIX));
    // Kept unscaled so RectForDpi can work out the size for another DPI from the original numbers
    // instead of from an already rounded size.
    size96_ = ComputeMessageBoxSize(titleWidth, content_, SIZE{minWidth_, minHeight_});
    const SIZE size = UxScaledSize(size96_);
    RECT window{};
    ::GetWindowRect(hwnd_, &window);
    // The position is set afterwards by the modal run's centring.
    ::MoveWindow(hwnd_, window.left, window.top, size.cx, size.cy, FALSE);

    // The keyboard starts on the button the style names (the safe one for a question that would
    // end something), so Enter alone answers what that caller chose.
    std::vector<int> order;
    for (const Button& button : buttons_) order.push_back(button.id);
    focus_.SetOrder(GetView(), order);
    // The check matters because a box without buttons would otherwise index into an empty order.
    if (!order.empty()) focus_.FocusOn(GetView(), order[MessageBoxInitialFocus(style_, order.size())]);
}

bool CVireoMsgBox::OnKeyDown(WPARAM key) {
    // GetKeyState is negative while a key is held, so combinations with Ctrl or Alt are left to
    // the default handling, as is every key while the window is disabled.
    if (!::IsWindowEnabled(hwnd_) || ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) return false;
    if (const int step = UxFocusStepForKey(key, ::GetKeyState(VK_SHIFT) < 0); step != 0) {
        focus_.Move(GetView(), step);
        return true;
    }
    // A focused id of 0 means no button has the focus; Space is then passed on instead of ending
    // the box with 0.
    if (key == VK_SPACE && focus_.Focused() != 0) {
        EndModal(focus_.Focused());
        return true;
    }
    return false;
}

// Returns true once a message is dealt with, with its answer in result. Clicks and keys that match
// no case fall through to the frame and dialog handling at the end.
bool CVireoMsgBox::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_INITDIALOG) {
        OnInitDialog();
        result = TRUE;
        return true;
    }
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == UXN_CLICK && header->idFrom == static_cast<UINT_PTR>(CUxDialogView::kControlId)) {
            const auto* click = reinterpret_cast<const UxNmItemClick*>(lParam);
            // A string_view must not be built from a null pointer, so a missing class name becomes
            // empty. The tests below use an empty name to tell keyboard and close commands from
            // clicks on elements.
            const std::string_view kind = click->className ? click->className : "";
            if (kind == "button" || kind == "imgbtn") {
                EndModal(click->itemId);
                result = 0;
                return true;
            }
            // IDOK is only the signal here, not the answer: with the focus on No, the box ends
            // with IDNO. Without a focused button the command is consumed and the box stays open.
            if (kind.empty() && click->itemId == IDOK) {
                // Enter: the focused button.
                if (focus_.Focused() != 0) EndModal(focus_.Focused());
                result = 0;
                return true;
            }
            if (kind.empty() && click->itemId == IDCANCEL) {
                // Esc, Alt+F4 and WM_CLOSE: the safe answer.
                EndModal(MessageBoxSafeAnswer(style_));
                result = 0;
                return true;
            }
        }
    }
    if (message == WM_KEYDOWN && OnKeyDown(wParam)) {
        result = 0;
        return true;
    }
    // The return value is not looked at, so the dialog base also gets each message that reaches
    // this point and its return value decides.
    ProcessFrameMessage(message, wParam, lParam, result);
    return CUxDialogImpl<CVireoMsgBox>::ProcessMessage(message, wParam, lParam, result);
}

RECT CVireoMsgBox::RectForDpi(int dpi, const RECT& suggested) {
    // Until OnInitDialog has computed a size there is nothing to scale, so the suggested rectangle
    // is used as it is.
    if (size96_.cx <= 0 || size96_.cy <= 0) return suggested;
    return RECT{suggested.left, suggested.top, suggested.left + UxScaleValue(size96_.cx, dpi),
                suggested.top + UxScaleValue(size96_.cy, dpi)};
}

int CVireoMsgBox2::Show(const std::wstring& text, const std::wstring& caption, UINT style, HWND owner) {
    const std::vector<std::wstring> lines = SplitMessageLines(text);
    // Nothing to show ends the call before any layout is loaded; -1 is also the answer when
    // loading fails.
    if (lines.empty()) return -1;
    // The box opens at the DPI of the window that owns it: the texts are measured at that scale.
    UxDpiScope dpi(UxDpiForNewWindow(owner ? owner : ::GetActiveWindow(), POINT{0, 0}));

    // Has to come before any element is looked up or changed. The DPI scope above is a local of
    // this function, so it lasts until RunModal has returned.
    if (!LoadLayerResource(kMsgBoxLayoutId)) return -1;
    style_ = style;
    ShowElement(kMsgBoxTextId, true);
    ReplaceElementChildren(kMsgBoxTextId, base::WideToUtf8(BuildMessageLinesMarkup(lines.size())));
    // The lines go in as literal text once loaded, and each content-sized line element measures
    // itself as it draws: the box is sized for the text it shows.
    int widest = 0;
    if (CUxWindow* container = FindElement(kMsgBoxTextId); container && container->IsContainer()) {
        auto* panel = static_cast<CUxPanel*>(container);
        // Bounded by both counts, since the children come from parsed markup and need not match
        // the lines.
        for (std::size_t i = 0; i < lines.size() && i < panel->GetChildCount(); ++i) {
            CUxWindow* line = panel->GetChild(i);
            // The text must be set before the rectangle is read, as the width depends on it.
            line->SetInnerText(lines[i], UxTextKind::kLiteral);
            widest = std::max(widest, static_cast<int>(line->GetRect().right - line->GetRect().left));
        }
    }
    // The width goes back to 96 DPI units to match kLineHeight; three lines give a height of 54.
    content_ = RECT{0, 0, UxUnscaledUp(widest) + 10, kLineHeight * static_cast<int>(lines.size())};

    if (!caption.empty()) {
        caption_ = caption;
        SetLayerTitle(caption);
        SetElementText(kMsgBoxTitleId, caption, UxTextKind::kLiteral);
    }

    // The buttons, measured with the button class and centred as one row.
    const UxStyle& buttonStyle = UxStylePool::Get("normalbtn");
    // Without this, a second Show on the same object would add its buttons to the earlier ones.
    buttons_.clear();
    std::vector<int> widths;
    for (const MsgBoxButtonKind& kind : MessageBoxButtonsForStyle(style)) {
        Button button;
        button.text = ButtonTextFor(kind.stringId);
        button.id = kind.resultId;
        // Measured at the box's DPI, kept at 96 DPI: the markup's positions are layout numbers.
        button.width = MessageBoxButtonWidth(UxUnscaledUp(MeasureStyledText(button.text, buttonStyle) +
                                                          2 * buttonStyle.xMargin),
                                             0);
        widths.push_back(button.width);
        buttons_.push_back(std::move(button));
    }
    const MsgBoxButtonRow row = LayOutButtonRow(widths);
    const wchar_t* buttonMarkup = CheckedMarkup(kButtonMarkupString, "ddds", kButtonMarkup);
    std::wstring buttonsMarkup;
    // buttons_, widths and row.lefts share one index. Only the label needs escaping, because the
    // other arguments are numbers.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttonsMarkup += FormatTableText(
            buttonMarkup, {std::to_wstring(buttons_[i].id), std::to_wstring(row.lefts[i]),
                           std::to_wstring(row.lefts[i] + buttons_[i].width), EscapeXmlText(buttons_[i].text)});
    }
    const wchar_t* rowMarkup = CheckedMarkup(kRowMarkupString, "dds", kRowMarkup);
    // Two buttons 80 wide with the gap of 20 make 180, so 90 goes to each side.
    const std::wstring halfRow = std::to_wstring(row.totalWidth / 2);
    const std::wstring rowText = FormatTableText(rowMarkup, {halfRow, halfRow, buttonsMarkup});
    ReplaceElementChildren(kMsgBoxButtonRowId, base::WideToUtf8(rowText));

    if (const int icon = MessageBoxIconForStyle(style); icon != 0) {
        SetElementIntAttribute(kMsgBoxIconId, "src", icon);
    } else {
        // Applies to icon values beyond MB_ICONASTERISK (0x40), which map to no icon: both image
        // attributes are set to 0 before the element is hidden. With no icon bits set, hiding
        // alone is done.
        if ((style & 0xF0) > 0x40) {
            SetElementIntAttribute(kMsgBoxIconId, "src", 0);
            SetElementIntAttribute(kMsgBoxIconId, "oem", 0);
        }
        ShowElement(kMsgBoxIconId, false);
    }
    return RunModal(owner, nullptr);
}
