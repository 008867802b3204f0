// The list window: class, item array, list-box messages, layout, scrolling and painting.
#include <windows.h>
#include <windowsx.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>

#include "base/startup_trace.h"
#include "base/strings.h"
#include "uxframework/elements/notify.h"
#include "uxframework/listbox/listbox_layout.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/host/layer.h"
#include "uxframework/listbox/listbox.h"

namespace {

// The page size is unsigned in SCROLLINFO, so a negative one is raised to 0 first; -1 would
// otherwise arrive as 4294967295.
void WriteScrollState(HWND window, const ListScrollState& state, BOOL redraw) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    info.nMin = state.min;
    info.nMax = state.max;
    info.nPage = static_cast<UINT>(std::max(0, state.page));
    info.nPos = state.pos;
    ::SetScrollInfo(window, SB_VERT, &info, redraw);
}

// The opener lives in a function-local static, built on first use, so one opener serves all lists
// rather than one list at a time.
CUxListBoxBase::LinkOpener& Opener() {
    static CUxListBoxBase::LinkOpener opener;
    return opener;
}

}  // namespace

// The setting replaces the previous opener for all lists. An empty opener brings back the
// ShellExecuteW path in OpenLink.
void CUxListBoxBase::SetLinkOpener(LinkOpener opener) { Opener() = std::move(opener); }

// An href that IsOpenableLink refuses is dropped silently. An installed opener takes the link over
// completely; the shell is used when there is none.
void CUxListBoxBase::OpenLink(const std::wstring& href) {
    if (!IsOpenableLink(href)) return;
    if (const LinkOpener& opener = Opener()) {
        opener(href);
        return;
    }
    ::ShellExecuteW(nullptr, L"open", href.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

CUxListBoxBase::CUxListBoxBase() = default;

CUxListBoxBase::~CUxListBoxBase() { DestroyDetached(); }

// Does nothing when the window is already gone, because WM_NCDESTROY clears window_ in WindowProc.
void CUxListBoxBase::DestroyDetached() {
    if (!window_) return;
    // The derived parts are gone already: the window's last messages get default processing.
    const HWND window = window_;
    // Both links between object and window are cut before DestroyWindow. WindowProc then finds no
    // object for the messages sent during destruction, so neither ProcessWindowMessage nor
    // OnFinalMessage runs on a half-destroyed object.
    window_ = nullptr;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
}

WNDPROC CUxListBoxBase::GetWindowProc() const { return &CUxListBoxBase::WindowProc; }

// Called from WindowProc as the last step of WM_NCDESTROY, when window_ is already null; the
// handle is passed in for that reason. It is not called when DestroyDetached ends the window.
void CUxListBoxBase::OnFinalMessage(HWND /*window*/) {}

// Left empty, this keeps the height already in the record: Layout fills itemHeight beforehand and
// reads it back afterwards.
void CUxListBoxBase::MeasureItem(MEASUREITEMSTRUCT& /*record*/) {}

void CUxListBoxBase::DrawItem(const DRAWITEMSTRUCT& /*record*/) {}

// The class is registered once, on the first call, under a name that stays allocated for the life
// of the module.
const wchar_t* CUxListBoxBase::RegisterWindowClass() {
    static std::wstring name;
    static std::once_flag once;
    std::call_once(once, [] {
        // The address of this static makes the name unique within the process. Another module
        // holding its own copy of this code has a different address, so the two classes do not
        // collide.
        static int anchor = 0;
        name = base::FormatW(L"UxListBox:%p", static_cast<void*>(&anchor));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = kClassStyle;
        wc.lpfnWndProc = &CUxListBoxBase::WindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = name.c_str();
        ::RegisterClassExW(&wc);
    });
    return name.c_str();
}

// Refuses a second window while one exists. The window starts at 0 by 0, so nothing is laid out or
// painted until it is given a size.
HWND CUxListBoxBase::Create(HWND parent, int controlId) {
    if (window_) return nullptr;
    const wchar_t* className = RegisterWindowClass();
    // Passing this as the creation parameter is how WindowProc learns which object the window
    // belongs to. window_ is set during WM_NCCREATE, before this call returns.
    return ::CreateWindowExW(0, className, nullptr, kWindowStyle, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), ::GetModuleHandleW(nullptr),
                             this);
}

LRESULT CALLBACK CUxListBoxBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CUxListBoxBase* self = nullptr;
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The pointer given to CreateWindowExW in Create. From here on it is read back from
        // GWLP_USERDATA.
        self = static_cast<CUxListBoxBase*>(create->lpCreateParams);
        if (self) {
            self->window_ = window;
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    } else {
        self = reinterpret_cast<CUxListBoxBase*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    // Messages that arrive before WM_NCCREATE, or after the object has let go of the window, have
    // no object and get default processing.
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);

    LRESULT result = 0;
    bool handled = false;
    // Rows are measured, laid out, painted and hit-tested at the DPI of the list's monitor.
    UxWindowMessageDpiScope dpi(window, message);
    try {
        handled = self->ProcessWindowMessage(window, message, wParam, lParam, result);
    } catch (...) {
        // Nothing may unwind through the system's dispatcher; the message counts as answered.
        handled = true;
        result = 0;
    }
    if (!handled) result = ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // window_ is cleared before OnFinalMessage, so an override sees an object without a
        // window. The object is not used by this function after that call; only the local result
        // is returned.
        self->window_ = nullptr;
        self->OnFinalMessage(window);
    }
    return result;
}

