// The windowless element: loading, attributes, sizing, placing, painting, states and messages.
#include "uxframework/elements/window.h"

#include <optional>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "base/strings.h"
#include "uxframework/elements/container_wnd.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/elements/notify.h"
#include "uxframework/resources/parse.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/drawable_text.h"
#include "uxframework/resources/layout_load.h"
#include "uxframework/resources/layout_walk.h"
#include "uxframework/resources/outside_text.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/text_mode.h"
#include "uxframework/elements/window_registry.h"

// Gives an element its handle, then carries it from layout loading through placing to painting.
// Load reads text and attributes and sets a first rectangle; Place later moves it and settles the
// final size; RedrawRegion paints the background and then the text. Measuring and text painting
// are sent through SendElementMessage to ProcessMessage, so a derived class changes them by
// overriding the message map. Parents are kept as registry handles and looked up at each use, so a
// destroyed parent reads as null instead of leaving a dangling pointer.
CUxWindow::CUxWindow() { handle_ = UxWindowRegistry::Register(this); }

CUxWindow::~CUxWindow() { UxWindowRegistry::Remove(handle_); }

CUxWindow* CUxWindow::GetParent() const { return UxWindowRegistry::Find(parentHandle_); }

// --- loading and attributes ---

bool CUxWindow::Load(const TiXmlElement& element) {
    // The depth is worked out just for an outermost load; inside a load already running on the
    // thread, 0 is passed.
    UxLayoutLoadScope scope(UxLayoutLoadScope::Running() ? 0 : GetDepth());
    innerText_ = UxLayoutElementText(scope.Load(), base::Utf8ToWide(AttrText(element.GetText())),
                                     [](int id) { return UxString::Get(id); });
    // Layout text counts as the program's own, so this also undoes the literal mode left by an
    // earlier SetInnerText.
    literalText_ = false;

    // Cleared before the loop, not after it, because a `pos` attribute sets size bits while the
    // attributes are read.
    sizeFlags_ = 0;
    // The result is ignored, so names the base SetAttribute refuses, such as `show` or `width`, do
    // not stop the load; they are read separately below.
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        SetAttribute(a->Name(), a->Value(), true);
    }

    // Without the attribute the hidden bit keeps its value.
    if (const char* show = element.Attribute("show")) {
        if (ParseDecimal(show) == 0) {
            state_ |= UX_STATE_HIDDEN;
        } else {
            state_ &= ~UX_STATE_HIDDEN;
        }
    }

    // A position of two or four items overrides `width` and `height`: SetAttribute has then
    // already marked both dimensions as content-sized.
    if (position_.count != 2 && position_.count != 4) {
        const std::string_view width = AttrText(element.Attribute("width"));
        const std::string_view height = AttrText(element.Attribute("height"));
        sizeFlags_ &= ~(UX_WIDTH_MASK | UX_HEIGHT_MASK);
        if (width == "full") {
            // A full dimension stays 0 for now, since the available space is known only when Place
            // runs.
            sizeFlags_ |= UX_WIDTH_FULL;
            rect_.right = 0;
        } else if (const int n = ParseDecimal(width); n > 0) {
            sizeFlags_ |= UX_WIDTH_FIXED;
            fixedWidth_ = n;
            rect_.right = n;
        } else {
            sizeFlags_ |= UX_WIDTH_CONTENT;
            rect_.right = 0;
        }
        if (height == "full") {
            sizeFlags_ |= UX_HEIGHT_FULL;
            rect_.bottom = 0;
        } else if (const int n = ParseDecimal(height); n > 0) {
            sizeFlags_ |= UX_HEIGHT_FIXED;
            fixedHeight_ = n;
            rect_.bottom = n;
        } else {
            sizeFlags_ |= UX_HEIGHT_CONTENT;
            rect_.bottom = 0;
        }
        // Known dimensions are already in rect_ when the text is measured, because wrapped text
        // takes its width from there: with width 120 and a content height, the lines break within
        // 120 less the margins and the height follows from them.
        const bool contentWidth = (sizeFlags_ & UX_WIDTH_CONTENT) != 0;
        const bool contentHeight = (sizeFlags_ & UX_HEIGHT_CONTENT) != 0;
        if (contentWidth || contentHeight) {
            // Only the content dimensions take the measured size; a fixed or full one keeps its own.
            const SIZE size = QuerySize(false, SIZE{0, 0});
            if (contentWidth) rect_.right = size.cx;
            if (contentHeight) rect_.bottom = size.cy;
        }
    }

    // Exactly one of the two bits is set after a load, whatever was there before.
    sizeFlags_ &= ~(UX_FLOATING | UX_NOT_FLOATING);
    sizeFlags_ |= ParseDecimal(AttrText(element.Attribute("float"))) != 0 ? UX_FLOATING : UX_NOT_FLOATING;
    return true;
}

