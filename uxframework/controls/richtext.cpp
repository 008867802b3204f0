// "richtext": marked-up text broken into lines at the element's right edge, with inline links that
// are laid out on the first paint after a layout and then hovered and clicked.
#include <algorithm>
#include <climits>

#include "base/gdi_guards.h"
#include "base/strings.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/elements/notify.h"
#include "uxframework/resources/parse.h"

namespace {

// Markup comes from the string table, which a skin folder may replace: nesting deeper than any real
// text needs is not walked, so a hostile file cannot exhaust the stack while painting.
constexpr int kMaxMarkupDepth = 64;

constexpr unsigned kItalicBit = 0x1;
constexpr unsigned kUnderlineBit = 0x2;
constexpr unsigned kBoldBit = 0x4;

bool TagIs(const char* tag, const char* name) {
    if (!tag) return false;
    for (; *tag && *name; ++tag, ++name) {
        char c = *tag;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *name) return false;
    }
    return *tag == 0 && *name == 0;
}

// A hovered link whose class gives no hover colour is drawn a quarter darker than its normal
// colour, so hovering is visible even without a hover font.
COLORREF DarkerShade(COLORREF color) {
    return RGB(GetRValue(color) * 3 / 4, GetGValue(color) * 3 / 4, GetBValue(color) * 3 / 4);
}

int ClampLength(size_t length) { return length > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length); }

// A copy of the markup's elements and texts down to kMaxMarkupDepth levels below `element`: deeper
// ones are never walked, so they are not kept. (TinyXML's own Clone recurses without any limit.)
std::unique_ptr<TiXmlElement> CopyMarkup(const TiXmlElement& element, int depth) {
    auto copy = std::make_unique<TiXmlElement>(element.Value());
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next())
        copy->SetAttribute(a->Name(), a->Value());
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* inner = child->ToElement()) {
            if (depth < kMaxMarkupDepth) copy->LinkEndChild(CopyMarkup(*inner, depth + 1).release());
        } else if (child->ToText()) {
            copy->LinkEndChild(child->Clone());  // a text node has no children: one node is copied
        }
    }
    return copy;
}

}  // namespace

struct CUxRichText::PaintState {
    HDC dc = nullptr;
    int x = 0;
    int y = 0;
    int lineLeft = 0;
    int right = 0;
    int spacing = 0;
    int lineSpacing = 0;
    bool layingOut = false;
    size_t nextLink = 0;  // links met so far in this walk
};

CUxRichText::CUxRichText() = default;
CUxRichText::~CUxRichText() = default;

bool CUxRichText::Load(const TiXmlElement& element) {
    const bool loaded = CUxWindow::Load(element);
    SetRichContent(element);
    return loaded;
}

int CUxRichText::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "defaultfont") {
        defaultFont_ = ParseHex(value);
        return S_OK;
    }
    if (name == "linkclass") {
        linkStyle_ = UxStylePool::Get(value);
        return S_OK;
    }
    return CUxWindow::SetAttribute(name, value, loading);
}

void CUxRichText::SetRichContent(const TiXmlElement& element) {
    markup_ = CopyMarkup(element, 0);
    ForgetLayout();
}

void CUxRichText::ForgetLayout() {
    links_.clear();
    hovered_ = -1;
    pressed_ = -1;
    layoutDone_ = false;
}

// --- painting ---

void CUxRichText::OnPaint(HDC dc) {
    if (!dc) return;
    UxDcPreparer prepared(dc, *this);
    base::SavedDc saved(dc);  // clip region, font, colours and mode come back as they were
    ::SetBkMode(dc, TRANSPARENT);
    if (HFONT font = UxFontPool::GetFont(defaultFont_)) ::SelectObject(dc, font);

    RECT inner = rect_;
    ::InflateRect(&inner, -style_.xMargin, -style_.yMargin);
    ::IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);

    PaintState state;
    state.dc = dc;
    state.x = inner.left;
    state.y = inner.top;
    state.lineLeft = rect_.left + style_.xMargin;
    state.right = rect_.right - style_.xMargin;
    state.spacing = style_.spacing;
    state.lineSpacing = style_.lineSpacing;
    state.layingOut = !layoutDone_;
    if (state.layingOut) ForgetLayout();

    if (markup_) Walk(state, *markup_, defaultFont_ & 0xFFFFu, 0);
    DrawLinks(dc);
    layoutDone_ = true;
}

