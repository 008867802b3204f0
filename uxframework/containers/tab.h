// The tab control ("tabctrl") with its pages ("tab"): a row (or column) of skinned headers, one
// selected page shown below (or beside) them, hover and selection with a veto for the dialog; and
// the header geometry as pure functions.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uxframework/containers/dialog.h"

// Where the headers run: along the top, or down the left side.
constexpr int UX_TABS_TOP = 0;
constexpr int UX_TABS_LEFT = 1;

// Header font and text flags: DT_END_ELLIPSIS | DT_NOPREFIX | DT_TABSTOP | DT_SINGLELINE |
// DT_VCENTER | DT_CENTER.
constexpr UINT UX_TAB_TEXT_FLAGS = 0x88A5;

// The area pages fill: the control's rectangle less the header band (tab height + frame offset at
// the top, or tab width + frame offset at the left), shrunk by the margins. Never inverted: an area
// the headers and margins use up is empty.
RECT UxTabPageRect(const RECT& control, SIZE tabSize, int frameOffset, int align, int xMargin, int yMargin);

// The header of the tab with `visibleBefore` shown tabs before it: the tab size at the control's
// top-left corner, moved along the header row by (tab extent + spacing) × visibleBefore + the first
// tab's offset.
RECT UxTabHeaderRect(const RECT& control, SIZE tabSize, int spacing, int firstOffset, int align, int visibleBefore);

// The strip after a header where its splitter goes: `spacing` wide (tabs at the top) or high (tabs
// at the left), as long as the header, narrowed (or widened) about its middle to the splitter
// picture's extent when that is positive.
RECT UxTabSplitterRect(const RECT& header, int spacing, int align, SIZE splitterSize);

// "tab": one page of a tab control, a dialog with a header title; `hide` 1 leaves it out of the
// header row and out of selection.
class CUxTab : public CUxDialog {
public:
    const char* GetClassName() const override { return "tab"; }
    // `title`, `hide`, then the dialog's attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;

    const std::wstring& GetTitle() const { return title_; }
    bool IsTabHidden() const { return hideTab_ != 0; }

private:
    std::wstring title_;
    int hideTab_ = 0;
};

class CUxTabCtrl : public CUxContainerWnd {
public:
    CUxTabCtrl() = default;
    // Pages are sent WM_DESTROY and deleted.
    ~CUxTabCtrl() override;

    // --- CUxObject ---
    const char* GetClassName() const override { return "tabctrl"; }
    // Own attributes, then one page per "tab" child element (other tags skipped), each filling the
    // page area whatever its `pos`. Exactly the selected page is shown; a selection that is hidden
    // or out of range moves to the first shown tab.
    bool Load(const TiXmlElement& element) override;
    // cursel, tabspacing, tabpos, framepos, tabwidth, tabheight, tabskin, frameskin, iconskin,
    // splitterskin, icon-x, icon-y, text-x, text-y, tabalign ("top", "left"), after the common
    // attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;

    // --- CUxWindow ---
    // The hand while a header is hovered, else the arrow.
    void SetCursor() override;
    void SetContainer(HWND window) override;
    // 0 outside; the control itself on the headers (or with no page to ask); else the selected page.
    UINT HitTest(int x, int y, UINT flag) const override;
    // Background and headers, then the selected page.
    bool RedrawRegion(HDC dc, HRGN region) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // --- CUxContainerWnd ---
    // Each page in order: the page itself, then inside it.
    CUxWindow* FindChildById(int id) override;
    // Every page is given the page area again.
    void RepositionChildren() override;
    void RepositionChild(CUxWindow* child) override;
    // The selected page with `show`, every other page with false.
    void ShowRealWindows(bool show) override;

    // Tells the dialog (notification UXN_TAB_CHANGING) and, unless it vetoes, selects the page:
    // repaint requests for both headers, the old page hidden, the new one shown, placed and
    // repainted. False when vetoed, out of range or a hidden tab; true when it is already selected.
    bool SetCurSel(int index);
    // The header rectangle of a page; false for an index outside the pages.
    bool GetTabRect(int index, RECT& rect) const;

    int GetCurSel() const { return selected_; }
    int GetHoveredTab() const { return hovered_; }
    std::size_t GetPageCount() const { return pages_.size(); }
    CUxTab* GetPage(std::size_t index) const { return index < pages_.size() ? pages_[index].get() : nullptr; }
    // The selected page, or null when the selection names none.
    CUxTab* GetSelectedPage() const;
    // One header's size: the tab skin's, with `tabwidth` / `tabheight` in place when nonzero.
    SIZE GetTabSize() const;
    // The area pages fill (computed when the control is placed).
    const RECT& GetPageRect() const { return pageRect_; }
    int GetTabAlign() const { return tabAlign_; }

protected:
    // The headers (skins, icons, titles) and the frame; the selected one last.
    void OnPaint(HDC dc) override;

private:
    void DestroyPages();
    // The area pages fill, shrunk by the margins (layout) or not (painting the frame).
    RECT ComputePageRect(bool shrinkByMargins) const;
    void PlacePage(CUxTab* page);
    // The first shown, unselected page whose header contains the point, or -1.
    int HeaderAt(int x, int y) const;
    void RequestHeaderRedraw(int index) const;
    void OnMouseMove(int x, int y);
    void OnMouseLeave();
    // Sends UXN_TAB_CHANGING to the host window; true when the receiver vetoed.
    bool IsChangeVetoed(int newIndex) const;
    void DrawHeader(HDC dc, int index, int skinState, const RECT& header);

    std::vector<std::unique_ptr<CUxTab>> pages_;
    int hovered_ = -1;
    int selected_ = 0;
    // Lengths in pixels at 96 DPI, read at the current DPI.
    UxLength tabSpacing_{0};
    UxLength firstTabOffset_{0};
    UxLength frameOffset_{0};
    UxLength tabWidth_{0};
    UxLength tabHeight_{0};
    // Skins are looked up by name when used, so a reloaded skin table is never read through a
    // stale pointer.
    std::string tabSkin_;
    std::string frameSkin_;
    std::string iconSkin_;
    std::string splitterSkin_;
    RECT pageRect_{0, 0, 0, 0};
    UxLength iconX_{0};
    UxLength iconY_{0};
    UxLength textX_{0};
    UxLength textY_{0};
    int tabAlign_ = UX_TABS_TOP;
};