int CUxWindow::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    // Replaces the whole style, so `crbg`, `crtext` and `font` take effect over a class only when
    // they come after it.
    if (name == "class") {
        style_ = UxStylePool::Get(value);
    } else if (name == "id") {
        id_ = ParseDecimal(value);
    } else if (name == "crbg") {
        style_.background = ParseColor(value);
    } else if (name == "crtext") {
        style_.text = ParseColor(value);
    } else if (name == "font") {
        style_.font = UxFontPool::GetFont(ParseHex(value));
    } else if (name == "href") {
        href_ = base::Utf8ToWide(value);
    } else if (name == "tip") {
        tip_ = base::Utf8ToWide(value);
    } else if (name == "valign") {
        if (value == "top") {
            vAlign_ = UX_VALIGN_TOP;
        } else if (value == "middle") {
            vAlign_ = UX_VALIGN_MIDDLE;
        } else if (value == "bottom") {
            vAlign_ = UX_VALIGN_BOTTOM;
        } else {
            // An unknown word leaves the previous alignment in place.
            return E_FAIL;
        }
    } else if (name == "align") {
        if (value == "left") {
            hAlign_ = UX_ALIGN_LEFT;
        } else if (value == "center") {
            hAlign_ = UX_ALIGN_CENTER;
        } else if (value == "right") {
            hAlign_ = UX_ALIGN_RIGHT;
        } else {
            return E_FAIL;
        }
    } else if (name == "pos") {
        // Two or four items replace any earlier size mode with content sizing in both directions;
        // another count leaves the size bits alone.
        if (ParsePosition(value, position_) && (position_.count == 2 || position_.count == 4)) {
            sizeFlags_ = (sizeFlags_ & ~(UX_WIDTH_MASK | UX_HEIGHT_MASK)) | UX_WIDTH_CONTENT | UX_HEIGHT_CONTENT;
        }
        // While loading, the parent is left alone; a change at run time has to ask it to place the
        // child again. The cast relies on IsContainer being true only for classes derived from
        // CUxContainerWnd.
        if (!loading) {
            CUxWindow* parent = GetParent();
            if (parent && parent->IsContainer()) static_cast<CUxContainerWnd*>(parent)->RepositionChild(this);
        }
    } else if (name == "transparent") {
        transparent_ = ParseDecimal(value);
    } else {
        return E_FAIL;
    }
    return S_OK;
}

// --- element operations ---

void CUxWindow::SetCursor() {
    // A null instance asks for a system cursor, which is shared and must not be destroyed. If
    // loading fails, the current cursor stays.
    if (HCURSOR cursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(style_.cursor))) ::SetCursor(cursor);
}

void CUxWindow::SetContainer(HWND window) { container_ = window; }

// Tests the rectangle alone: hidden and disabled elements still answer with their handle.
UINT CUxWindow::HitTest(int x, int y, UINT /*flag*/) const {
    const POINT point{x, y};
    return ::PtInRect(&rect_, point) ? handle_ : 0;
}

CUxSkinBase* CUxWindow::GetSkin() const { return style_.skinName.empty() ? nullptr : UxSkinPool::Get(style_.skinName); }

bool CUxWindow::NeedRedrawOnStateChange() const {
    // A skin that ignores the state does not settle the answer, as the hover colours and font can
    // still change the look.
    if (const CUxSkinBase* skin = GetSkin(); skin && !skin->IgnoreState()) return true;
    return UxStyle::IsSet(style_.hoverText) || style_.hoverFont != nullptr || UxStyle::IsSet(style_.hoverBackground);
}

