// The dialog host's view: layer loading, off-screen rendering, layout of the three trees, mouse
// routing, tooltip, notifications and reflection, and the item API.
#include "uxframework/host/dialog_view.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "base/gdi_guards.h"
#include "base/startup_trace.h"
#include "base/strings.h"
#include "tinyxml.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/drawable_text.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/host/common_controls.h"
#include "uxframework/host/layer.h"
#include "uxframework/elements/notify.h"
#include "uxframework/resources/layout_load.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/xml_document.h"
#include "uxframework/elements/window_registry.h"

namespace {

// SC_MOVE and SC_MAXIMIZE / SC_RESTORE with the caption hit code, as the system menu sends them.
constexpr WPARAM kMoveByCaption = 0xF012;
// The values are the plain system commands plus 2, the caption hit code: 0xF030 + 2 here, 0xF120 +
// 2 below. OnLButtonDblClk picks between the two.
constexpr WPARAM kMaximizeByCaption = 0xF032;
constexpr WPARAM kRestoreByCaption = 0xF122;
// Control messages come back to the control they concern as message + this (the reflected range).
constexpr UINT kReflectBase = 0x2000;

// Guards g_opener, which all views in the process share. OpenLink holds the lock only while it
// copies the opener, not while it runs it.
std::mutex g_openerLock;
CUxDialogView::LinkOpener g_opener;

void ShellOpen(const std::wstring& href) {
    ::ShellExecuteW(nullptr, L"open", href.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Elements are remembered by handle rather than by pointer because a handler may rebuild the
// trees. Null means that there was no handle (0) or that the element is gone, so callers test the
// result each time.
CUxWindow* ElementOf(UINT handle) { return handle ? UxWindowRegistry::Find(handle) : nullptr; }

// Elements of these classes are clicked even in the header; anything else there drags the window.
bool IsClickableInHeader(const CUxWindow& element) {
    // Looks only at the class of the element that was hit, not at its ancestors.
    return element.IsClass("button") || element.IsClass("imgbtn") || element.IsClass("link");
}

// Used after new content was loaded into an element that is already visible, so that the show
// message runs again for what has just been added.
void SendShow(CUxWindow* element) { CUxWindow::SendElementMessage(element, WM_SHOWWINDOW, 1, 0); }

}  // namespace

const wchar_t* CUxDialogView::ClassName() {
    // The function-local static registers the class on the first call only, and the returned
    // pointer stays valid because the string is kept. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to
    // arrive at all.
    static const std::wstring name = RegisterUxClass(L"UxDialogView", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    return name.c_str();
}

CUxDialogView::~CUxDialogView() {
    // The window has to go while the members still exist: its WM_DESTROY comes back to
    // ProcessMessage, which uses bitmap_ and tooltip_. The IsWindow test covers a window that was
    // already destroyed, for instance together with its parent.
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

void CUxDialogView::SetLinkOpener(LinkOpener opener) {
    // Replaces the opener for every view in the process. An empty opener brings back ShellOpen.
    std::lock_guard<std::mutex> lock(g_openerLock);
    g_opener = std::move(opener);
}

// --------------------------------------------------------------------------------- the layer

void CUxDialogView::LoadTree(CUxDialog& tree, bool& present, const TiXmlElement* element, const char* posFormat) {
    // A missing element leaves `present` as the caller set it, and LoadLayer has set it to false
    // before. A tree whose Load fails is just absent; that alone does not make the layer fail.
    if (!element) return;
    present = tree.Load(*element);
    if (!present) return;
    if (posFormat) {
        char pos[64];
        // The height attribute becomes the tree's position. With height 30 the header gets
        // "0,0,-0,30", a strip at the top, and the footer gets "0,-30,-0,-0", a strip measured up
        // from the bottom.
        std::snprintf(pos, sizeof(pos), posFormat, ParseDecimal(AttrText(element->Attribute("height"))));
        tree.SetAttribute("pos", pos, true);
    } else {
        // The body fills whatever rectangle it is given; Layout hands it the space between header
        // and footer.
        tree.SetAttribute("pos", "0,0,-0,-0", true);
    }
}

// Replaces the current layer. The old trees are emptied before the new text is even parsed, so
// after a failure the view is empty and layerLoaded_ is false; the old layer does not come back.
// It works with or without a window: without one, Create attaches the trees later.
bool CUxDialogView::LoadLayer(std::string_view utf8) {
    layerLoaded_ = false;
    style_ = kUxLayerBaseStyle;
    exStyle_ = kUxLayerBaseExStyle;
    // WM_DESTROY goes to the element trees here, not to a native window. The three tree objects
    // are members and are filled again below.
    CUxWindow::SendElementMessage(&header_, WM_DESTROY, 0, 0);
    CUxWindow::SendElementMessage(&body_, WM_DESTROY, 0, 0);
    CUxWindow::SendElementMessage(&footer_, WM_DESTROY, 0, 0);
    hasHeader_ = hasBody_ = hasFooter_ = false;

    TiXmlDocument document;
    const TiXmlElement* root = ParseXml(document, utf8) ? document.RootElement() : nullptr;
    if (!root || std::string_view(root->Value()) != "layer") {
        // Repaints so that the pixels of the layer just removed do not stay on screen.
        if (hwnd_) InvalidateAll();
        return false;
    }

    const UxLayerAttributes attributes = ReadLayerAttributes(*root);
    // The size is checked before any attribute is stored and before any tree is built, so an
    // oversized layer costs no more than the parse.
    if (!LayerSizeWithin(attributes)) {
        UxReportDiagnostic(L"Layout refused: a window of " + std::to_wstring(attributes.width) + L" x " +
                           std::to_wstring(attributes.height) + L" pixels; nothing of it is loaded.");
        if (hwnd_) InvalidateAll();
        return false;
    }
    title_ = attributes.title;
    width_ = attributes.width;
    height_ = attributes.height;
    style_ = attributes.style;
    exStyle_ = attributes.exStyle;
    doubleClickMaximizes_ = attributes.doubleClickMaximizes;

    {
        // The three trees and every file they include are one layout, with one element budget.
        UxLayoutLoadScope scope;
        LoadTree(header_, hasHeader_, root->FirstChildElement("header"), "0,0,-0,%d");
        LoadTree(footer_, hasFooter_, root->FirstChildElement("footer"), "0,-%d,-0,-0");
        LoadTree(body_, hasBody_, root->FirstChildElement("body"), nullptr);
        // Asked once, after all three trees, because they share the budget. A refusal also empties
        // the trees that did load, so a refused layout is not shown in part.
        if (scope.Load().Refused()) {
            CUxWindow::SendElementMessage(&header_, WM_DESTROY, 0, 0);
            CUxWindow::SendElementMessage(&body_, WM_DESTROY, 0, 0);
            CUxWindow::SendElementMessage(&footer_, WM_DESTROY, 0, 0);
            hasHeader_ = hasBody_ = hasFooter_ = false;
            if (hwnd_) InvalidateAll();
            return false;
        }
    }

    layerLoaded_ = true;
    if (hwnd_) {
        // New trees: give them the window and lay them out where the old ones were.
        header_.SetContainer(hwnd_);
        body_.SetContainer(hwnd_);
        footer_.SetContainer(hwnd_);
        // Both handles belong to elements of the old trees. With pushed_ at 0, a button release
        // still to come clicks nothing in the new layer.
        hover_ = 0;
        pushed_ = 0;
        Layout();
        InvalidateAll();
    }
    return true;
}

// -------------------------------------------------------------------------------- the window

HWND CUxDialogView::Create(HWND parent, const RECT* rect) {
    // Only the size of `rect` counts: the view starts at the parent's client origin.
    // {100,50,500,350} becomes {0,0,400,300}. A null `rect` is passed on as a null placement.
    RECT local{};
    const RECT* placement = nullptr;
    if (rect) {
        local = *rect;
        ::OffsetRect(&local, -local.left, -local.top);
        placement = &local;
    }
    // WS_CLIPCHILDREN keeps Render, which copies the whole bitmap, from painting over the native
    // child controls. kControlId is also the idFrom that the parent sees in the view's
    // notifications.
    HWND window = CreateNative(ClassName(), parent, placement, title_.empty() ? nullptr : title_.c_str(),
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, 0, kControlId);
    if (!window) return nullptr;
    // LoadLayer attaches the trees only when a window exists, so a layer loaded before this point
    // gets its container here.
    header_.SetContainer(window);
    body_.SetContainer(window);
    footer_.SetContainer(window);
    // The tooltip is made when the pointer first moves over the view.
    dirty_.Reset();
    return window;
}

void CUxDialogView::CreateTooltip() {
    // Set before the first attempt, so that a failure is not repeated on every mouse message.
    // WM_DESTROY clears it, which lets a later window try again.
    tooltipTried_ = true;
    if (!UxEnsureCommonControls()) return;
    // Tips may show names and titles from outside: an "&" in them is text, not a mnemonic.
    tooltip_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, hwnd_, nullptr, GetModuleInstance(), nullptr);
    if (!tooltip_) return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // The whole view is registered as one single tool. Elements have no tools of their own;
    // UpdateTip swaps the text when the pointer reaches another element.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = ::GetParent(hwnd_);
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    tool.hinst = GetModuleInstance();
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
}

// Does nothing until the tooltip exists. The tool is found by the pair hwnd and uId, so both must
// be filled exactly as in CreateTooltip.
void CUxDialogView::UpdateTip(const std::wstring& tip) {
    if (!tooltip_) return;
    tipFont_.Apply(tooltip_);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = ::GetParent(hwnd_);
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    tool.hinst = GetModuleInstance();
    // A local, writable copy, because lpszText is a non-const pointer. It has to live until the
    // message below has returned.
    std::wstring shown = UxDrawableText(tip);
    tool.lpszText = shown.data();
    ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CUxDialogView::ShowRealWindows(bool show) {
    if (hasHeader_) header_.ShowRealWindows(show);
    if (hasFooter_) footer_.ShowRealWindows(show);
    if (hasBody_) body_.ShowRealWindows(show);
}

// Searches header, body and footer in that order, so for an id used twice the header's element
// wins over the body's, and the body's over the footer's. The item API goes through here and
// therefore reaches that first match only.
CUxWindow* CUxDialogView::FindElement(int id) {
    if (hasHeader_) {
        if (CUxWindow* found = header_.FindChildById(id)) return found;
    }
    if (hasBody_) {
        if (CUxWindow* found = body_.FindChildById(id)) return found;
    }
    if (hasFooter_) {
        if (CUxWindow* found = footer_.FindChildById(id)) return found;
    }
    return nullptr;
}

// The first tree that reports a hit wins, in the order header, body, footer. With `headerOnly`,
// null means only that the point is not on a header element; the mouse-button code uses this to
// tell dragging from clicking.
CUxWindow* CUxDialogView::HitTestElement(int x, int y, bool headerOnly) {
    UINT handle = 0;
    if (hasHeader_) handle = header_.HitTest(x, y, 1);
    if (!handle && !headerOnly) {
        if (hasBody_) handle = body_.HitTest(x, y, 1);
        if (!handle && hasFooter_) handle = footer_.HitTest(x, y, 1);
    }
    return ElementOf(handle);
}

// ------------------------------------------------------------------ invalidation and rendering

void CUxDialogView::InvalidateArea(const RECT& rect) {
    // The changed area is recorded twice: in dirty_, which limits what Render draws into the
    // bitmap, and with InvalidateRect, which makes Windows send the WM_PAINT. Without the first
    // the bitmap would stay stale; without the second it would not be copied to the screen.
    if (!dirty_) {
        dirty_.Reset(::CreateRectRgnIndirect(&rect));
    } else {
        base::UniqueRegion part(::CreateRectRgnIndirect(&rect));
        if (part) ::CombineRgn(dirty_.Get(), dirty_.Get(), part.Get(), RGN_OR);
    }
    if (hwnd_) ::InvalidateRect(hwnd_, &rect, FALSE);
    needsRender_ = true;
}

void CUxDialogView::InvalidateElement(CUxWindow* element, bool onlyIfVisible) {
    if (!element) return;
    // ShowElement passes false for `onlyIfVisible`: an element just hidden is no longer visible,
    // yet the area it leaves must be drawn again.
    if (onlyIfVisible && !element->IsVisible(true)) return;
    InvalidateArea(element->GetRect());
}

void CUxDialogView::InvalidateAll() {
    // A flag is needed besides the empty dirty_, because a later InvalidateArea would start a new
    // region and Render would then clip to that small part.
    fullRedraw_ = true;
    needsRender_ = true;
    dirty_.Reset();
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

namespace {

// Hands a tree its area the way Windows tells a real window about a move, with a
// WM_WINDOWPOSCHANGED. The tree applies its own "pos" inside that area, so GetRect afterwards may
// be smaller than what was passed.
void PlaceTree(CUxDialog& tree, int x, int y, int cx, int cy) {
    WINDOWPOS pos{};
    pos.x = x;
    pos.y = y;
    pos.cx = cx;
    pos.cy = cy;
    pos.flags = SWP_SHOWWINDOW;
    CUxWindow::SendElementMessage(&tree, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

}  // namespace

// Places header and footer first, because the body gets what they leave. With a client area of 400
// x 300, a header 30 high and a footer 40 high, the footer is measured as 40 and placed at y =
// 260, and the body goes to y = 30 with height 300 - 40 - 30 = 230.
void CUxDialogView::Layout() {
    if (!hwnd_) return;
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // An empty client area, as in a minimised window, leaves the elements where they are; the next
    // WM_SIZE lays them out.
    if (::IsRectEmpty(&client)) return;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;

    // These stay empty when a tree is absent, so its height counts as 0 and the body takes the
    // space.
    RECT header{0, 0, 0, 0};
    RECT footer{0, 0, 0, 0};
    if (hasHeader_) {
        PlaceTree(header_, client.left, client.top, width, height);
        header = header_.GetRect();
    }
    if (hasFooter_) {
        // The footer's height comes from its own position; it then goes to the bottom.
        PlaceTree(footer_, client.left, client.top, width, height);
        footer = footer_.GetRect();
        const int footerHeight = footer.bottom - footer.top;
        PlaceTree(footer_, client.left, client.bottom - footerHeight, width, footerHeight);
    }
    if (hasBody_) {
        const int footerHeight = footer.bottom - footer.top;
        PlaceTree(body_, client.left, header.bottom, width, client.bottom - footerHeight - header.bottom);
    }
    InvalidateAll();
}

namespace {

// A real stdcall function: a lambda does not convert to one in the 32-bit build.
BOOL CALLBACK TellChildDpiChanged(HWND child, LPARAM) {
    ::SendMessageW(child, kUxDpiChangedAfterParent, 0, 0);
    return TRUE;
}

}  // namespace

void CUxDialogView::OnDpiChanged() {
    if (!hwnd_) return;
    // Called even though the client size may not have changed: the layout has to be worked out
    // again at the new scale. The children are told only afterwards, when their elements have been
    // placed, and EnumChildWindows reaches nested children too.
    OnSize();
    ::EnumChildWindows(hwnd_, &TellChildDpiChanged, 0);
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CUxDialogView::OnSize() {
    // The old bitmap is dropped first, so with a width of 0 or a failed creation there is none,
    // and Render then has nothing to copy.
    bitmap_.Reset();
    bitmapSize_ = SIZE{0, 0};
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width != 0) {
        // The bitmap is made from the screen DC. One made from a fresh memory DC would be
        // monochrome, since such a DC starts with a monochrome bitmap selected.
        base::WindowDc screen(nullptr);
        bitmap_.Reset(::CreateCompatibleBitmap(screen.Get(), width, height));
        if (bitmap_) {
            bitmapSize_ = SIZE{width, height};
            base::UniqueMemoryDc dc(::CreateCompatibleDC(screen.Get()));
            if (dc) {
                // Declared after `dc`, so it ends first. A bitmap can be selected into only one DC
                // at a time, and Render has to select this one into a DC of its own.
                base::SelectGuard select(dc.Get(), bitmap_.Get());
                ::PatBlt(dc.Get(), 0, 0, width, height, BLACKNESS);
            }
        }
    }
    // Runs even without a bitmap, so that element rectangles and hit testing match the new size.
    Layout();
}

// Works in two steps: the trees draw into the bitmap if something was invalidated, then the bitmap
// is copied to `target`. A paint caused only by uncovering the window therefore costs one copy and
// no drawing. A null `target` only brings the bitmap up to date.
void CUxDialogView::Render(HDC target) {
    // The flag beats any region collected since. After InvalidateAll and then InvalidateArea for a
    // 10 x 10 spot, the region is thrown away and everything is drawn.
    if (fullRedraw_) {
        dirty_.Reset();
        fullRedraw_ = false;
    }
    base::WindowDc screen(nullptr);
    base::UniqueMemoryDc dc(bitmap_ ? ::CreateCompatibleDC(screen.Get()) : nullptr);
    if (!dc) {
        // Without a bitmap there is nothing to render into: the request is dropped.
        dirty_.Reset();
        needsRender_ = false;
        return;
    }
    base::SelectGuard selectBitmap(dc.Get(), bitmap_.Get());
    if (needsRender_) {
        // Font, background mode and clip region are set for this block only; the copy to the
        // target comes after it.
        base::SavedDc saved(dc.Get());
        ::SelectObject(dc.Get(), UxFontPool::GetFont(0));
        ::SetBkMode(dc.Get(), TRANSPARENT);
        if (dirty_) ::SelectClipRgn(dc.Get(), dirty_.Get());
        // Null stands for no limit: no clip region is selected and the trees are asked to draw
        // everything.
        HRGN region = dirty_.Get();
        if (hasHeader_) header_.RedrawRegion(dc.Get(), region);
        if (hasBody_) body_.RedrawRegion(dc.Get(), region);
        if (hasFooter_) footer_.RedrawRegion(dc.Get(), region);
        // The region can be released here because SelectClipRgn works on a copy of it.
        dirty_.Reset();
        needsRender_ = false;
    }
    // The whole bitmap is offered each time; during WM_PAINT the paint DC clips the copy to the
    // part that needs it.
    if (target) ::BitBlt(target, 0, 0, bitmapSize_.cx, bitmapSize_.cy, dc.Get(), 0, 0, SRCCOPY);
}

// ------------------------------------------------------------------------------ notifications

void CUxDialogView::NotifyParent(UINT code) {
    NMHDR header{};
    header.hwndFrom = hwnd_;
    header.idFrom = kControlId;
    header.code = code;
    SendUxNotify(::GetParent(hwnd_), kControlId, &header);
}

void CUxDialogView::NotifyClick(int id, const char* className) {
    // The record lives on the stack and className is only borrowed, so a receiver that needs
    // either later must copy it.
    UxNmItemClick record{};
    record.hdr.hwndFrom = hwnd_;
    record.hdr.idFrom = kControlId;
    record.hdr.code = UXN_CLICK;
    record.itemId = id;
    record.className = className;
    SendUxNotify(::GetParent(hwnd_), kControlId, &record.hdr);
}

void CUxDialogView::OpenLink(const std::wstring& href) {
    // Layouts and skin folders are outside input: only web addresses are handed to the shell.
    if (!IsOpenableLink(href)) return;
    LinkOpener opener;
    {
        // Copied under the lock and called outside it. An opener that itself calls SetLinkOpener
        // would otherwise block on this mutex, which is not recursive, and a slow one would hold
        // up other threads.
        std::lock_guard<std::mutex> lock(g_openerLock);
        opener = g_opener;
    }
    if (opener) {
        opener(href);
    } else {
        ShellOpen(href);
    }
}

// ------------------------------------------------------------------------------ mouse routing

void CUxDialogView::ChangeState(CUxWindow* element, UINT add, UINT remove) {
    if (!element) return;
    element->ModifyState(add, remove);
    // The state bits change in any case; a repaint is asked for only when the element says that
    // its look depends on them.
    if (element->NeedRedrawOnStateChange()) InvalidateElement(element, true);
}

// Leaves pushed_ alone on purpose. If the button is released now, OnLButtonUp sees that hover_
// differs and does not click; if the pointer first comes back to the element, hover_ matches again
// and the click counts.
void CUxDialogView::LeaveHoverElement() {
    if (CUxWindow* hover = ElementOf(hover_)) {
        ChangeState(hover, 0, UX_STATE_HOVER);
        CUxWindow::SendElementMessage(hover, WM_MOUSELEAVE, 0, 0);
    }
    hover_ = 0;
}

void CUxDialogView::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    // TrackMouseEvent reports one leave and then stops, so it is armed again on the first move
    // after each WM_MOUSELEAVE. The same test keeps the enter notification from being sent on
    // every move.
    if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
        tracking_ = ::TrackMouseEvent(&track) != FALSE;
        NotifyParent(UXN_MOUSE_ENTER);
    }
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    CUxWindow* element = HitTestElement(x, y);
    if (!element) {
        // While the button is held the view sees the mouse outside its client area too; there the
        // pressed element is no longer under it, so releasing must not click it.
        RECT client{};
        ::GetClientRect(hwnd_, &client);
        const POINT point{x, y};
        if (captured_ && !::PtInRect(&client, point)) LeaveHoverElement();
        return;
    }
    const UINT handle = element->GetHandle();
    if (!element->IsDisabled(true)) CUxWindow::SendElementMessage(element, WM_MOUSEMOVE, wParam, lParam);
    // Everything below is the change from one element to another; moves within the same element
    // end here.
    if (handle == hover_) return;
    if (CUxWindow* previous = ElementOf(hover_); previous && !previous->IsDisabled(true)) {
        ChangeState(previous, 0, UX_STATE_HOVER);
        CUxWindow::SendElementMessage(previous, WM_MOUSELEAVE, 0, 0);
    }
    // The mouse-move or leave handlers may have rebuilt the trees: look the element up again.
    element = ElementOf(handle);
    if (!element) return;
    // A disabled element gets no hover state but still becomes hover_, so its tip is shown and
    // OnSetCursor picks the arrow for it.
    if (!element->IsDisabled(true)) ChangeState(element, UX_STATE_HOVER, 0);
    hover_ = handle;
    UpdateTip(element->GetTip());
}

void CUxDialogView::OnMouseLeave() {
    tracking_ = false;
    if (CUxWindow* hover = ElementOf(hover_)) {
        ChangeState(hover, 0, UX_STATE_HOVER);
        CUxWindow::SendElementMessage(hover, WM_MOUSELEAVE, 0, 0);
    }
    hover_ = 0;
    // Dropping the pressed element means that a button release arriving later does not click it.
    if (CUxWindow* pushed = ElementOf(pushed_)) ChangeState(pushed, 0, UX_STATE_PRESSED);
    pushed_ = 0;
    NotifyParent(UXN_MOUSE_LEAVE);
}

void CUxDialogView::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // Only the header is asked first, because a press there may mean dragging the window. Such a
    // press returns without taking the capture and without setting pushed_, so its release clicks
    // nothing.
    CUxWindow* element = HitTestElement(x, y, true);
    if (element && !IsClickableInHeader(*element)) {
        // The header's background (and anything in it that is not a button or link) drags.
        HWND dialog = ::GetParent(hwnd_);
        if (!::IsIconic(dialog) && !::IsZoomed(dialog)) ::SendMessageW(dialog, WM_SYSCOMMAND, kMoveByCaption, 0);
        return;
    }
    if (!element) {
        UINT handle = 0;
        if (hasBody_) handle = body_.HitTest(x, y, 1);
        if (!handle && hasFooter_) handle = footer_.HitTest(x, y, 1);
        element = ElementOf(handle);
    }
    if (!element || element->IsDisabled(true)) return;
    // While the view already holds the capture, a further press is ignored and the first pressed
    // element stays the one that counts.
    if (::GetCapture() == hwnd_) return;
    ::SetCapture(hwnd_);
    captured_ = true;
    // hover_ is set as well, since a press may come without a mouse move before it; OnLButtonUp
    // clicks only when both handles agree.
    hover_ = pushed_ = element->GetHandle();
    ChangeState(element, UX_STATE_PRESSED, 0);
    // Comes last because the handler may rebuild the trees; `element` is not used after it.
    CUxWindow::SendElementMessage(element, WM_LBUTTONDOWN, wParam, lParam);
}

void CUxDialogView::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    if (captured_) {
        captured_ = false;
        ::ReleaseCapture();
    }
    // pushed_ is cleared before any handler runs. A handler may open a modal loop, and a release
    // handled inside it must not find the same element pressed again.
    const UINT handle = pushed_;
    pushed_ = 0;
    CUxWindow* pushed = ElementOf(handle);
    if (!pushed) return;
    ChangeState(pushed, 0, UX_STATE_PRESSED);
    // Released over another element: the pressed look is gone, but there is no click.
    if (handle != hover_) return;
    CUxWindow::SendElementMessage(pushed, WM_LBUTTONUP, wParam, lParam);
    // The element's own handler may have changed the trees.
    pushed = ElementOf(handle);
    if (!pushed) return;
    const std::wstring href = pushed->GetHref();
    // A link address goes before the id: an element with both opens the link and sends no
    // UXN_CLICK. An element with neither reports nothing.
    if (!href.empty()) {
        OpenLink(href);
    } else if (const int id = pushed->GetId(); id != 0) {
        // The last step, because the parent may answer a click by closing the dialog or loading
        // another layer.
        NotifyClick(id, pushed->GetClassName());
    }
}

void CUxDialogView::OnLButtonDblClk(WPARAM, LPARAM lParam) {
    CUxWindow* element = HitTestElement(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true);
    // The second press of a quick pair arrives here instead of in OnLButtonDown. On a header
    // button it ends at this test, and the release after it finds pushed_ at 0, so a double click
    // there gives one click.
    if (!element || IsClickableInHeader(*element) || !doubleClickMaximizes_) return;
    HWND dialog = ::GetParent(hwnd_);
    const bool maximized = (::GetWindowLongPtrW(dialog, GWL_STYLE) & WS_MAXIMIZE) != 0;
    ::SendMessageW(dialog, WM_SYSCOMMAND, maximized ? kRestoreByCaption : kMaximizeByCaption, 0);
}

void CUxDialogView::OnSetCursor() {
    // Uses the element remembered by the last mouse move, as WM_SETCURSOR carries no position.
    // ProcessMessage answers 1, which stops Windows from putting the class cursor back.
    if (CUxWindow* hover = ElementOf(hover_); hover && !hover->IsDisabled(true)) {
        hover->SetCursor();
    } else {
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
}

// ------------------------------------------------------------------- messages of the view

bool CUxDialogView::OnNotify(LPARAM lParam, LRESULT& result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) return false;
    // Redraw requests concern the view alone and are not passed to the parent. The rectangle goes
    // directly to InvalidateArea, with no visibility test.
    if (header->code == UXN_REDRAW) {
        InvalidateArea(reinterpret_cast<const UxNmRedraw*>(lParam)->rect);
        result = 0;
        return true;
    }
    if (header->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
        return Reflect(WM_NOTIFY, static_cast<WPARAM>(header->idFrom), lParam, result);
    }
    // The parent's answer goes back to the control, since for some notifications the return value
    // decides what the control does next.
    result = ::SendMessageW(::GetParent(hwnd_), WM_NOTIFY, header->idFrom, lParam);
    return true;
}

// Finds the native child a message is about and sends the message back to it, moved up by
// kReflectBase: WM_DRAWITEM, 0x002B, arrives as 0x202B. False means that nobody answered and
// default handling should follow.
bool CUxDialogView::Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    HWND child = nullptr;
    switch (message) {
        case WM_DRAWITEM:
            // For owner drawing, a wParam of 0 means that the item belongs to a menu, so there is
            // no child control to send it to.
            if (wParam && lParam) child = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
            break;
        case WM_DELETEITEM:
            if (wParam && lParam) child = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
            break;
        case WM_COMPAREITEM:
            if (wParam && lParam) child = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
            break;
        case WM_MEASUREITEM:
            if (wParam && lParam) {
                // MEASUREITEMSTRUCT carries no window handle, only the control id, hence the
                // lookup.
                child =
                    ::GetDlgItem(hwnd_, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
            }
            break;
        case WM_PARENTNOTIFY:
            // For these two events lParam is the child's handle; for the mouse events it holds the
            // pointer position and must not be read as a handle.
            if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) {
                child = reinterpret_cast<HWND>(lParam);
            } else {
                child = ::GetDlgItem(hwnd_, HIWORD(wParam));
            }
            break;
        case WM_NOTIFY:
            if (lParam) child = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
            break;
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            child = reinterpret_cast<HWND>(lParam);
            break;
        default:
            return false;
    }
    if (!child || !::IsWindow(child)) return false;
    const LRESULT answer = ::SendMessageW(child, kReflectBase + message, wParam, lParam);
    // The answer to a colour message is a brush, so 0 means that the control has none to offer and
    // the default must supply it. For the other messages 0 is a valid answer and is returned.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && answer == 0) return false;
    result = answer;
    return true;
}

// Returns true when the message is dealt with and `result` is its answer, false to leave it to
// default handling.
bool CUxDialogView::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message >= WM_MOUSEFIRST && message <= 0x20D && !tooltipTried_) CreateTooltip();
    // The tool was added without subclassing, so the tooltip sees the mouse only through these
    // relayed messages. The message that created it is relayed too.
    if (message >= WM_MOUSEFIRST && message <= 0x20D && tooltip_) {
        MSG relay{hwnd_, message, wParam, lParam, 0, POINT{0, 0}};
        ::SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
    }
    switch (message) {
        case WM_SIZE:
            OnSize();
            result = 0;
            return true;
        case WM_PRINT:
            Render(reinterpret_cast<HDC>(wParam));
            result = 0;
            return true;
        case WM_PAINT: {
            // Needed even when Render has nothing to draw: painting marks the area as valid, and
            // without that Windows would keep sending WM_PAINT.
            base::PaintDc paint(hwnd_);
            Render(paint.Get());
            base::StartupMark("view: painted");
            result = 0;
            return true;
        }
        case WM_DESTROY:
            // Releases what belongs to this window and resets the mouse flags, so that the view
            // can be given a new window. The element trees and the loaded layer stay.
            bitmap_.Reset();
            bitmapSize_ = SIZE{0, 0};
            // A tooltip is a popup window, not a child of the view, so it would not go away
            // together with it.
            if (tooltip_ && ::IsWindow(tooltip_)) ::DestroyWindow(tooltip_);
            tooltip_ = nullptr;
            tooltipTried_ = false;
            captured_ = false;
            tracking_ = false;
            result = 0;
            return true;
        case WM_ERASEBKGND:
            // Claims that the background is erased. Render covers the client area with the bitmap,
            // and erasing first would flicker.
            result = 1;
            return true;
        case WM_MOUSEMOVE:
            OnMouseMove(wParam, lParam);
            result = 0;
            return true;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            result = 0;
            return true;
        case WM_LBUTTONDOWN:
            OnLButtonDown(wParam, lParam);
            result = 0;
            return true;
        case WM_LBUTTONUP:
            OnLButtonUp(wParam, lParam);
            result = 0;
            return true;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(wParam, lParam);
            result = 0;
            return true;
        case WM_SETCURSOR:
            OnSetCursor();
            result = 1;
            return true;
        case WM_MOUSEWHEEL:
            // Taken here, because default handling would pass the wheel message on to the parent
            // window.
            result = 0;
            return true;
        case WM_NOTIFY:
            return OnNotify(lParam, result);
        case WM_COMMAND:
        case WM_VSCROLL:
        case WM_HSCROLL:
            result = ::SendMessageW(::GetParent(hwnd_), message, wParam, lParam);
            return true;
        default:
            return Reflect(message, wParam, lParam, result);
    }
}

