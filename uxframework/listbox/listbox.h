// The skinned list box: a native child window of its own class with its own item array, answering
// the list-box messages itself, whose rows are drawn from one element-tree template filled by the
// owner row by row; CUxNetMonitorListBox adds the right button and keeps the scroll position across
// resets.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uxframework/resources/ui_scale.h"
#include "base/gdi_guards.h"
#include "uxframework/listbox/listbox_layout.h"
#include "uxframework/listbox/listbox_keys.h"
#include "uxframework/containers/dialog.h"
#include "uxframework/host/tooltip_font.h"
#include "uxframework/listbox/listbox_notify.h"

// The list window: item array, list-box messages, layout with a vertical scroll bar that appears
// and disappears, and painting through a client-sized off-screen bitmap. Drawing a row is left to
// DrawItem.
class CUxListBoxBase {
public:
    // One row. The list keeps nothing else of a row: its content lives with the owner.
    struct Item {
        int height = 0;
        std::int32_t data = 0;  // LB_SETITEMDATA
        std::wstring text;      // given to LB_ADDSTRING / LB_INSERTSTRING; never drawn
        RECT rect{0, 0, 0, 0};  // client coordinates, scroll offset included
    };

    CUxListBoxBase();
    CUxListBoxBase(const CUxListBoxBase&) = delete;
    CUxListBoxBase& operator=(const CUxListBoxBase&) = delete;

    // --- virtual operations, in this order ---
    // The message map: true when handled (`result` holds the answer); unhandled messages get
    // default window processing.
    virtual bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual ~CUxListBoxBase();
    virtual WNDPROC GetWindowProc() const;
    // Called after the window's last message (WM_NCDESTROY); the handle is already forgotten.
    virtual void OnFinalMessage(HWND window);
    // Asked for every row at each layout; `record.itemHeight` holds the row's current height and
    // keeps it unless changed.
    virtual void MeasureItem(MEASUREITEMSTRUCT& record);
    // Draws one row into record.hDC at record.rcItem.
    virtual void DrawItem(const DRAWITEMSTRUCT& record);

    // Creates the window (class style with double clicks, child with a vertical scroll bar, no
    // text, empty rectangle: a "realwnd" element or the owner places it). Null on failure or when
    // the window already exists.
    HWND Create(HWND parent, int controlId);
    HWND GetHwnd() const { return window_; }

    // The colour behind and below the rows (default RGB(0xFB, 0xFB, 0xFD)).
    void SetBackgroundColor(COLORREF color);
    COLORREF GetBackgroundColor() const { return background_; }

    int GetItemCount() const { return static_cast<int>(items_.size()); }
    int GetSelectedIndex() const { return selected_; }
    // The scroll offset: 0 or negative (minus the scroll position).
    int GetScrollOffset() const { return offset_; }
    bool IsRedrawEnabled() const { return redrawEnabled_; }
    // The row's rectangle, or false for an index outside the item array.
    bool GetItemRect(int index, RECT& rect) const;

    // How a row element's `href` is opened; an empty function restores the shell. Row templates
    // may come from the skin folder, so only web addresses (IsOpenableLink) are ever opened.
    using LinkOpener = std::function<void(const std::wstring& href)>;
    static void SetLinkOpener(LinkOpener opener);
    // Opens a web address with the shell's "open" verb (or the opener set above); anything else
    // is refused.
    static void OpenLink(const std::wstring& href);

    // The window class style and window style of a new list.
    static constexpr UINT kClassStyle = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    static constexpr DWORD kWindowStyle = 0x42200060;  // WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | 0x60

protected:
    // Sets a re-entrancy flag for a scope, and clears it however the scope ends.
    class ScopedFlag {
    public:
        explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
        ~ScopedFlag() { flag_ = false; }
        ScopedFlag(const ScopedFlag&) = delete;
        ScopedFlag& operator=(const ScopedFlag&) = delete;

    private:
        bool& flag_;
    };

    void SetMsgHandled(bool handled) { handled_ = handled; }
    bool IsMsgHandled() const { return handled_; }

