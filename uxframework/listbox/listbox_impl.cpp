// Rows drawn from an owner-filled element-tree template, mouse routing per row, tooltips and resets.
#include <windows.h>
#include <windowsx.h>
// windows.h first: these need its types.
#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/strings.h"
#include "tinyxml.h"
#include "uxframework/host/common_controls.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/drawable_text.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/listbox/listbox.h"
#include "uxframework/resources/layout_load.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/style.h"
#include "uxframework/resources/xml_document.h"
#include "uxframework/elements/window_registry.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"

namespace {

// The casts through SHORT and WORD keep the sign of each coordinate. A point at x = -3 is packed
// as 0xFFFD, and GET_X_LPARAM reads -3 back, which matters when a press is dragged out of its row.
LPARAM PointParam(POINT point) {
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(point.x)), static_cast<WORD>(static_cast<SHORT>(point.y)));
}

// Builds the position text for the template's root. A height of 24 gives "0,0,-0,24", and the
// longest int still fits the buffer with room to spare.
std::string TemplatePos(int height) {
    char text[48];
    wsprintfA(text, "0,0,-0,%d", height);
    return text;
}

// Moves and resizes nothing. SWP_FRAMECHANGED alone makes Windows work out the non-client area
// again, which is where the scroll bar lives.
void FrameChanged(HWND window) {
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

template <class T>
CUxListBoxImpl<T>::CUxListBoxImpl() = default;

template <class T>
CUxListBoxImpl<T>::~CUxListBoxImpl() {
    // The window goes while this part of the object still answers its messages.
    if (window_) ::DestroyWindow(window_);
}

// The hovered and pressed elements are stored as handles and looked up at each use, so no pointer
// is held across a template reload or a call to the owner. Zero stands for no element, and callers
// must expect null.
template <class T>
CUxWindow* CUxListBoxImpl<T>::FindElement(UINT handle) {
    return handle ? UxWindowRegistry::Find(handle) : nullptr;
}

// --- creation and template ---

template <class T>
HWND CUxListBoxImpl<T>::Create(HWND parent, int controlId) {
    const HWND window = CUxListBoxBase::Create(parent, controlId);
    if (!window) return nullptr;
    // A template loaded before the window existed got no container in LoadTemplate, so it is
    // attached here.
    template_.SetContainer(window);
    // The tooltip is made when the pointer first moves over the list.
    tooltipTried_ = false;
    return window;
}

template <class T>
TOOLINFOW CUxListBoxImpl<T>::ListTool() const {
    // The whole list is one tool of its parent's.
    TOOLINFOW tool{};
    // This size leaves out the structure's last field, so both older and newer versions of the
    // common controls accept it.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // The tool is identified by the pair of hwnd and uId. Adding it and updating its text must
    // both use the same pair, which is why both start from this record. Without TTF_SUBCLASS the
    // tooltip sees no mouse messages by itself, so RelayToTooltip has to pass them on.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = ::GetParent(window_);
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    tool.hinst = ::GetModuleHandleW(nullptr);
    return tool;
}

template <class T>
void CUxListBoxImpl<T>::CreateTooltip() {
    // Set before anything can fail, so a tooltip that cannot be made is not tried again at every
    // mouse message. Create clears the flag for a new window.
    tooltipTried_ = true;
    if (!window_ || !UxEnsureCommonControls()) return;
    // Tips show names and titles from outside: an "&" in them is text, not a mnemonic.
    tooltip_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_NOPREFIX, 0, 0, 0, 0, window_, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
    TOOLINFOW tool = ListTool();
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
}

template <class T>
bool CUxListBoxImpl<T>::LoadTemplateResource(unsigned id) {
    // A skin-folder template that cannot be used gives way to the built-in one.
    return UxResLoader::UseXml(id, [this](std::string_view text) { return LoadTemplate(text); });
}

// The old template is taken down before the new text is parsed. On failure the list therefore has
// no template at all, and its rows are drawn as plain background until another load succeeds.
template <class T>
bool CUxListBoxImpl<T>::LoadTemplate(std::string_view utf8) {
    // The press and the hover refer to elements of the old tree, so both are ended while those
    // elements still exist.
    CancelPush();
    if (CUxWindow* hover = FindElement(hoverElement_)) hover->ModifyState(0, UX_STATE_HOVER);
    hoverElement_ = 0;
    CUxWindow::SendElementMessage(&template_, WM_DESTROY, 0, 0);
    templateLoaded_ = false;
    templatePlaced_ = false;
    // No row is filled in now: the next PrepareTemplate asks the owner for its data again.
    templateRow_ = -1;
    paintAll_ = true;
    if (window_) ::InvalidateRect(window_, nullptr, FALSE);

    TiXmlDocument document;
    const TiXmlElement* root = ParseXml(document, utf8) ? document.RootElement() : nullptr;
    if (!root || root->ValueStr() != "listitem") return false;

    const int height = ParseDecimal(AttrText(root->Attribute("height")));
    if (height > kMaxTemplateRowHeight) {
        // Row bitmaps of gigabytes, and row offsets past the range of int after a few rows.
        UxReportDiagnostic(L"Layout refused: rows of " + std::to_wstring(height) +
                           L" pixels; nothing of it is loaded.");
        return false;
    }
    // With a height of zero or less, or one that is absent and parses to that, no elements are
    // loaded, yet the template still counts as loaded and the owner is still asked to fill its
    // rows.
    if (height > 0) {
        // The template states its height unscaled, while the bitmap is measured in pixels at the
        // window's scale.
        GrowRowBitmap(ClientSize().cx, UxScaled(height));
        UxLayoutLoadScope scope;
        template_.Load(*root);
        // A refused load may have built part of the tree. It is destroyed again so that no
        // half-made template is left behind.
        if (scope.Load().Refused()) {
            CUxWindow::SendElementMessage(&template_, WM_DESTROY, 0, 0);
            return false;
        }
        template_.SetAttribute("pos", TemplatePos(height), true);
        if (window_) template_.SetContainer(window_);
    }
    templateLoaded_ = true;
    return true;
}

// Zero and negative heights are stored as -1, which means that each row's height is asked of the
// owner. A positive height replaces the owner's answer in MeasureItem, FillTemplate and ResetRows.
template <class T>
void CUxListBoxImpl<T>::SetFixedRowHeight(int height) {
    fixedRowHeight_ = height > 0 ? height : -1;
    if (fixedRowHeight_ > 0) GrowRowBitmap(ClientSize().cx, UxScaled(fixedRowHeight_));
}

// --- the owner's operations on the template ---

template <class T>
bool CUxListBoxImpl<T>::SetElementText(int id, const std::wstring& text, UxTextKind kind) {
    CUxWindow* element = template_.FindChildById(id);
    if (!element) return false;
    element->SetInnerText(text, kind);
    return true;
}

template <class T>
bool CUxListBoxImpl<T>::SetElementAttribute(int id, std::string_view name, std::string_view utf8Value) {
    CUxWindow* element = template_.FindChildById(id);
    if (!element) return false;
    element->SetAttribute(name, utf8Value, false);
    return true;
}

template <class T>
bool CUxListBoxImpl<T>::SetElementAttributeW(int id, std::string_view name, const std::wstring& value) {
    return SetElementAttribute(id, name, base::WideToUtf8(value));
}

// The digits are written red first, although a COLORREF holds red in its lowest byte: RGB(255,
// 128, 0) becomes "FF8000". Six digits and the terminator fit in the eight characters.
template <class T>
bool CUxListBoxImpl<T>::SetElementColor(int id, std::string_view name, COLORREF color) {
    char text[8];
    wsprintfA(text, "%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return SetElementAttribute(id, name, text);
}

// Elements are not windows of their own. The show message goes straight to the element, with 1 to
// show it and 0 to hide it.
template <class T>
bool CUxListBoxImpl<T>::ShowElement(int id, bool show) {
    CUxWindow* element = template_.FindChildById(id);
    if (!element) return false;
    CUxWindow::SendElementMessage(element, WM_SHOWWINDOW, show ? 1 : 0, 0);
    return true;
}

// --- redraw requests ---

template <class T>
void CUxListBoxImpl<T>::RedrawRow(int index, bool forgetTemplate) {
    if (!window_ || !IsValidIndex(index)) return;
    if (forgetTemplate) templateRow_ = -1;
    ::SendMessageW(window_, UXLB_REDRAW, static_cast<WPARAM>(index), 0);
}

template <class T>
void CUxListBoxImpl<T>::RedrawAll() {
    if (!window_) return;
    templateRow_ = -1;
    // The frame holds only the scroll bar: it is changed when the new layout changed the bar. An
    // unchanged one needs no frame change, which costs as much again as painting the rows.
    const bool hadBar = HasScrollBar();
    // Read before the redraw, so that the bar's state can be compared with what the new layout
    // leaves.
    const std::optional<ListScrollState> before = ReadScrollBar();
    ::SendMessageW(window_, UXLB_REDRAW, 1, 1);
    // The window may be gone by the time the message returns, so the member is tested again.
    if (!window_) return;
    if (HasScrollBar() != hadBar || ReadScrollBar() != before) FrameChanged(window_);
}

// Works out the hover again after rows have moved under a mouse that did not, by replaying the
// last mouse position. It does nothing once the pointer has left the list, because OnMouseLeave
// forgets the position.
template <class T>
void CUxListBoxImpl<T>::RefreshHover() {
    if (!window_ || !hasLastPosition_) return;
    const int previousHoverRow = hoverRow_;
    CancelPush();
    if (CUxWindow* hover = FindElement(hoverElement_)) hover->ModifyState(0, UX_STATE_HOVER);
    hoverElement_ = 0;
    // With no hover row, OnMouseMove sees any row under the pointer as a new one and goes through
    // its whole row change. It also no longer knows the old row, which is why that row is
    // repainted at the end of this method. If row 5 was hovered and row 8 has scrolled under the
    // mouse, OnMouseMove repaints 8 and the last line repaints 5.
    hoverRow_ = -1;
    pushedRow_ = -1;
    templateRow_ = -1;
    OnMouseMove(lastKeys_, lastX_, lastY_);
    // The row that had the mouse before keeps a hover look unless it is painted again.
    if (previousHoverRow != hoverRow_) RedrawRow(previousHoverRow, true);
}

// Replaces all rows with count new ones, a negative count meaning none. Drawing is off from the
// reset until the row bitmap is large enough for the new rows, so nothing half-changed is painted.
template <class T>
void CUxListBoxImpl<T>::ResetRows(int count) {
    if (!window_) return;
    ::SendMessageW(window_, UXLB_SETREDRAW, 0, 0);
    // A press in progress belongs to a row that is about to be replaced: it must not click.
    CancelPush();
    hoverRow_ = -1;
    pushedRow_ = -1;
    templateRow_ = -1;
    ::SendMessageW(window_, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(window_, LB_SETCOUNT, static_cast<WPARAM>(std::max(0, count)), 0);
    int largest = fixedRowHeight_;
    // Without a fixed height the owner is asked for its tallest row, so the bitmap grows once here
    // and not again and again while rows are drawn.
    if (largest <= 0) {
        UxNmListMaxRowHeight record{};
        SendNotify(record.hdr, ListMaxRowHeight);
        largest = record.height;
    }
    // The owner's handler has just run and may have destroyed the list.
    if (!window_) return;
    GrowRowBitmap(ClientSize().cx, UxScaled(largest));
    ::SendMessageW(window_, UXLB_SETREDRAW, 1, 0);
    ::InvalidateRect(window_, nullptr, FALSE);
}

// --- row bitmap ---

template <class T>
void CUxListBoxImpl<T>::GrowRowBitmap(int width, int height) {
    // Remembered even if no bitmap can be made, because RecreateRowBitmap takes its height from
    // here.
    if (height > largestRowHeight_) largestRowHeight_ = height;
    const int needWidth = std::max({width, static_cast<int>(ClientSize().cx), rowCanvas_.Width(), 1});
    const int needHeight = std::max({largestRowHeight_, rowCanvas_.Height(), 1});
    if (rowCanvas_ && rowCanvas_.Width() >= needWidth && rowCanvas_.Height() >= needHeight) return;
    // No size was asked for and no row height is known yet, so a bitmap would serve nothing.
    if (width <= 0 && height <= 0 && largestRowHeight_ <= 0) return;
    base::WindowDc screen(nullptr);
    rowCanvas_ = base::MemoryCanvas(screen.Get(), needWidth, needHeight);
    if (rowCanvas_) {
        const RECT all{0, 0, needWidth, needHeight};
        ::FillRect(rowCanvas_.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
}

// Unlike GrowRowBitmap, this fits the bitmap to the client width exactly, so a narrower window
// gives memory back. With no client width or no known row height the present bitmap stays.
template <class T>
void CUxListBoxImpl<T>::RecreateRowBitmap() {
    const SIZE client = ClientSize();
    if (client.cx <= 0 || largestRowHeight_ <= 0) return;
    base::WindowDc screen(nullptr);
    rowCanvas_ = base::MemoryCanvas(screen.Get(), client.cx, largestRowHeight_);
    if (rowCanvas_) {
        const RECT all{0, 0, client.cx, largestRowHeight_};
        ::FillRect(rowCanvas_.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
}

// --- measuring and drawing rows ---

template <class T>
void CUxListBoxImpl<T>::MeasureItem(MEASUREITEMSTRUCT& record) {
    if (fixedRowHeight_ > 0) {
        record.itemHeight = static_cast<UINT>(fixedRowHeight_);
        return;
    }
    const int row = static_cast<int>(record.itemID);
    UxNmListRow notify{};
    notify.row = row;
    // The owner is told about hover and selection, so a row may be taller while it is hovered or
    // selected.
    notify.isHoverRow = row == hoverRow_ ? 1 : 0;
    notify.isSelectedRow = row == selected_ ? 1 : 0;
    notify.height = 0;
    SendNotify(notify.hdr, ListMeasureRow);
    // The field is unsigned: a negative answer would turn into a huge height, so it becomes zero.
    record.itemHeight = static_cast<UINT>(std::max(0, notify.height));
}

// Has the owner write one row's data into the shared template. The ListFillRow handler runs inside
// SendNotify and calls the SetElement methods and ShowElement; afterwards templateRow_ records
// whose data the tree holds.
template <class T>
void CUxListBoxImpl<T>::FillTemplate(int row) {
    if (!templateLoaded_ || !IsValidIndex(row)) return;
    UxNmListRow notify{};
    notify.row = row;
    notify.isHoverRow = row == hoverRow_ ? 1 : 0;
    notify.isSelectedRow = row == selected_ ? 1 : 0;
    notify.height = 0;
    SendNotify(notify.hdr, ListFillRow);
    const int height = fixedRowHeight_ > 0 ? fixedRowHeight_ : notify.height;
    template_.SetAttribute("pos", TemplatePos(height), false);
    templateRow_ = row;
}

// Makes the template show the given row, in two steps that are each skipped when not needed: the
// owner fills it, then its elements are laid out at the row's size. Callers check the row and
// templateRow_ again afterwards, since the owner's code may have run.
template <class T>
void CUxListBoxImpl<T>::PrepareTemplate(int row) {
    if (!templateLoaded_ || !IsValidIndex(row)) return;
    if (templateRow_ != row) FillTemplate(row);
    if (!IsValidIndex(row)) return;  // the owner changed the rows while filling
    const RECT& rect = items_[static_cast<std::size_t>(row)].rect;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const RECT& placed = template_.GetRect();
    // Layout depends only on the row's size. Going from one row of 300 by 40 to another of the
    // same size costs a fill but no new layout. A cleared templatePlaced_ forces the layout even
    // when the size matches.
    if (templatePlaced_ && placed.right - placed.left == width && placed.bottom - placed.top == height) return;
    // The position stays at zero: the template sits at the origin for every row, and DrawItem
    // moves the finished picture to the row's place.
    WINDOWPOS pos{};
    pos.cx = width;
    pos.cy = height;
    pos.flags = SWP_SHOWWINDOW;
    CUxWindow::SendElementMessage(&template_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    templatePlaced_ = true;
}

// Composes the row in the off-screen bitmap, with background, elements and focus mark in that
// order, and copies it to the window in one step, so the stages never show on screen.
template <class T>
void CUxListBoxImpl<T>::DrawItem(const DRAWITEMSTRUCT& record) {
    const int row = static_cast<int>(record.itemID);
    const RECT rect = record.rcItem;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || !IsValidIndex(row)) return;

    // Comes before the canvas is used, because filling the template runs the owner's code, which
    // can itself lead to drawing in the same bitmap.
    PrepareTemplate(row);
    GrowRowBitmap(width, height);
    if (!rowCanvas_) return;
    const HDC dc = rowCanvas_.Dc();

    // The bitmap still holds the previous row: start from the list's background.
    const RECT area{0, 0, width, height};
    const COLORREF previousBackground = ::SetBkColor(dc, background_);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
    ::SetBkColor(dc, previousBackground);

    // If the template does not hold this row after all, only the background is drawn, never
    // another row's data.
    if (templateLoaded_ && templateRow_ == row) {
        base::SelectGuard font(dc, UxFontPool::GetFont(0));
        const int previousMode = ::SetBkMode(dc, TRANSPARENT);
        // The template's hovered and pressed elements belong to one row only.
        CUxWindow* hover = row != hoverRow_ ? FindElement(hoverElement_) : nullptr;
        CUxWindow* pushed = row != pushedRow_ ? FindElement(pushedElement_) : nullptr;
        // ModifyState returns the state from before the change. Masking it keeps just the bit that
        // was really set, so putting it back after drawing cannot give an element a hover or press
        // it did not have.
        const UINT hoverBits = hover ? hover->ModifyState(0, UX_STATE_HOVER) & UX_STATE_HOVER : 0;
        const UINT pushedBits = pushed ? pushed->ModifyState(0, UX_STATE_PRESSED) & UX_STATE_PRESSED : 0;
        template_.RedrawRegion(dc, nullptr);
        if (pushed) pushed->ModifyState(pushedBits, 0);
        if (hover) hover->ModifyState(hoverBits, 0);
        ::SetBkMode(dc, previousMode);
    }
    if (hasFocus_ && row == selected_) DrawFocusMark(dc, area);
    ::BitBlt(record.hDC, rect.left, rect.top, width, height, dc, 0, 0, SRCCOPY);
}

template <class T>
void CUxListBoxImpl<T>::DrawFocusMark(HDC dc, const RECT& rect) {
    // The skin folder may restyle the mark; without a skin for it the system's dotted rectangle
    // still shows where the keyboard is.
    CUxSkinBase* skin = nullptr;
    if (UxStylePool::Has(kFocusStyleClass)) {
        const std::string& name = UxStylePool::Get(kFocusStyleClass).skinName;
        if (!name.empty()) skin = UxSkinPool::Get(name);
    }
    if (skin) {
        skin->Draw(dc, rect, 0);
        return;
    }
    // Drawn one pixel inside the row's edge.
    RECT inner = rect;
    ::InflateRect(&inner, -1, -1);
    // DrawFocusRect inverts pixels in a pattern that depends on the text and background colours.
    // They are fixed to black and white so that the mark does not vary with what the elements left
    // in the device context.
    const COLORREF previousText = ::SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF previousBack = ::SetBkColor(dc, RGB(0xFF, 0xFF, 0xFF));
    ::DrawFocusRect(dc, &inner);
    ::SetBkColor(dc, previousBack);
    ::SetTextColor(dc, previousText);
}

// --- hit testing and mouse routing ---

template <class T>
CUxWindow* CUxListBoxImpl<T>::HitTestRow(int row, int x, int y, POINT& inRow) {
    if (!templateLoaded_ || !IsValidIndex(row)) return nullptr;
    PrepareTemplate(row);
    if (!IsValidIndex(row) || templateRow_ != row) return nullptr;
    const RECT& rect = items_[static_cast<std::size_t>(row)].rect;
    // Elements are placed relative to the row. In a row whose top is at 80, a point at y = 95 is
    // tested at 15.
    inRow = POINT{x - rect.left, y - rect.top};
    return FindElement(template_.HitTest(inRow.x, inRow.y, TRUE));
}

template <class T>
void CUxListBoxImpl<T>::UpdateTip(const std::wstring& text) {
    // Kept in a member because the tool record points into its buffer.
    tipText_ = UxDrawableText(text);
    if (!tooltip_ || !window_) return;
    TOOLINFOW tool = ListTool();
    tool.lpszText = tipText_.data();
    tipFont_.Apply(tooltip_);
    ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Creates the tooltip on first use, then hands it a copy of the message, from which it times when
// to show and hide the tip.
template <class T>
void CUxListBoxImpl<T>::RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!tooltip_ && !tooltipTried_) CreateTooltip();
    if (!tooltip_) return;
    MSG relayed{};
    relayed.hwnd = window_;
    relayed.message = message;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    ::SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

template <class T>
void CUxListBoxImpl<T>::OnMouseMove(WPARAM keys, int x, int y) {
    // Kept for RefreshHover, which replays this position after scrolling.
    lastKeys_ = keys;
    lastX_ = x;
    lastY_ = y;
    hasLastPosition_ = true;
    // The pointer has just come in. Windows reports a leave once per request, so tracking is asked
    // for again after each WM_MOUSELEAVE; if the request fails, the next move tries again.
    if (!tracking_) {
        templateRow_ = -1;
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window_;
        tracking_ = ::TrackMouseEvent(&track) != FALSE;
    }

    const int row = ItemFromPoint(x, y);
    if (row != hoverRow_) {
        if (CUxWindow* old = FindElement(hoverElement_); old && !old->IsDisabled(true)) {
            old->ModifyState(0, UX_STATE_HOVER);
            CUxWindow::SendElementMessage(old, WM_MOUSELEAVE, 0, 0);
        }
        hoverElement_ = 0;
        const int oldRow = hoverRow_;
        // Changed before the two redraws, so that each row is filled and painted with its new
        // hover flag.
        hoverRow_ = row;
        RedrawRow(oldRow, true);
        RedrawRow(row, true);
        UpdateTip(std::wstring());
    }

    // Hit-tested against the template filled for this row as the hover row, so elements that only
    // the hovered row shows can be hit.
    POINT inRow{0, 0};
    CUxWindow* element = HitTestRow(hoverRow_, x, y, inRow);
    if (!element) return;
    CUxWindow::SendElementMessage(element, WM_MOUSEMOVE, keys, PointParam(inRow));
    // Still the same element: its look and the tip stay as they are.
    if (element->GetHandle() == hoverElement_) return;

    if (CUxWindow* previous = FindElement(hoverElement_); previous && !previous->IsDisabled(true)) {
        previous->ModifyState(0, UX_STATE_HOVER);
        // Only an element's state changed, so the row's data is kept and the owner is not asked
        // again.
        if (previous->NeedRedrawOnStateChange()) RedrawRow(hoverRow_, false);
        CUxWindow::SendElementMessage(previous, WM_MOUSELEAVE, 0, 0);
    }
    if (!element->IsDisabled(true)) {
        element->ModifyState(UX_STATE_HOVER, 0);
        if (element->NeedRedrawOnStateChange()) RedrawRow(hoverRow_, false);
    }
    // Stored for a disabled element too. It gets no hover look, but its tip is shown and it is not
    // treated as new at each move.
    hoverElement_ = element->GetHandle();
    // The redraws above may have left another row's data in the template. The tip must come from
    // the hovered row.
    if (templateRow_ != hoverRow_) FillTemplate(hoverRow_);
    UpdateTip(element->GetTip());
}

template <class T>
void CUxListBoxImpl<T>::OnMouseLeave() {
    UpdateTip(std::wstring());
    tracking_ = false;
    // From here on RefreshHover has no position to replay, so scrolling cannot bring a hover back
    // while the pointer is elsewhere.
    hasLastPosition_ = false;
    if (CUxWindow* hover = FindElement(hoverElement_)) {
        hover->ModifyState(0, UX_STATE_HOVER);
        CUxWindow::SendElementMessage(hover, WM_MOUSELEAVE, 0, 0);
    }
    hoverElement_ = 0;
    // The row loses its hover look: it is painted after the hover row is cleared.
    const int oldRow = hoverRow_;
    hoverRow_ = -1;
    RedrawRow(oldRow, true);
}

template <class T>
void CUxListBoxImpl<T>::SelectRow(int row) {
    // Read first, because the message changes selected_. Both rows are filled again, since the
    // owner may fill a selected row differently.
    const int old = selected_;
    ::SendMessageW(window_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    if (old == row) return;
    RedrawRow(old, true);
    RedrawRow(row, true);
}

// The part that single and double clicks share: take the focus, select the row, then hit-test.
// Selecting comes first so that the template is filled for the row as a selected one, and elements
// shown only there can be hit.
template <class T>
CUxWindow* CUxListBoxImpl<T>::PressRow(int x, int y, int& row, POINT& inRow) {
    if (focusOnClick_ && ::GetFocus() != window_) {
        // Taking the focus calls OnFocusChange at once. The flag keeps it from selecting the first
        // visible row just before the click selects its own.
        ScopedFlag pressing(inPress_);
        ::SetFocus(window_);
    }
    row = ItemFromPoint(x, y);
    SelectRow(row);
    inRow = POINT{0, 0};
    return HitTestRow(row, x, y, inRow);
}

template <class T>
void CUxListBoxImpl<T>::OnLeftButtonDown(WPARAM keys, int x, int y) {
    int row = -1;
    POINT inRow{0, 0};
    CUxWindow* element = BeginPush(PushButton::Left, x, y, row, inRow);
    if (!element) return;
    element->ModifyState(UX_STATE_PRESSED, 0);
    CUxWindow::SendElementMessage(element, WM_LBUTTONDOWN, keys, PointParam(inRow));
    if (element->NeedRedrawOnStateChange()) RedrawRow(row, false);
}

template <class T>
void CUxListBoxImpl<T>::OnLeftButtonDoubleClick(WPARAM keys, int x, int y) {
    // The first click of the pair has clicked already: the second press reports the double click
    // and arms no click of its own.
    int row = -1;
    POINT inRow{0, 0};
    CUxWindow* element = PressRow(x, y, row, inRow);
    if (!element || element->IsDisabled(true)) return;
    CUxWindow::SendElementMessage(element, WM_LBUTTONDBLCLK, keys, PointParam(inRow));
    // Reported with whatever id the element has, zero included, unlike a single click.
    NotifyClick(ListDoubleClick, row, element->GetId());
}

template <class T>
void CUxListBoxImpl<T>::NotifyClick(UINT code, int row, int elementId) {
    UxNmListClick record{};
    record.row = row;
    record.elementId = elementId;
    SendNotify(record.hdr, code);
}

// Starts a press and takes the mouse capture, so the release arrives even outside the list. It
// returns null, with nothing armed, when there is no element, when the element is disabled, or
// when the list already holds the capture for an earlier press.
template <class T>
CUxWindow* CUxListBoxImpl<T>::BeginPush(PushButton button, int x, int y, int& row, POINT& inRow) {
    CUxWindow* element = PressRow(x, y, row, inRow);
    if (!element || element->IsDisabled(true) || ::GetCapture() == window_) return nullptr;
    ::SetCapture(window_);
    captured_ = true;
    // The pressed element counts as the hovered one even if no mouse move came before, because
    // EndPush compares the two.
    hoverElement_ = element->GetHandle();
    pushedElement_ = element->GetHandle();
    pushedBy_ = button;
    pushedRow_ = row;
    return element;
}

// Ends a press and decides whether it was a click. When null is returned because no press by this
// button is open, row and click keep the caller's values.
template <class T>
CUxWindow* CUxListBoxImpl<T>::EndPush(PushButton button, int& row, bool& click) {
    if (captured_) {
        // Cleared before the release: ReleaseCapture sends WM_CAPTURECHANGED at once, and with the
        // flag still set OnCaptureChanged would cancel the press and lose the click.
        captured_ = false;
        if (::GetCapture() == window_) ::ReleaseCapture();
    }
    if (pushedBy_ != button) return nullptr;
    CUxWindow* element = FindElement(pushedElement_);
    row = pushedRow_;
    // A click needs the release over the same element of the same row. One element stands for
    // every row, so its handle alone is not enough: pressed in row 3 and released over the same
    // button in row 4, hoverRow_ is 4 and nothing is clicked.
    click = element && pushedElement_ == hoverElement_ && hoverRow_ == row && IsValidIndex(row) && templateLoaded_;
    pushedElement_ = 0;
    pushedRow_ = -1;
    pushedBy_ = PushButton::None;
    return element;
}

template <class T>
CUxWindow* CUxListBoxImpl<T>::SendReleaseInRow(UINT handle, int row, UINT message, WPARAM keys, int x, int y) {
    PrepareTemplate(row);
    // Looked up only after PrepareTemplate, since the owner's fill code may have replaced the
    // template. The same goes for the row check below.
    CUxWindow* element = FindElement(handle);
    if (!element || !IsValidIndex(row)) return nullptr;
    const RECT& rect = items_[static_cast<std::size_t>(row)].rect;
    CUxWindow::SendElementMessage(element, message, keys, PointParam(POINT{x - rect.left, y - rect.top}));
    return element;
}

template <class T>
void CUxListBoxImpl<T>::OnLeftButtonUp(WPARAM keys, int x, int y) {
    int row = -1;
    bool click = false;
    CUxWindow* element = EndPush(PushButton::Left, row, click);
    if (!element) return;

    // Released before anything is painted or reported, so the row never shows a stale press.
    element->ModifyState(0, UX_STATE_PRESSED);
    const UINT handle = element->GetHandle();
    // A check box or radio button changed itself: the owner fills the row from its own data again.
    const bool forget = element->IsClass("check") || element->IsClass("radio");
    // Links and click handlers run the owner's code, which may close the list or create it anew.
    // Comparing with this copy afterwards shows whether the same window is still there.
    const HWND window = window_;
    if (click) {
        element = SendReleaseInRow(handle, row, WM_LBUTTONUP, keys, x, y);
        if (element) {
            // Both values are copied before either is acted on, because the element may not
            // outlive the owner's handler. A link takes precedence over the id, and an element
            // with neither reports no click.
            const std::wstring href = element->GetHref();
            const int id = element->GetId();
            if (!href.empty()) {
                OpenLink(href);
            } else if (id != 0) {
                NotifyClick(ListClick, row, id);
            }
            if (!::IsWindow(window) || window_ != window) return;
        }
    }
    // Runs without a click too, so that a press released elsewhere loses its pressed look.
    RedrawRow(row, forget);
}

// Drops a press without a click. It leaves the mouse capture alone: if captured_ is set, the later
// button release gives the capture back through EndPush, which then finds no press to report.
template <class T>
void CUxListBoxImpl<T>::CancelPush() {
    CUxWindow* element = FindElement(pushedElement_);
    const int row = pushedRow_;
    // Cleared before the redraw, so painting the row finds no press in progress.
    pushedElement_ = 0;
    pushedRow_ = -1;
    pushedBy_ = PushButton::None;
    if (!element) return;
    element->ModifyState(0, UX_STATE_PRESSED);
    if (element->NeedRedrawOnStateChange()) RedrawRow(row, false);
}

template <class T>
void CUxListBoxImpl<T>::OnCaptureChanged(HWND gainer) {
    // Losing the capture in the middle of a press (another window took it): no click follows.
    if (!captured_ || gainer == window_) return;
    captured_ = false;
    CancelPush();
}

template <class T>
bool CUxListBoxImpl<T>::OnSetCursor(LPARAM lParam) {
    // The low word is the hit-test code. Outside the client area the hovered element has no say in
    // the cursor.
    CUxWindow* hover = LOWORD(lParam) == HTCLIENT ? FindElement(hoverElement_) : nullptr;
    if (hover && !hover->IsDisabled(true)) {
        hover->SetCursor();
    } else {
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
    // Returning true stops further processing, which could replace the cursor just set.
    return true;
}

template <class T>
void CUxListBoxImpl<T>::OnSize() {
    if (inSize_) return;
    // Laying out the rows can show or hide the scroll bar, which changes the client size and sends
    // WM_SIZE again. The flag stops that nested call.
    ScopedFlag sizing(inSize_);
    RecreateRowBitmap();
    const SIZE client = ClientSize();
    if (templateLoaded_) {
        // Gives the template the whole client area for now. PrepareTemplate lays it out again for
        // any row whose size differs.
        WINDOWPOS pos{};
        pos.cx = client.cx;
        pos.cy = client.cy;
        pos.flags = SWP_SHOWWINDOW;
        CUxWindow::SendElementMessage(&template_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        templatePlaced_ = true;
    }
    ::SendMessageW(window_, UXLB_REDRAW, 0, 1);
    // The scroll bar appearing or going sends this from inside the layout, which redraws the frame.
    if (!inLayout_) FrameChanged(window_);
}

// --- keyboard ---

template <class T>
int CUxListBoxImpl<T>::FirstVisibleRow() {
    // Row rectangles are out of date while the layout is dirty. With redrawing switched off the
    // layout waits, and the old rectangles are used.
    if (layoutDirty_ && redrawEnabled_) Layout();
    const int clientHeight = ClientSize().cy;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (ListRowVisible(items_[i].rect, clientHeight)) return static_cast<int>(i);
    }
    // With rows present but none in view, the first row is the starting point; -1 means that there
    // are no rows.
    return items_.empty() ? -1 : 0;
}

// The index is checked here, so callers may pass a target of -1 and simply get false.
template <class T>
bool CUxListBoxImpl<T>::SelectRowAndShow(int row) {
    if (!window_ || !IsValidIndex(row)) return false;
    SelectRow(row);
    if (!window_) return false;
    ::SendMessageW(window_, UXLB_ENSUREVISIBLE, static_cast<WPARAM>(row), 0);
    return true;
}

template <class T>
void CUxListBoxImpl<T>::OnFocusChange(bool focused) {
    hasFocus_ = focused;
    typeAhead_.Reset();
    // The keyboard needs a row to start from: the first one in view, unless a click chooses one.
    if (focused && !inPress_ && !IsValidIndex(selected_) && !items_.empty()) {
        SelectRowAndShow(FirstVisibleRow());
        return;
    }
    // Only the focus mark comes or goes, so the row's data is not asked for again.
    RedrawRow(selected_, false);
}

// Reports a key for the selected row, or for row -1 when nothing is selected. The row is scrolled
// into view first, so a menu opened by the owner has a visible row to stand at. The result is true
// only if the owner set handled.
template <class T>
bool CUxListBoxImpl<T>::NotifyKey(int key) {
    if (IsValidIndex(selected_)) ::SendMessageW(window_, UXLB_ENSUREVISIBLE, static_cast<WPARAM>(selected_), 0);
    UxNmListKey record{};
    record.row = IsValidIndex(selected_) ? selected_ : -1;
    record.key = key;
    record.modifiers = (::GetKeyState(VK_SHIFT) < 0 ? ListKeyShift : 0) | (::GetKeyState(VK_CONTROL) < 0 ? ListKeyControl : 0);
    record.handled = 0;
    SendNotify(record.hdr, ListKeyDown);
    return record.handled != 0;
}

template <class T>
bool CUxListBoxImpl<T>::OnKeyDown(int key) {
    if (IsListNavigationKey(key)) {
        // Moving by key ends the text typed so far: the next character starts a new search.
        typeAhead_.Reset();
        if (layoutDirty_ && redrawEnabled_) Layout();
        std::vector<RECT> rects;
        rects.reserve(items_.size());
        for (const Item& item : items_) rects.push_back(item.rect);
        const int target = ListNavigationTarget(key, selected_, rects.data(), rects.size(), ClientSize().cy);
        // The key counts as used even when there is no row to go to, so it is not passed on at
        // either end of the list.
        SelectRowAndShow(target);
        return true;
    }
    // The context-menu key; taken here, the default processing cannot turn it into a second
    // request.
    if (key == VK_APPS) {
        NotifyKey(VK_APPS);
        return true;
    }
    return NotifyKey(key);
}

template <class T>
std::wstring CUxListBoxImpl<T>::RowText(int row) {
    UxNmListRowText record{};
    record.row = row;
    SendNotify(record.hdr, ListRowText);
    // The owner may fill the buffer to its last character, so termination is forced. A row the
    // owner gives no text for reads as an empty string, as the record starts zeroed.
    record.text[std::size(record.text) - 1] = L'\0';
    return record.text;
}

template <class T>
bool CUxListBoxImpl<T>::OnChar(wchar_t character) {
    // Control characters (Enter, Esc, Tab, Backspace) are keys, not text; a space only continues
    // a text.
    if (character < 0x20 || character == 0x7F) return false;
    // A tick source, when set, replaces the system clock in deciding whether a character continues
    // the text typed before.
    const unsigned long long now = tickSource_ ? tickSource_() : ::GetTickCount64();
    if (character == L' ' && !typeAhead_.Continues(now)) return false;
    const ListTypeAhead::Search search = typeAhead_.Add(character, now);
    const HWND window = window_;
    // Each row's text is asked of the owner during the search. If a handler closes the list, the
    // remaining rows read as empty and nothing more is sent.
    const int row = ListFindRowByPrefix(GetItemCount(), selected_, search, [this, window](int r) {
        return window_ == window && IsValidIndex(r) ? RowText(r) : std::wstring();
    });
    if (row >= 0 && window_ == window) SelectRowAndShow(row);
    // A character that matches no row still counts as used.
    return true;
}

// --- message map ---

template <class T>
bool CUxListBoxImpl<T>::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message >= WM_MOUSEFIRST && message <= 0x20D) RelayToTooltip(message, wParam, lParam);

    // Compared after the base class has run, to tell whether the message really scrolled the rows.
    const int offsetBefore = offset_;
    if (CUxListBoxBase::ProcessWindowMessage(window, message, wParam, lParam, result)) {
        // Rows moved under a resting mouse: the row under it is the hovered one now.
        if (message == WM_MOUSEWHEEL && offset_ != offsetBefore && tracking_) RefreshHover();
        return true;
    }

    SetMsgHandled(true);
    switch (message) {
        case WM_MOUSEMOVE:
            OnMouseMove(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            break;
        case WM_LBUTTONDOWN:
            OnLeftButtonDown(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_LBUTTONUP:
            OnLeftButtonUp(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_LBUTTONDBLCLK:
            OnLeftButtonDoubleClick(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_CAPTURECHANGED:
            OnCaptureChanged(reinterpret_cast<HWND>(lParam));
            SetMsgHandled(false);
            break;
        case WM_SETCURSOR:
            result = OnSetCursor(lParam) ? TRUE : FALSE;
            break;
        case WM_SETFOCUS:
            OnFocusChange(true);
            SetMsgHandled(false);
            break;
        case WM_KILLFOCUS:
            OnFocusChange(false);
            SetMsgHandled(false);
            break;
        case WM_GETDLGCODE:
            // In a dialog the arrow keys would otherwise move the focus between controls, and
            // characters would be taken as mnemonics.
            result = DLGC_WANTARROWS | DLGC_WANTCHARS;
            break;
        case WM_KEYDOWN:
            if (!OnKeyDown(static_cast<int>(wParam))) SetMsgHandled(false);
            break;
        case WM_SYSKEYDOWN:
            // Shift+F10 asks for the row's menu; F10 alone and Alt combinations stay the system's.
            if (wParam == VK_F10 && ::GetKeyState(VK_SHIFT) < 0) {
                NotifyKey(VK_APPS);
                swallowF10Up_ = true;
            } else {
                SetMsgHandled(false);
            }
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // The release of a menu key that was used here would ask for the menu (or the menu
            // bar) once more.
            if (wParam == VK_APPS && message == WM_KEYUP) break;
            if (wParam == VK_F10 && swallowF10Up_) {
                swallowF10Up_ = false;
                break;
            }
            SetMsgHandled(false);
            break;
        case WM_CHAR:
            if (!OnChar(static_cast<wchar_t>(wParam))) SetMsgHandled(false);
            break;
        case WM_CONTEXTMENU:
            // From the keyboard (no position): the focused row's menu.
            if (static_cast<DWORD>(lParam) == 0xFFFFFFFF) {
                NotifyKey(VK_APPS);
            } else {
                SetMsgHandled(false);
            }
            break;
        case WM_SIZE:
            OnSize();
            break;
        case kUxDpiChangedAfterParent:
            // The window's DPI changed: rows are measured, placed and filled again at the new scale.
            templatePlaced_ = false;
            templateRow_ = -1;
            layoutDirty_ = true;
            OnSize();
            Layout();
            paintAll_ = true;
            ::InvalidateRect(window_, nullptr, FALSE);
            break;
        case WM_VSCROLL:
            // The base class has already scrolled by now, though it reports this message as
            // unhandled, so the hover is refreshed here and not next to the wheel's.
            if (offset_ != offsetBefore && tracking_) RefreshHover();
            SetMsgHandled(false);
            break;
        case WM_DESTROY:
            tooltip_ = nullptr;  // owned by the list window, destroyed with it
            // The window is going away with any capture and tracking, so a later window starts
            // with neither.
            captured_ = false;
            tracking_ = false;
            SetMsgHandled(false);
            break;
        default:
            if (message >= 0x2000 && message < 0x2400) {
                // A control message the parent reflected back: default processing of the original.
                result = ::DefWindowProcW(window, message - 0x2000, wParam, lParam);
                break;
            }
            SetMsgHandled(false);
            break;
    }
    return IsMsgHandled();
}

// The member bodies are in this source file, where other translation units cannot instantiate
// them. A list built on another base class needs its own line here, or it will not link.
template class CUxListBoxImpl<CUxListBox>;