// ------------------------------------------------------------------------------- item API

bool CUxDialogView::SetElementText(int id, const std::wstring& text, UxTextKind kind) {
    CUxWindow* element = FindElement(id);
    if (!element) return false;
    // Invalidated before and after the change, because a new text may change the element's
    // rectangle: the first call covers the old area, the second the new one.
    InvalidateElement(element, true);
    element->SetInnerText(text, kind);
    InvalidateElement(element, true);
    return true;
}

bool CUxDialogView::SetElementRichText(int id, const std::wstring& markup) {
    CUxWindow* element = FindElement(id);
    if (!element || !element->IsClass("richtext")) return false;
    // The wrapper gives the markup the single root element XML needs. The text is not escaped, so
    // callers must write a literal "<" or "&" as an entity. Markup that does not parse returns
    // false and leaves the old content in place.
    const std::string text = "<richtext>" + base::WideToUtf8(markup) + "</richtext>";
    TiXmlDocument document;
    if (!ParseXml(document, text) || !document.RootElement()) return false;
    static_cast<CUxRichText*>(element)->SetRichContent(*document.RootElement());
    InvalidateElement(element, true);
    if (element->IsVisible(true)) SendShow(element);
    return true;
}

bool CUxDialogView::SetElementAttribute(int id, std::string_view name, std::string_view value) {
    CUxWindow* element = FindElement(id);
    if (!element) return false;
    const UINT handle = element->GetHandle();
    InvalidateElement(element, true);
    element->SetAttribute(name, value, false);
    // Setting an attribute may rebuild or remove the element, so it is looked up again by its
    // handle. The result stays true: it says that the id was found, not that the attribute had an
    // effect.
    if ((element = ElementOf(handle)) != nullptr) InvalidateElement(element, true);
    return true;
}