    bool IsValidIndex(int index) const { return index >= 0 && static_cast<std::size_t>(index) < items_.size(); }
    int ControlId() const;
    // Sends a notification record (its header filled here) to the parent; 0 without a parent.
    LRESULT SendNotify(NMHDR& header, UINT code);
    SIZE ClientSize() const;
    bool HasScrollBar() const;

    // Lays the rows out now when the layout is out of date and the client area is not empty.
    void Layout();
    // With redraw on: lay out and paint every row at once; with it off: only mark both out of date.
    void RelayoutAndRepaint();
    // Paints every visible row into the off-screen bitmap (when the paint-all flag asks for it) and
    // copies it to `target`, or to the window when null. Deferred while redraw is off.
    void PaintAllRows(HDC target);
    // Paints one row and copies it to the window; falls back to a full paint when the off-screen
    // bitmap or the layout is out of date.
    void PaintRow(int index);
    // Scrolls to a position of the scroll bar: bar, offset, layout and painting.
    void ScrollTo(int position);
    // The vertical bar's state as the window holds it, and its 32-bit tracking position when asked
    // for; no value when the bar cannot be read.
    std::optional<ListScrollState> ReadScrollBar(int* trackPosition = nullptr) const;
    // The first row whose rectangle holds the point (the layout brought up to date first), or -1.
    int ItemFromPoint(int x, int y);

    HWND window_ = nullptr;
    std::vector<Item> items_;
    int selected_ = -1;
    int offset_ = 0;
    bool layoutDirty_ = true;
    bool paintAll_ = true;
    int columnWidth_ = -1;  // pixels at 96 DPI, or -1
    // The column width at the current DPI (-1: none set).
    int ColumnWidth() const { return columnWidth_ >= 0 ? UxScaled(columnWidth_) : -1; }
    bool redrawEnabled_ = true;
    COLORREF background_ = RGB(0xFB, 0xFB, 0xFD);
    base::MemoryCanvas offscreen_;
    bool handled_ = false;
    // A layout is running (a WM_SIZE it causes must not start another one or paint).
    bool inLayout_ = false;
    // Rows are being painted; a repaint asked for meanwhile (by the owner while it fills a row)
    // runs as another pass once this one ends.
    bool inPaint_ = false;
    bool repaintRequested_ = false;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static const wchar_t* RegisterWindowClass();
    void DestroyDetached();

    LRESULT OnInsertString(WPARAM index, LPARAM text, bool append);
    LRESULT OnDeleteString(WPARAM index);
    void OnPaint();
    void OnMouseWheel(WPARAM wParam);
    void OnVScroll(WPARAM wParam);
    void OnEnsureVisible(WPARAM index);
    void EnsureOffscreen(SIZE client);
    // Fills the off-screen bitmap with the background and draws every row that shows.
    void DrawVisibleRows(SIZE client);
    DRAWITEMSTRUCT DrawRecord(std::size_t index) const;
    void ApplyScrollPlan(int contentHeight, SIZE client);
};

// Rows drawn from an element-tree template: the owner fills the template for a row (ListFillRow)
// just before it is drawn; the mouse is routed to the elements of the row under it. T is the
// final list class.
//
// Keyboard: the list takes the focus (on a click, unless SetFocusOnClick(false), or from its owner)
// and its selected row is the focused row; a focus without a selected row selects the first row in
// view. Up, Down, PageUp, PageDown, Home and End move it and scroll it into view; typed characters
// find the next row whose text (ListRowText) starts with them; other keys go to the owner as
// ListKeyDown, the context-menu key and Shift+F10 as VK_APPS. While the list has the focus, the
// focused row carries the focus mark: the skin of style class "listfocus" (kFocusStyleClass),
// drawn over the row.
template <class T>
class CUxListBoxImpl : public CUxListBoxBase {
public:
    CUxListBoxImpl();
    ~CUxListBoxImpl() override;

    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    WNDPROC GetWindowProc() const override { return CUxListBoxBase::GetWindowProc(); }
    void OnFinalMessage(HWND window) override { CUxListBoxBase::OnFinalMessage(window); }
    // The fixed row height when set, else the owner's answer to ListMeasureRow.
    void MeasureItem(MEASUREITEMSTRUCT& record) override;
    // Fills the template for the row unless it holds that row already, renders it into the row
    // bitmap and copies it into place.
    void DrawItem(const DRAWITEMSTRUCT& record) override;
    // The release of the left button: a click (ListClick, or the element's link) when it happens
    // over the element it was pressed on, in the same row.
    virtual void OnLeftButtonUp(WPARAM keys, int x, int y);