// Returns false when nothing was painted. The order matters: the background would cover the text
// if it came later, and the focus mark must lie on top.
bool CUxWindow::RedrawRegion(HDC dc, HRGN region) {
    if (region && !::RectInRegion(region, &rect_)) return false;
    PaintBackground(dc);
    SendElementMessage(this, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    // A container draws the mark over its children instead.
    if (!IsContainer()) PaintFocusMark(dc);
    return true;
}

void CUxWindow::PaintFocusMark(HDC dc) {
    if (!(state_ & UX_STATE_FOCUSED) || style_.focusSkinName.empty()) return;
    if (CUxSkinBase* skin = UxSkinPool::Get(style_.focusSkinName)) skin->Draw(dc, rect_, static_cast<int>(state_));
}

void CUxWindow::PaintBackground(HDC dc) {
    // A skin name rules out the colours altogether, even when the pool returns no skin for it.
    if (style_.skinName.empty()) {
        COLORREF color = style_.background;
        if ((state_ & UX_STATE_HOVER) && UxStyle::IsSet(style_.hoverBackground)) color = style_.hoverBackground;
        // With no colour set, what lies beneath shows through.
        if (!UxStyle::IsSet(color)) return;
        // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour,
        // which needs no brush; the old colour is put back for whatever is drawn next.
        const COLORREF previous = ::SetBkColor(dc, color);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect_, nullptr, 0, nullptr);
        ::SetBkColor(dc, previous);
        return;
    }
    if (CUxSkinBase* skin = UxSkinPool::Get(style_.skinName)) skin->Draw(dc, rect_, static_cast<int>(state_));
}

bool CUxWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Assumes a handler will run; the default case takes it back, so a new case needs no flag
    // handling of its own.
    SetHandled(true);
    switch (message) {
        case WM_CREATE:
            result = 1;
            break;
        case WM_DESTROY:
            break;
        case WM_PAINT:
            OnPaint(reinterpret_cast<HDC>(wParam));
            break;
        case WM_SHOWWINDOW:
            ModifyState(wParam ? 0 : UX_STATE_HIDDEN, wParam ? UX_STATE_HIDDEN : 0);
            break;
        case WM_WINDOWPOSCHANGED:
            // The cx and cy passed here are the available space, not the final size, which Place
            // works out.
            if (const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam)) Place(pos->x, pos->y, pos->cx, pos->cy);
            break;
        case WM_NCCALCSIZE:
            // wParam tells whether this is a layout pass; the SIZE carries the available space in
            // and the wanted size out.
            if (auto* size = reinterpret_cast<SIZE*>(lParam)) *size = CalcContentSize(wParam != 0, *size);
            break;
        // Reported as handled with nothing done, unlike unknown messages, for which the call
        // returns false.
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSELEAVE:
            break;
        default:
            SetHandled(false);
            break;
    }
    // The flag belongs to the element, not to the call, so a nested message to the same element
    // overwrites it. Place sends one, WM_NCCALCSIZE, which this map also handles, so the flag is
    // still set here.
    return IsHandled();
}

LRESULT CUxWindow::SendElementMessage(CUxWindow* element, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!element) return 0;
    element->SetHandled(false);
    LRESULT result = 0;
    // An unhandled message gives 0 even if the map stored something in result.
    if (!element->ProcessMessage(message, wParam, lParam, result)) return 0;
    return result;
}

// Removal comes second, so a bit named in both ends up cleared. With state 0x01, adding 0x02 and
// removing 0x01 leaves 0x02 and returns 0x01. Nothing is repainted here.
UINT CUxWindow::ModifyState(UINT add, UINT remove) {
    const UINT previous = state_;
    state_ |= add;
    state_ &= ~remove;
    return previous;
}

bool CUxWindow::IsVisible(bool checkAncestors) const {
    if (state_ & UX_STATE_HIDDEN) return false;
    if (!checkAncestors) return true;
    // The depth bound guards against a parent chain that loops back on itself.
    int depth = 0;
    for (const CUxWindow* parent = GetParent(); parent && depth < 4096; parent = parent->GetParent(), ++depth) {
        if (parent->state_ & UX_STATE_HIDDEN) return false;
    }
    return true;
}

int CUxWindow::GetDepth() const {
    int depth = 0;
    // A chain that loops ends the count at 4096 instead of hanging.
    for (const CUxWindow* parent = GetParent(); parent && depth < 4096; parent = parent->GetParent()) ++depth;
    return depth;
}