bool CUxDialogView::SetElementIntAttribute(int id, std::string_view name, int value) {
    // Room enough for any 32-bit value: "-2147483648" takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return SetElementAttribute(id, name, text);
}

bool CUxDialogView::IsElementChecked(int id) {
    CUxWindow* element = FindElement(id);
    // False stands both for an unchecked element and for an unknown id.
    return element && (element->GetState() & UX_STATE_CHECKED) != 0;
}

bool CUxDialogView::SetElementChecked(int id, bool checked) {
    CUxWindow* element = FindElement(id);
    if (!element) return false;
    if (checked) {
        element->ModifyState(UX_STATE_CHECKED, 0);
    } else {
        element->ModifyState(0, UX_STATE_CHECKED);
    }
    // Nothing is sent to the parent here: checking an element from code gives no UXN_CLICK.
    InvalidateElement(element, true);
    return true;
}

bool CUxDialogView::ShowElement(int id, bool show) {
    CUxWindow* element = FindElement(id);
    if (!element) return false;
    const UINT handle = element->GetHandle();
    CUxWindow::SendElementMessage(element, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if ((element = ElementOf(handle)) != nullptr) InvalidateElement(element, false);
    return true;
}

bool CUxDialogView::IsElementVisible(int id, bool withAncestors) {
    CUxWindow* element = FindElement(id);
    return element && element->IsVisible(withAncestors);
}

bool CUxDialogView::EnableElement(int id, bool enable) {
    CUxWindow* element = FindElement(id);
    if (!element) return false;
    if (enable) {
        element->ModifyState(0, UX_STATE_DISABLED);
    } else {
        // The hover state is removed together with enabling being taken away, because OnMouseMove
        // skips disabled elements when the pointer moves off and would leave the element
        // highlighted.
        element->ModifyState(UX_STATE_DISABLED, UX_STATE_HOVER);
    }
    InvalidateElement(element, true);
    return true;
}

bool CUxDialogView::ReplaceElementChildren(int id, std::string_view utf8Xml) {
    CUxWindow* element = FindElement(id);
    if (!element) return false;
    TiXmlDocument document;
    if (!ParseXml(document, utf8Xml)) return false;
    // The cast below is unchecked, so only classes handled as CUxPanel may pass. Up to here
    // nothing has changed: an unknown id, unreadable XML or another class returns false with the
    // old children intact.
    if (!element->IsClass("dlg") && !element->IsClass("div") && !element->IsClass("tab") &&
        !element->IsClass("dlgfile")) {
        return false;
    }
    auto* panel = static_cast<CUxPanel*>(element);
    const bool loaded = panel->LoadChildren(document.RootElement());
    // Done even when loading failed, so that layout and picture match whatever children the panel
    // now has. The caller learns of the failure only through the return value.
    panel->RepositionChildren();
    InvalidateElement(panel, true);
    if (panel->IsVisible(true)) SendShow(panel);
    return loaded;
}