    // Creates the window, gives the template the window and creates the tooltip.
    HWND Create(HWND parent, int controlId);

    // The row template from XML resource `id` (type "xml", the skin folder first).
    bool LoadTemplateResource(unsigned id);
    // The row template from UTF-8 text whose root is "listitem"; its "height" sets the template's
    // height. False (and no template) when the text does not parse, the root differs or the height
    // is over kMaxTemplateRowHeight.
    bool LoadTemplate(std::string_view utf8);
    static constexpr int kMaxTemplateRowHeight = 4096;
    bool IsTemplateLoaded() const { return templateLoaded_; }
    CUxDialog& GetTemplate() { return template_; }

    void SetFocusOnClick(bool focus) { focusOnClick_ = focus; }
    bool HasFocus() const { return hasFocus_; }
    // Makes `row` the selected (focused) row and scrolls it into view; false for a row that does
    // not exist.
    bool SelectRowAndShow(int row);
    // The style class whose skin draws the focus mark over the focused row.
    static constexpr const char* kFocusStyleClass = "listfocus";
    // The clock that times typing (milliseconds); an empty function restores GetTickCount64.
    void SetTickSource(std::function<unsigned long long()> source) { tickSource_ = std::move(source); }
    // Every row this high (without asking the owner); 0 or less asks the owner again.
    void SetFixedRowHeight(int height);
    int GetFixedRowHeight() const { return fixedRowHeight_; }

    // Changes to the template's elements, found by id (false when there is none).
    // The text, of `kind` (CUxWindow::SetInnerText): titles and names from outside are kOutside.
    bool SetElementText(int id, const std::wstring& text, UxTextKind kind = UxTextKind::kOwn);
    bool SetElementAttribute(int id, std::string_view name, std::string_view utf8Value);
    bool SetElementAttributeW(int id, std::string_view name, const std::wstring& value);
    // The colour written as "RRGGBB".
    bool SetElementColor(int id, std::string_view name, COLORREF color);
    bool ShowElement(int id, bool show);

    // Repaints one row (-1 or an index outside the array does nothing); with `forgetTemplate` the
    // owner is asked to fill it again.
    void RedrawRow(int index, bool forgetTemplate);
    // Lays out and repaints every row, asking the owner for each again; the frame (the scroll bar)
    // is changed when the layout changed the bar.
    void RedrawAll();
    // Finds the hovered row and element again at the last mouse position (after the rows moved).
    void RefreshHover();
    // Replaces the rows by `count` empty ones with a single repaint afterwards.
    void ResetRows(int count);

    int GetHoverRow() const { return hoverRow_; }
    int GetPushedRow() const { return pushedRow_; }
    // The row whose content the template holds now, or -1.
    int GetTemplateRow() const { return templateRow_; }
    UINT GetHoverElement() const { return hoverElement_; }
    UINT GetPushedElement() const { return pushedElement_; }
    HWND GetTooltip() const { return tooltip_; }
    SIZE GetRowBitmapSize() const { return SIZE{rowCanvas_.Width(), rowCanvas_.Height()}; }

protected:
    // Which button pressed the pushed element.
    enum class PushButton { None, Left, Right };