int CUxListBoxBase::ControlId() const { return window_ ? ::GetDlgCtrlID(window_) : 0; }

// Completes the header and sends it to the parent, returning the parent's answer. Without a window
// or a parent the answer is 0, the same as from a parent that returns 0.
LRESULT CUxListBoxBase::SendNotify(NMHDR& header, UINT code) {
    if (!window_) return 0;
    const int id = ControlId();
    header.hwndFrom = window_;
    // Widening through INT_PTR keeps the sign of the id: -1 stays -1 at pointer width instead of
    // becoming 4294967295 on 64-bit.
    header.idFrom = static_cast<UINT_PTR>(static_cast<INT_PTR>(id));
    header.code = code;
    const HWND parent = ::GetParent(window_);
    if (!parent) return 0;
    return SendUxNotify(parent, static_cast<WPARAM>(static_cast<INT_PTR>(id)), &header);
}

// Gives 0 by 0 when there is no window; Layout and the paint methods take an empty size as a
// reason to stop.
SIZE CUxListBoxBase::ClientSize() const {
    RECT client{0, 0, 0, 0};
    if (window_) ::GetClientRect(window_, &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

// The style bit is the test for a scroll bar, which is why ApplyScrollPlan clears that bit to
// remove one.
bool CUxListBoxBase::HasScrollBar() const {
    return window_ && (::GetWindowLongPtrW(window_, GWL_STYLE) & WS_VSCROLL) != 0;
}

// Returns the rectangle from the last finished layout and does not start a new one, unlike
// LB_GETITEMRECT. On a bad index rect is left untouched.
bool CUxListBoxBase::GetItemRect(int index, RECT& rect) const {
    if (!IsValidIndex(index)) return false;
    rect = items_[static_cast<std::size_t>(index)].rect;
    return true;
}

void CUxListBoxBase::SetBackgroundColor(COLORREF color) {
    background_ = color;
    // Without this flag the next WM_PAINT would copy the existing canvas, still filled with the
    // old colour.
    paintAll_ = true;
    if (window_) ::InvalidateRect(window_, nullptr, FALSE);
}

// --- layout ---

void CUxListBoxBase::Layout() {
    if (!layoutDirty_) return;
    if (inLayout_) return;  // a WM_SIZE from the scroll bar appearing: the running layout finishes
    // An empty client area returns with layoutDirty_ still set, so the layout is done later, once
    // the window has a size.
    SIZE client = ClientSize();
    if (client.cx <= 0 || client.cy <= 0) return;
    ScopedFlag layingOut(inLayout_);

    // Heights first (the owner may answer anything, even change the items: re-check the bounds).
    std::vector<int> heights;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        MEASUREITEMSTRUCT record{};
        record.CtlType = ODT_LISTBOX;
        record.CtlID = static_cast<UINT>(ControlId());
        record.itemID = static_cast<UINT>(i);
        // This width comes from the client area before the scroll bar is decided; the row
        // rectangles below use the width after it.
        record.itemWidth = static_cast<UINT>(ListRowWidth(ColumnWidth(), client.cx));
        // The owner starts from the stored height, for example one set with LB_SETITEMHEIGHT, and
        // may replace it.
        record.itemHeight = static_cast<UINT>(std::max(0, items_[i].height));
        // Going through a 32-bit unsigned type stops sign extension: data of -1 reaches the owner
        // as 0xFFFFFFFF with the upper half zero on 64-bit.
        record.itemData = static_cast<ULONG_PTR>(static_cast<std::uint32_t>(items_[i].data));
        MeasureItem(record);
        // The item may have been removed while the owner was measuring it, so its index is checked
        // again before the height is stored.
        if (i < items_.size()) items_[i].height = static_cast<int>(record.itemHeight);
    }
    heights.reserve(items_.size());
    // Heights are kept as the owner gives them, in pixels at 96 DPI; rows take them at the current DPI.
    for (const Item& item : items_) heights.push_back(UxScaled(item.height));

    // The scroll bar must be settled before the rectangles are computed, because it changes both
    // offset_ and the client width.
    const int content = ListContentHeight(heights.data(), heights.size(), UxScaled(kListBottomPadding));
    ApplyScrollPlan(content, client);

    // The bar may have appeared or gone: rows take the width of the client area as it is now.
    client = ClientSize();
    std::vector<RECT> rects(heights.size());
    ListRowRects(heights.data(), heights.size(), offset_, ListRowWidth(ColumnWidth(), client.cx), rects.data());
    // Both bounds are checked because changing the scroll bar can send messages, and the array may
    // no longer match the heights taken above.
    for (std::size_t i = 0; i < rects.size() && i < items_.size(); ++i) items_[i].rect = rects[i];

    layoutDirty_ = false;
    paintAll_ = true;
}

// Takes the corrected offset from the plan, then makes the real scroll bar agree with it. It runs
// inside Layout with inLayout_ set, so a WM_SIZE caused here does not start a second layout.
void CUxListBoxBase::ApplyScrollPlan(int contentHeight, SIZE client) {
    const bool present = HasScrollBar();
    const ListScrollPlan plan = PlanListScroll(contentHeight, client.cy, offset_, present);
    offset_ = plan.offset;
    if (plan.showBar) {
        // The bar is written only when it is new or its state differs, so a relayout that changes
        // nothing does not redraw it. A failed read is compared as a default state.
        if (!present || ReadScrollBar().value_or(ListScrollState{}) != plan.state)
            WriteScrollState(window_, plan.state, TRUE);
        if (!HasScrollBar()) ::ShowScrollBar(window_, SB_VERT, TRUE);
        return;
    }
    // The position is reset and the style bit removed; SWP_FRAMECHANGED then makes the system
    // recompute the frame, giving the bar's width back to the client area.
    if (present) {
        ::SetScrollPos(window_, SB_VERT, 0, FALSE);
        ::SetWindowLongPtrW(window_, GWL_STYLE,
                            ::GetWindowLongPtrW(window_, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VSCROLL));
        ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The common end of operations that change items, sizes or the offset. With redraw off it only
// records that work is due, so many insertions in a row cost one layout later.
void CUxListBoxBase::RelayoutAndRepaint() {
    layoutDirty_ = true;
    paintAll_ = true;
    if (!redrawEnabled_) return;
    Layout();
    paintAll_ = true;
    PaintAllRows(nullptr);
}

// Brings the rectangles up to date first, unless redraw is off; then the hit test uses those of
// the last layout.
int CUxListBoxBase::ItemFromPoint(int x, int y) {
    if (layoutDirty_ && redrawEnabled_) Layout();
    std::vector<RECT> rects;
    rects.reserve(items_.size());
    for (const Item& item : items_) rects.push_back(item.rect);
    return ListItemFromPoint(rects.data(), rects.size(), POINT{x, y});
}

// --- painting ---

void CUxListBoxBase::EnsureOffscreen(SIZE client) {
    // The canvas is kept while its size matches the client area. A new one has no rows in it,
    // hence the request for a full paint.
    if (offscreen_ && offscreen_.Width() == client.cx && offscreen_.Height() == client.cy) return;
    base::WindowDc screen(nullptr);
    offscreen_ = base::MemoryCanvas(screen.Get(), client.cx, client.cy);
    paintAll_ = true;
}

// Draws into the canvas where needed, then copies it to target, or to the window itself when
// target is null. While redraw is off or a layout is running, the request is only remembered.
void CUxListBoxBase::PaintAllRows(HDC target) {
    if (!window_ || !redrawEnabled_ || inLayout_) {
        paintAll_ = true;
        return;
    }
    // The owner asked for a repaint from inside a row it is drawing. Painting again here would
    // recurse, so the running pass is told to repeat instead.
    if (inPaint_) {
        paintAll_ = true;
        repaintRequested_ = true;
        return;
    }
    ScopedFlag painting(inPaint_);
    SIZE client{0, 0};
    // A pass the owner disturbed (rows changed while it filled one) is followed by a clean one.
    for (int pass = 0; pass < 3; ++pass) {
        repaintRequested_ = false;
        // Returns at once when the layout is current, so each pass can call it cheaply and still
        // pick up changes made during the previous one.
        Layout();
        client = ClientSize();
        if (client.cx <= 0 || client.cy <= 0) return;
        // A list that does not show (its page is hidden) draws nothing: the rows stay to be
        // painted, and showing the window paints them.
        if (!target && !::IsWindowVisible(window_)) {
            paintAll_ = true;
            return;
        }
        EnsureOffscreen(client);
        if (!offscreen_) return;
        // The canvas is already current, so copying it is enough.
        if (!paintAll_) break;
        DrawVisibleRows(client);
        // Drawing a row can lead the owner to destroy the window, which clears window_; nothing is
        // left to copy to.
        if (!window_) return;
        // This also wipes a request made during the pass, which is why repaintRequested_ is kept
        // separately and checked next. If the third pass is disturbed too, paintAll_ stays set and
        // the next paint draws the rows again.
        paintAll_ = false;
        if (!repaintRequested_ && !layoutDirty_) break;
        paintAll_ = true;
    }

    if (target) {
        ::BitBlt(target, 0, 0, client.cx, client.cy, offscreen_.Dc(), 0, 0, SRCCOPY);
    } else {
        base::WindowDc dc(window_);
        if (dc.Get()) ::BitBlt(dc.Get(), 0, 0, client.cx, client.cy, offscreen_.Dc(), 0, 0, SRCCOPY);
    }
}

void CUxListBoxBase::DrawVisibleRows(SIZE client) {
    const RECT all{0, 0, client.cx, client.cy};
    // An opaque ExtTextOutW with no text fills the rectangle with the background colour without
    // creating a brush. The previous colour is put back so the owner's drawing does not inherit
    // it.
    const COLORREF previous = ::SetBkColor(offscreen_.Dc(), background_);
    ::ExtTextOutW(offscreen_.Dc(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    ::SetBkColor(offscreen_.Dc(), previous);
    // Only rows inside the client area are drawn; the bound is re-read because the owner is asked
    // for every row and may change the array meanwhile.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!ListRowVisible(items_[i].rect, client.cy)) continue;
        DRAWITEMSTRUCT record = DrawRecord(i);
        DrawItem(record);
        if (!window_) return;
    }
}

// The index must be valid; callers check it. hDC is the canvas, not the window, so what the owner
// draws shows only after the copy that follows.
DRAWITEMSTRUCT CUxListBoxBase::DrawRecord(std::size_t index) const {
    DRAWITEMSTRUCT record{};
    record.CtlType = ODT_LISTBOX;
    record.CtlID = static_cast<UINT>(ControlId());
    record.itemID = static_cast<UINT>(index);
    record.itemAction = ODA_DRAWENTIRE;
    record.hwndItem = window_;
    record.hDC = offscreen_.Dc();
    record.rcItem = items_[index].rect;
    record.itemData = static_cast<ULONG_PTR>(static_cast<std::uint32_t>(items_[index].data));
    return record;
}

// The short way for one row: draw it into the canvas and copy just its rectangle. It relies on the
// rest of the canvas being current and otherwise hands over to PaintAllRows.
void CUxListBoxBase::PaintRow(int index) {
    if (!window_ || !IsValidIndex(index)) return;
    if (!redrawEnabled_ || inLayout_) {
        paintAll_ = true;
        return;
    }
    if (inPaint_) {
        paintAll_ = true;
        repaintRequested_ = true;
        return;
    }
    const SIZE client = ClientSize();
    if (client.cx <= 0 || client.cy <= 0) return;
    // A pending layout, a pending full paint or a canvas of the wrong size makes the stored
    // rectangle or the surrounding pixels stale, so everything is painted.
    if (layoutDirty_ || paintAll_ || !offscreen_ || offscreen_.Width() != client.cx ||
        offscreen_.Height() != client.cy) {
        paintAll_ = true;
        PaintAllRows(nullptr);
        return;
    }
    // Copied before the owner is called, since drawing may change the array and the item with it.
    const RECT rect = items_[static_cast<std::size_t>(index)].rect;
    if (!ListRowVisible(rect, client.cy)) return;
    {
        // The flag has to end with this block. If it were still set, the PaintAllRows call below
        // would only queue another request and draw nothing.
        ScopedFlag painting(inPaint_);
        DRAWITEMSTRUCT record = DrawRecord(static_cast<std::size_t>(index));
        DrawItem(record);
    }
    if (!window_) return;
    if (repaintRequested_) {
        PaintAllRows(nullptr);
        return;
    }
    base::WindowDc dc(window_);
    if (dc.Get()) {
        ::BitBlt(dc.Get(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, offscreen_.Dc(),
                 rect.left, rect.top, SRCCOPY);
    }
}

void CUxListBoxBase::OnPaint() {
    base::PaintDc paint(window_);
    if (!paint.Get()) return;
    const SIZE client = ClientSize();
    if (client.cx <= 0 || client.cy <= 0) return;
    if (redrawEnabled_) {
        PaintAllRows(paint.Get());
        return;
    }
    // Redraw is off: show what was painted last, lay out and draw nothing.
    if (offscreen_) ::BitBlt(paint.Get(), 0, 0, client.cx, client.cy, offscreen_.Dc(), 0, 0, SRCCOPY);
}

// --- scrolling ---

void CUxListBoxBase::ScrollTo(int position) {
    ::SetScrollPos(window_, SB_VERT, position, TRUE);
    // offset_ is the negated scroll position: scrolling to 120 stores -120. The following layout
    // may correct it through the scroll plan.
    offset_ = -position;
    RelayoutAndRepaint();
}

void CUxListBoxBase::OnMouseWheel(WPARAM wParam) {
    if (!HasScrollBar()) return;
    const ListScrollState state = ReadScrollBar().value_or(ListScrollState{});
    // GET_WHEEL_DELTA_WPARAM is signed, 120 for one notch away from the user and -120 for one
    // towards them. Scaling it keeps the distance in step with the row heights.
    ScrollTo(ListWheelPosition(state, UxScaled(GET_WHEEL_DELTA_WPARAM(wParam))));
}

// Gives no value when the system has no scroll information for the window; trackPosition is then
// left as it was.
std::optional<ListScrollState> CUxListBoxBase::ReadScrollBar(int* trackPosition) const {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(window_, SB_VERT, &info)) return std::nullopt;
    ListScrollState state;
    state.min = info.nMin;
    state.max = info.nMax;
    state.page = static_cast<int>(info.nPage);
    state.pos = info.nPos;
    if (trackPosition) *trackPosition = info.nTrackPos;
    return state;
}

void CUxListBoxBase::OnVScroll(WPARAM wParam) {
    int trackPosition = 0;
    const std::optional<ListScrollState> state = ReadScrollBar(&trackPosition);
    if (!state) return;
    // The 32-bit tracking position, not the 16-bit one in wParam: long lists pass 65535 pixels.
    const std::optional<int> position = ListScrollRequestPosition(*state, LOWORD(wParam), trackPosition);
    // Requests that yield no position leave the list where it is.
    if (position) ScrollTo(*position);
}

void CUxListBoxBase::OnEnsureVisible(WPARAM index) {
    // The index is unsigned, so a -1 passed by the caller becomes a huge number and fails this
    // test.
    if (!HasScrollBar() || index >= items_.size()) return;
    if (layoutDirty_ && redrawEnabled_) Layout();
    const RECT rect = items_[index].rect;
    const int offset = ListEnsureVisibleOffset(offset_, rect.top, rect.bottom, ClientSize().cy);
    if (offset == offset_) return;
    // Turns the offset back into a scroll position: an offset of -120 means position 120.
    ScrollTo(-offset);
}

// --- items ---

LRESULT CUxListBoxBase::OnInsertString(WPARAM index, LPARAM text, bool append) {
    // An index of -1 appends, as in a standard list box. LB_ADDSTRING passes append, and its index
    // is ignored.
    if (append || index == static_cast<WPARAM>(-1)) index = items_.size();
    if (index > items_.size()) return LB_ERR;
    Item item;
    // Null text is accepted and leaves the item's text empty.
    if (text) item.text = reinterpret_cast<const wchar_t*>(text);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    // The selection stays on its item, which moved down when the new one went in at or above it.
    if (selected_ >= 0 && static_cast<WPARAM>(selected_) >= index) ++selected_;
    RelayoutAndRepaint();
    return static_cast<LRESULT>(index);
}

// Answers with the number of items left. If the selection was at 4, deleting item 1 moves it to 3,
// while deleting item 4 clears it to -1.
LRESULT CUxListBoxBase::OnDeleteString(WPARAM index) {
    if (index >= items_.size()) return LB_ERR;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    if (selected_ >= 0) {
        if (static_cast<WPARAM>(selected_) == index) {
            selected_ = -1;
        } else if (static_cast<WPARAM>(selected_) > index) {
            --selected_;  // still the same item
        }
    }
    RelayoutAndRepaint();
    return static_cast<LRESULT>(items_.size());
}

// Returning false makes WindowProc call DefWindowProcW, whose answer replaces result. Messages are
// taken as handled unless a case says otherwise.
bool CUxListBoxBase::ProcessWindowMessage(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
    SetMsgHandled(true);
    result = 0;
    switch (message) {
        case LB_ADDSTRING:
            result = OnInsertString(0, lParam, true);
            break;
        case LB_INSERTSTRING:
            result = OnInsertString(wParam, lParam, false);
            break;
        case LB_DELETESTRING:
            result = OnDeleteString(wParam);
            break;
        case LB_RESETCONTENT:
            selected_ = -1;
            items_.clear();
            items_.shrink_to_fit();
            if (redrawEnabled_) offset_ = 0;
            RelayoutAndRepaint();
            break;
        case LB_SETCURSEL:
            // A wParam of -1 clears the selection. Nothing is repainted here, so showing the
            // change is up to whoever sent the message.
            selected_ = static_cast<int>(wParam);
            result = selected_;
            break;
        case LB_GETCURSEL:
            result = selected_;
            break;
        case LB_GETCOUNT:
            result = static_cast<LRESULT>(items_.size());
            break;
        case LB_SETCOLUMNWIDTH: {
            const int width = static_cast<int>(wParam);
            // Negative widths are all stored as -1, so one value stands for them.
            columnWidth_ = width >= 0 ? width : -1;
            const int rowWidth = ListRowWidth(ColumnWidth(), ClientSize().cx);
            // The right edges are moved at once because, with redraw off, the relayout below is
            // postponed and the old rectangles remain in use.
            for (Item& item : items_) item.rect.right = item.rect.left + rowWidth;
            RelayoutAndRepaint();
            break;
        }
        case LB_GETITEMRECT:
            if (wParam >= items_.size()) {
                result = LB_ERR;
                break;
            }
            if (layoutDirty_ && redrawEnabled_) Layout();
            if (auto* rect = reinterpret_cast<RECT*>(lParam)) *rect = items_[wParam].rect;
            result = static_cast<LRESULT>(wParam);
            break;
        case LB_GETITEMDATA:
            // A bad index answers 0, which cannot be told apart from stored data of 0.
            result = wParam < items_.size() ? static_cast<LRESULT>(items_[wParam].data) : 0;
            break;
        case LB_SETITEMDATA:
            if (wParam < items_.size()) {
                items_[wParam].data = static_cast<std::int32_t>(lParam);
                result = static_cast<LRESULT>(wParam);
            } else {
                result = LB_ERR;
            }
            break;
        case LB_GETITEMHEIGHT:
            result = wParam < items_.size() ? items_[wParam].height : 0;
            break;
        case LB_SETITEMHEIGHT: {
            const int index = static_cast<int>(wParam);
            const int height = static_cast<int>(lParam);
            if (index < 0 || height < 0 || !IsValidIndex(index)) {
                result = LB_ERR;
                break;
            }
            // The height is in pixels at 96 DPI, like those from MeasureItem, and the owner can
            // still override it in the next layout. Success answers 0.
            items_[static_cast<std::size_t>(index)].height = height;
            RelayoutAndRepaint();
            break;
        }
        case LB_SETCOUNT:
            // Rows are addressed by int: the array never grows past INT_MAX entries.
            if (wParam > static_cast<WPARAM>(INT_MAX) - items_.size()) {
                result = LB_ERRSPACE;
                break;
            }
            // Caught here so that the sender gets LB_ERRSPACE; the handler in WindowProc would
            // answer 0 instead.
            try {
                items_.resize(items_.size() + wParam);
            } catch (const std::exception&) {
                result = LB_ERRSPACE;
                break;
            }
            RelayoutAndRepaint();
            break;
        case LB_ITEMFROMPOINT:
            // The signed macros keep points left of or above the client area negative.
            result = ItemFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case UXLB_REDRAW:
            // An lParam of 1 repaints the whole list, and a non-zero wParam also has the rows
            // measured again. An lParam of 0 repaints the single row named by wParam.
            if (lParam == 1) {
                if (wParam) layoutDirty_ = true;
                paintAll_ = true;
                PaintAllRows(nullptr);
            } else if (lParam == 0 && wParam < items_.size()) {
                PaintRow(static_cast<int>(wParam));
            }
            break;
        case UXLB_SETREDRAW:
            // Answers with the previous state so a caller can restore it. Switching redraw on
            // paints nothing by itself; the pending flags wait for the next paint or UXLB_REDRAW.
            result = redrawEnabled_ ? 1 : 0;
            redrawEnabled_ = wParam != 0;
            break;
        case UXLB_ENSUREVISIBLE:
            OnEnsureVisible(wParam);
            break;
        case WM_PAINT:
            OnPaint();
            base::StartupMark("list: painted");
            break;
        case WM_ERASEBKGND:
            // Reporting the background as erased stops the class brush from filling the window
            // before each paint, which would flicker. The background is filled in the canvas
            // instead.
            result = 1;
            break;
        case WM_SIZE:
            layoutDirty_ = true;
            Layout();
            // Layout may return early, for instance on an empty client area, without asking for a
            // full paint.
            paintAll_ = true;
            SetMsgHandled(false);
            break;
        case WM_MOUSEWHEEL:
            // The message counts as handled even without a scroll bar, so DefWindowProcW does not
            // pass the wheel on to the parent.
            OnMouseWheel(wParam);
            break;
        case WM_VSCROLL:
            OnVScroll(wParam);
            SetMsgHandled(false);
            break;
        default:
            SetMsgHandled(false);
            break;
    }
    return IsMsgHandled();
}