bool CUxWindow::IsDisabled(bool checkAncestors) const {
    if (state_ & UX_STATE_DISABLED) return true;
    if (!checkAncestors) return false;
    int depth = 0;
    for (const CUxWindow* parent = GetParent(); parent && depth < 4096; parent = parent->GetParent(), ++depth) {
        if (parent->state_ & UX_STATE_DISABLED) return true;
    }
    return false;
}

void CUxWindow::SetInnerText(const std::wstring& text, UxTextKind kind) {
    innerText_ = kind == UxTextKind::kOutside ? UxOutsideText(text) : text;
    literalText_ = kind != UxTextKind::kOwn;
    // A 4-item position sets the size without regard to the text, so there is nothing to measure.
    if (position_.count == 4) return;
    const bool contentWidth = (sizeFlags_ & UX_WIDTH_CONTENT) != 0;
    const bool contentHeight = (sizeFlags_ & UX_HEIGHT_CONTENT) != 0;
    if (!contentWidth && !contentHeight) return;
    // The top left corner stays put and the right and bottom edges move: with left 10 and a
    // measured width of 50, right becomes 60.
    const SIZE size = QuerySize(false, SIZE{0, 0});
    if (contentWidth) rect_.right = rect_.left + size.cx;
    if (contentHeight) rect_.bottom = rect_.top + size.cy;
}

bool CUxWindow::RequestRedraw(const RECT& rect) const {
    if (!IsVisible(true) || !container_ || !::IsWindow(container_)) return false;
    // The record lives on the stack, so a receiver must not keep its address. It names the element
    // by handle, which can outlast the element; Find then answers null.
    UxNmRedraw record{};
    record.hdr.hwndFrom = nullptr;
    record.hdr.idFrom = static_cast<UINT_PTR>(static_cast<INT_PTR>(id_));
    record.hdr.code = UXN_REDRAW;
    record.element = handle_;
    record.rect = rect;
    SendUxNotify(container_, static_cast<WPARAM>(static_cast<INT_PTR>(id_)), &record.hdr);
    return true;
}

// --- sizing, placing, painting ---

HFONT CUxWindow::MeasureFont() const {
    HFONT font = style_.font;
    int depth = 0;
    for (const CUxWindow* parent = GetParent(); !font && parent && depth < 4096;
         parent = parent->GetParent(), ++depth) {
        font = parent->style_.font;
    }
    // The hover font is searched separately along the same chain, so an ancestor's hover font
    // beats the element's own normal font.
    if (state_ & UX_STATE_HOVER) {
        HFONT hover = style_.hoverFont;
        depth = 0;
        for (const CUxWindow* parent = GetParent(); !hover && parent && depth < 4096;
             parent = parent->GetParent(), ++depth) {
            hover = parent->style_.hoverFont;
        }
        if (hover) font = hover;
    }
    return font ? font : UxFontPool::GetFont(0);
}

SIZE CUxWindow::CalcContentSize(bool layout, SIZE available) const {
    if (position_.count == 4) return FourItemSize(position_, available.cx, available.cy);

    // Outside a layout pass the current rectangle is the limit; in one, it is the available space
    // measured from the current corner.
    RECT rect = rect_;
    if (layout) {
        rect.right = rect.left + available.cx;
        rect.bottom = rect.top + available.cy;
    }
    ::InflateRect(&rect, -style_.xMargin, -style_.yMargin);
    const UINT mode = GetTextFormat();
    // The low four bits are the horizontal and vertical alignment flags, dropped because only the
    // size is wanted. DT_CALCRECT makes DrawTextW measure without drawing.
    const UINT flags = (mode & ~0x0Fu) | DT_CALCRECT;
    // Wrapped text keeps its width and grows downwards, so it gets room here; DT_CALCRECT then
    // pulls the bottom up to the last line.
    if (mode & DT_WORDBREAK) rect.bottom = 0x7FFF;

    base::WindowDc screen(nullptr);
    // A memory context compatible with the screen is enough for measuring, so this works before
    // the element has a host window.
    base::UniqueMemoryDc dc(::CreateCompatibleDC(screen.Get()));
    if (dc) {
        base::SelectGuard font(dc.Get(), MeasureFont());
        ::DrawTextW(dc.Get(), UxDrawableText(innerText_).c_str(), -1, &rect, flags);
    }
    // The margins taken off before measuring are added back: text of 40 by 16 with margins 5 and 2
    // asks for 50 by 20.
    return SIZE{rect.right - rect.left + 2 * style_.xMargin, rect.bottom - rect.top + 2 * style_.yMargin};
}