    // Mouse routing shared with the right button.
    void OnMouseMove(WPARAM keys, int x, int y);
    void OnMouseLeave();
    // Focus, selection and the element under the point; null when none (or disabled).
    CUxWindow* PressRow(int x, int y, int& row, POINT& inRow);
    // Starts a press of `button` on the element under the point: capture and push state. Null
    // (nothing pushed) when there is no element, it is disabled or the list holds the capture.
    CUxWindow* BeginPush(PushButton button, int x, int y, int& row, POINT& inRow);
    // Ends a press: releases the capture and, when `button` made the press, clears it and returns
    // the pushed element (null otherwise); `click` is set when the release came over that element
    // in the same row.
    CUxWindow* EndPush(PushButton button, int& row, bool& click);
    // Fills the template for `row` and sends `message` with the row-relative point to element
    // `handle` in it; the element, or null when it or the row is gone.
    CUxWindow* SendReleaseInRow(UINT handle, int row, UINT message, WPARAM keys, int x, int y);
    void OnLeftButtonDown(WPARAM keys, int x, int y);
    void OnLeftButtonDoubleClick(WPARAM keys, int x, int y);
    void OnFocusChange(bool focused);
    // A key press: navigation, the context-menu key, or ListKeyDown; true when it was used.
    bool OnKeyDown(int key);
    // A typed character: finds a row by the text typed so far; true when it was used.
    bool OnChar(wchar_t character);
    // Sends ListKeyDown for the focused row (scrolled into view first); true when the owner used it.
    bool NotifyKey(int key);
    // The text row `row` shows, from the owner (ListRowText).
    std::wstring RowText(int row);
    // The first row that shows in the client area, or -1.
    int FirstVisibleRow();
    // The focus mark over a row drawn in `dc` at `rect`.
    void DrawFocusMark(HDC dc, const RECT& rect);
    void OnSize();
    bool OnSetCursor(LPARAM lParam);
    void OnCaptureChanged(HWND gainer);
    // Clears a press without a click (capture lost, rows replaced).
    void CancelPush();

    // Sends ListFillRow for the row and sets the template's height; the template then holds it.
    void FillTemplate(int row);
    // The template filled for the row and laid out at the row's size.
    void PrepareTemplate(int row);
    // The element of row `row` under the client point, with the point made row-relative.
    CUxWindow* HitTestRow(int row, int x, int y, POINT& inRow);
    void SelectRow(int row);
    void UpdateTip(const std::wstring& text);
    void RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateTooltip();
    TOOLINFOW ListTool() const;
    // The row bitmap at least this large (recreated black when it grows).
    void GrowRowBitmap(int width, int height);
    void RecreateRowBitmap();
    void NotifyClick(UINT code, int row, int elementId);
    static CUxWindow* FindElement(UINT handle);

    CUxDialog template_;
    bool templateLoaded_ = false;
    bool templatePlaced_ = false;
    HWND tooltip_ = nullptr;
    bool tooltipTried_ = false;
    UxTooltipFont tipFont_;
    std::wstring tipText_;
    base::MemoryCanvas rowCanvas_;
    int largestRowHeight_ = 0;
    UINT hoverElement_ = 0;
    UINT pushedElement_ = 0;
    bool tracking_ = false;
    int hoverRow_ = -1;
    int pushedRow_ = -1;
    int templateRow_ = -1;
    int fixedRowHeight_ = -1;
    bool captured_ = false;
    bool focusOnClick_ = true;
    WPARAM lastKeys_ = 0;
    int lastX_ = -1;
    int lastY_ = -1;
    bool hasLastPosition_ = false;
    PushButton pushedBy_ = PushButton::None;
    bool inSize_ = false;
    bool hasFocus_ = false;
    // A click is taking the focus: it chooses the row itself.
    bool inPress_ = false;
    // A Shift+F10 was used: its release must not open the menu bar.
    bool swallowF10Up_ = false;
    ListTypeAhead typeAhead_;
    std::function<unsigned long long()> tickSource_;
};

class CUxListBox : public CUxListBoxImpl<CUxListBox> {
public:
    ~CUxListBox() override = default;
};

// The main window's lists: the right button reports ListRightClick, and a reset can keep the
// scroll position (or stay at the end).
class CUxNetMonitorListBox : public CUxListBox {
public:
    ~CUxNetMonitorListBox() override = default;

    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // The release of the right button: ListRightClick when it happens over the element it was
    // pressed on, in the same row.
    virtual void OnRightButtonUp(WPARAM keys, int x, int y);

    // As the base, and remembers the count for KeepScrollAfterReset.
    void ResetRows(int count);
    // After ResetRows: keeps the scroll position, or the end when the list was less than a row of
    // `rowHeight` pixels from the end.
    void KeepScrollAfterReset(int rowHeight);

    int GetLastScrollRequest() const { return lastScrollRequest_; }
    int GetLastResetCount() const { return resetCount_; }

private:
    void OnRightButtonDown(WPARAM keys, int x, int y);

    int lastScrollRequest_ = -1;
    int resetCount_ = 0;
};