void CUxRichText::Walk(PaintState& state, const TiXmlElement& element, unsigned code, int depth) {
    if (depth > kMaxMarkupDepth) return;
    const char* tag = element.Value();
    unsigned childCode = code;
    COLORREF previousColor = CLR_INVALID;
    bool colorChanged = false;

    if (TagIs(tag, "br")) {
        state.x = state.lineLeft;
        state.y += state.lineSpacing;
    } else if (TagIs(tag, "b")) {
        childCode |= kBoldBit;
    } else if (TagIs(tag, "i")) {
        childCode |= kItalicBit;
    } else if (TagIs(tag, "u")) {
        childCode |= kUnderlineBit;
    } else if (TagIs(tag, "c")) {
        if (const char* color = element.Attribute("color")) {
            previousColor = ::SetTextColor(state.dc, ParseColor(color));
            colorChanged = true;
        }
    } else if (TagIs(tag, "a")) {
        if (state.layingOut) {
            LayOutLink(state, element);
        } else if (state.nextLink < links_.size()) {
            // Later paints continue exactly where the layout put the link, so the text after it
            // never moves between the first paint and the next ones.
            const RECT& placed = links_[state.nextLink].rect;
            state.x = placed.right + state.spacing;
            state.y = placed.top;
        }
        ++state.nextLink;
        return;
    }

    base::SelectGuard font(state.dc, childCode != code ? UxFontPool::GetFont(childCode) : nullptr);
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlElement* inner = child->ToElement()) {
            Walk(state, *inner, childCode, depth + 1);
        } else if (const TiXmlText* text = child->ToText()) {
            WalkText(state, text->Value());
        }
    }
    if (colorChanged) ::SetTextColor(state.dc, previousColor);
}

void CUxRichText::WalkText(PaintState& state, const char* utf8) {
    const std::wstring text = base::Utf8ToWide(AttrText(utf8));
    const wchar_t* rest = text.c_str();
    int remaining = ClampLength(text.size());
    while (remaining > 0) {
        const int room = state.right - state.x;
        int fit = 0;
        SIZE ignored{};
        if (room > 0 && !::GetTextExtentExPointW(state.dc, rest, remaining, room, &fit, nullptr, &ignored)) fit = 0;
        fit = std::clamp(fit, 0, remaining);
        // Never split a surrogate pair between two lines.
        if (fit > 0 && fit < remaining && IS_HIGH_SURROGATE(rest[fit - 1])) --fit;
        if (fit == 0) {
            if (state.x <= state.lineLeft) return;  // not even one character fits on a whole line
            state.x = state.lineLeft;
            state.y += state.lineSpacing;
            continue;
        }
        ::TextOutW(state.dc, state.x, state.y, rest, fit);
        SIZE part{};
        ::GetTextExtentPoint32W(state.dc, rest, fit, &part);
        if (fit < remaining) {
            rest += fit;
            remaining -= fit;
            state.x = state.lineLeft;
            state.y += state.lineSpacing;
            continue;
        }
        state.x += part.cx + state.spacing;
        return;
    }
}

void CUxRichText::LayOutLink(PaintState& state, const TiXmlElement& link) {
    UxRichLink placed;
    placed.text = base::Utf8ToWide(AttrText(link.GetText()));
    placed.id = ParseDecimal(AttrText(link.Attribute("id")));

    SIZE size{};
    {
        // Measured with the font the links are drawn in (the link class's, else the default code's),
        // so the rectangle that is hit and repainted is the drawn one, even inside "b" or "i".
        base::SelectGuard font(state.dc, linkStyle_.font ? linkStyle_.font : UxFontPool::GetFont(defaultFont_));
        ::GetTextExtentPoint32W(state.dc, placed.text.c_str(), ClampLength(placed.text.size()), &size);
    }
    // A link is never split: when it does not fit the rest of the line it starts the next one.
    if (state.x + size.cx > state.right && state.x > state.lineLeft) {
        state.x = state.lineLeft;
        state.y += state.lineSpacing;
    }
    placed.rect = RECT{state.x, state.y, state.x + size.cx, state.y + size.cy};
    state.x += size.cx + state.spacing;
    links_.push_back(std::move(placed));
}