// Asks by message rather than calling CalcContentSize, so an overriding map can give its own size.
// If the message is not handled and the SIZE is left untouched, the available size comes back.
SIZE CUxWindow::QuerySize(bool layout, SIZE available) {
    SIZE size = available;
    SendElementMessage(this, WM_NCCALCSIZE, layout ? 1 : 0, reinterpret_cast<LPARAM>(&size));
    return size;
}

// Moves the rectangle first, keeping its size, because measuring starts from its corner:
// (0,0,50,20) placed at (10,30) is (10,30,60,50) before the query. PlaceRect then gets the
// available space, the measured size, the size flags and the fixed lengths to form the final
// rectangle.
void CUxWindow::Place(int x, int y, int cx, int cy) {
    ::OffsetRect(&rect_, x - rect_.left, y - rect_.top);
    const SIZE size = QuerySize(true, SIZE{cx, cy});
    rect_ = PlaceRect(x, y, cx, cy, size, sizeFlags_, fixedWidth_, fixedHeight_);
}

UINT CUxWindow::GetTextFormat() const {
    // The text mode comes from a style class; only flags that cannot write to the text reach
    // DrawTextW (the style vocabulary strips the others already; text modes set in code pass here).
    const UINT mode = UxSafeTextMode(style_.textMode);
    return literalText_ ? mode | DT_NOPREFIX : mode;
}

// Shrinks a copy by the same margins CalcContentSize adds, so text in a content-sized rectangle
// has the room it was measured for.
void CUxWindow::DrawInnerText(HDC dc, const RECT& rect) const {
    if (innerText_.empty()) return;
    RECT textRect = rect;
    ::InflateRect(&textRect, -style_.xMargin, -style_.yMargin);
    ::DrawTextW(dc, UxDrawableText(innerText_).c_str(), -1, &textRect, GetTextFormat());
}

void CUxWindow::OnPaint(HDC dc) {
    if (!dc) return;
    // Must stay a named local: its destructor restores the context after the text is drawn.
    UxDcPreparer prepared(dc, *this);
    DrawInnerText(dc, rect_);
}

// --- device-context preparation ---

UxDcPreparer::UxDcPreparer(HDC dc, const CUxWindow& element) : dc_(dc) {
    const UxStyle& style = element.GetStyle();
    // Over a skin the text is drawn transparently, since an opaque background would paint boxes
    // over the picture.
    if (!style.skinName.empty()) {
        oldMode_ = ::SetBkMode(dc, TRANSPARENT);
        modeChanged_ = true;
    }
    if (UxStyle::IsSet(style.background)) {
        oldBackground_ = ::SetBkColor(dc, style.background);
        backgroundChanged_ = true;
    }
    // Unlike MeasureFont, this asks no ancestor: without a font in the element's own style the
    // context keeps the one it came with.
    HFONT font = style.font;
    COLORREF text = style.text;
    // Disabled wins over hover, and a disabled ancestor counts, so the hover font and text colour
    // are not applied inside a disabled parent.
    if (element.IsDisabled(true)) {
        if (UxStyle::IsSet(style.disabledText)) text = style.disabledText;
    } else if (element.GetState() & UX_STATE_HOVER) {
        if (style.hoverFont) font = style.hoverFont;
        if (UxStyle::IsSet(style.hoverText)) text = style.hoverText;
    }
    if (font) {
        oldFont_ = ::SelectObject(dc, font);
        // SelectObject reports failure as null or HGDI_ERROR; neither may be selected back later,
        // so the flag stays false.
        fontChanged_ = oldFont_ != nullptr && oldFont_ != HGDI_ERROR;
    }
    if (UxStyle::IsSet(text)) {
        oldText_ = ::SetTextColor(dc, text);
        textChanged_ = true;
    }
}

// Puts back just what the constructor changed, so the device context must outlive this object.
UxDcPreparer::~UxDcPreparer() {
    if (fontChanged_) ::SelectObject(dc_, oldFont_);
    if (textChanged_) ::SetTextColor(dc_, oldText_);
    if (modeChanged_) ::SetBkMode(dc_, oldMode_);
    if (backgroundChanged_) ::SetBkColor(dc_, oldBackground_);
}