void CUxRichText::DrawLinks(HDC dc) {
    if (links_.empty()) return;
    base::SelectGuard font(dc, linkStyle_.font);
    const COLORREF before = ::GetTextColor(dc);
    const bool disabled = IsDisabled(true);
    COLORREF normal = before;
    if (disabled && UxStyle::IsSet(linkStyle_.disabledText)) {
        normal = linkStyle_.disabledText;
    } else if (UxStyle::IsSet(linkStyle_.text)) {
        normal = linkStyle_.text;
    }
    for (size_t i = 0; i < links_.size(); ++i) {
        const UxRichLink& link = links_[i];
        const bool hovered = !disabled && static_cast<int>(i) == hovered_;
        COLORREF color = normal;
        if (hovered && UxStyle::IsSet(linkStyle_.text)) {
            color = UxStyle::IsSet(linkStyle_.hoverText) ? linkStyle_.hoverText : DarkerShade(linkStyle_.text);
        }
        ::SetTextColor(dc, color);
        base::SelectGuard hoverFont(dc, hovered ? static_cast<HFONT>(linkStyle_.hoverFont) : nullptr);
        ::TextOutW(dc, link.rect.left, link.rect.top, link.text.c_str(), ClampLength(link.text.size()));
    }
    ::SetTextColor(dc, before);
}

// --- placing and mouse ---

bool CUxRichText::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
        case WM_WINDOWPOSCHANGED: {
            const bool handled = CUxWindow::ProcessMessage(message, wParam, lParam, result);
            ForgetLayout();
            return handled;
        }
        case WM_MOUSEMOVE:
            SetHandled(true);
            OnMouseMove(point.x, point.y);
            return true;
        case WM_MOUSELEAVE:
            SetHandled(true);
            OnMouseLeave();
            return true;
        case WM_LBUTTONDOWN:
            SetHandled(true);
            pressed_ = hovered_;
            return true;
        case WM_LBUTTONUP:
            SetHandled(true);
            OnButtonUp();
            return true;
        default:
            return CUxWindow::ProcessMessage(message, wParam, lParam, result);
    }
}

void CUxRichText::OnMouseMove(int x, int y) {
    const POINT point{x, y};
    int found = -1;
    for (size_t i = 0; i < links_.size(); ++i) {
        if (::PtInRect(&links_[i].rect, point)) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found < 0) {
        OnMouseLeave();
        return;
    }
    if (found == hovered_) return;
    if (hovered_ >= 0) RequestRedraw(links_[static_cast<size_t>(hovered_)].rect);
    RequestRedraw(links_[static_cast<size_t>(found)].rect);
    hovered_ = found;
}

void CUxRichText::OnMouseLeave() {
    if (hovered_ < 0) return;
    RequestRedraw(links_[static_cast<size_t>(hovered_)].rect);
    hovered_ = -1;
}

void CUxRichText::OnButtonUp() {
    const int pressed = pressed_;
    pressed_ = -1;
    if (pressed < 0 || pressed != hovered_ || static_cast<size_t>(pressed) >= links_.size()) return;
    HWND host = container_;
    if (!host || !::IsWindow(host)) return;
    UxNmItemClick record{};
    record.hdr.hwndFrom = host;
    record.hdr.idFrom = static_cast<UINT_PTR>(static_cast<INT_PTR>(::GetDlgCtrlID(host)));
    record.hdr.code = UXN_CLICK;
    record.itemId = links_[static_cast<size_t>(pressed)].id;
    record.className = GetClassName();
    // The receiver may reload the layout and destroy this element: nothing is touched afterwards.
    SendUxNotify(::GetParent(host), record.hdr.idFrom, &record.hdr);
}

void CUxRichText::SetCursor() {
    if (HCURSOR cursor = ::LoadCursorW(nullptr, hovered_ >= 0 ? IDC_HAND : IDC_ARROW)) ::SetCursor(cursor);
}
