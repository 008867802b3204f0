// The tab control: header geometry, loading the pages, layout, painting the headers with their
// skins, hover, and selection with the dialog's veto.
#include "uxframework/containers/tab.h"

#include "base/strings.h"
#include "uxframework/elements/notify.h"
#include "uxframework/elements/position_grammar.h"
#include "uxframework/resources/layout_load.h"
#include "uxframework/resources/layout_walk.h"
#include "uxframework/resources/parse.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"

// --- geometry ---

// Layout files are outside input: every sum and product here is taken in 64 bits and the result
// kept within the coordinates placing allows.

RECT UxTabPageRect(const RECT& control, SIZE tabSize, int frameOffset, int align, int xMargin, int yMargin) {
    // The header strip and the frame offset come off one side, then the margins off all four. A
    // control of 0,0,400,300 with top tabs of 80x24, offset 2 and margins of 5 gives a top of 26,
    // then the page 5,31,395,295.
    RECT page = control;
    if (align == UX_TABS_LEFT) {
        page.left = ClampUxCoordinate(static_cast<long long>(page.left) + tabSize.cx + frameOffset);
    } else {
        page.top = ClampUxCoordinate(static_cast<long long>(page.top) + tabSize.cy + frameOffset);
    }
    page.left = ClampUxCoordinate(static_cast<long long>(page.left) + xMargin);
    page.right = ClampUxCoordinate(static_cast<long long>(page.right) - xMargin);
    page.top = ClampUxCoordinate(static_cast<long long>(page.top) + yMargin);
    page.bottom = ClampUxCoordinate(static_cast<long long>(page.bottom) - yMargin);
    // A control too small for its headers and margins gives an empty page at the left or top edge,
    // so PlacePage never sends a negative width or height.
    if (page.right < page.left) page.right = page.left;
    if (page.bottom < page.top) page.bottom = page.top;
    return page;
}

RECT UxTabHeaderRect(const RECT& control, SIZE tabSize, int spacing, int firstOffset, int align, int visibleBefore) {
    // Headers advance along one axis only: by height plus spacing for left tabs, otherwise by
    // width plus spacing. Hidden tabs take no room because the caller counts only the shown ones.
    // With tabs 80 wide, spacing 2, first offset 10 and two shown before, the offset is 82 * 2 +
    // 10 = 174, so a control at left 100 puts the header at 274 to 354.
    const long long step = align == UX_TABS_LEFT ? static_cast<long long>(tabSize.cy) + spacing
                                                 : static_cast<long long>(tabSize.cx) + spacing;
    const long long offset = step * visibleBefore + firstOffset;
    const long long dx = align == UX_TABS_LEFT ? 0 : offset;
    const long long dy = align == UX_TABS_LEFT ? offset : 0;
    return RECT{ClampUxCoordinate(control.left + dx), ClampUxCoordinate(control.top + dy),
                ClampUxCoordinate(static_cast<long long>(control.left) + tabSize.cx + dx),
                ClampUxCoordinate(static_cast<long long>(control.top) + tabSize.cy + dy)};
}

RECT UxTabSplitterRect(const RECT& header, int spacing, int align, SIZE splitterSize) {
    // The strip first covers the whole gap after the header. A skin with a size along that axis
    // then narrows it to that size, centred in the gap; a skin without one is drawn over the full
    // gap.
    if (align == UX_TABS_LEFT) {
        RECT strip{header.left, header.bottom, header.right,
                   ClampUxCoordinate(static_cast<long long>(header.bottom) + spacing)};
        if (splitterSize.cy > 0) {
            strip.top = ClampUxCoordinate(strip.top + (static_cast<long long>(spacing) - splitterSize.cy) / 2);
            strip.bottom = ClampUxCoordinate(static_cast<long long>(strip.top) + splitterSize.cy);
        }
        return strip;
    }
    RECT strip{header.right, header.top, ClampUxCoordinate(static_cast<long long>(header.right) + spacing),
               header.bottom};
    if (splitterSize.cx > 0) {
        // With the header ending at 180, spacing 10 and a skin 4 wide, the strip is 183 to 187. A
        // skin wider than the gap gives a negative shift and overlaps both neighbours: spacing 2
        // and width 6 give 178 to 184.
        strip.left = ClampUxCoordinate(strip.left + (static_cast<long long>(spacing) - splitterSize.cx) / 2);
        strip.right = ClampUxCoordinate(static_cast<long long>(strip.left) + splitterSize.cx);
    }
    return strip;
}

namespace {

// Null stands for no skin, and callers test for it before drawing. The pool is asked again on each
// use, so no skin pointer is kept between calls.
CUxSkinBase* SkinNamed(const std::string& name) { return name.empty() ? nullptr : UxSkinPool::Get(name); }

// Signed, as mouse positions left of or above the window are negative.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

// --- CUxTab ---

int CUxTab::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "title") {
        title_ = base::Utf8ToWide(value);
        return S_OK;
    }
    if (name == "hide") {
        hideTab_ = ParseDecimal(value);
        return S_OK;
    }
    return CUxDialog::SetAttribute(name, value, loading);
}

// --- CUxTabCtrl: loading and attributes ---

CUxTabCtrl::~CUxTabCtrl() { DestroyPages(); }

void CUxTabCtrl::DestroyPages() {
    std::vector<std::unique_ptr<CUxTab>> old;
    old.swap(pages_);
    // The hover index would otherwise name a page that no longer exists. The selection is left
    // alone, because Load reads `cursel` before it calls this and still needs the value
    // afterwards.
    hovered_ = -1;
    for (std::unique_ptr<CUxTab>& page : old) {
        SendElementMessage(page.get(), WM_DESTROY, 0, 0);
        page.reset();
    }
}

bool CUxTabCtrl::Load(const TiXmlElement& element) {
    UxLayoutLoadScope scope(UxLayoutLoadScope::Running() ? 0 : GetDepth());
    UxLayoutLoad& load = scope.Load();
    // Attributes are read before any page exists, so `cursel` can only be stored at this point; it
    // is checked against the pages after the walk.
    CUxWindow::Load(element);
    DestroyPages();

    int firstShown = -1;
    UxWalkLayoutChildren(
        load, element.FirstChildElement(), [](std::string_view tag) { return tag == "tab"; },
        [this, &firstShown](const TiXmlElement& child) {
            auto page = std::make_unique<CUxTab>();
            // The handles are set before Load so that the elements the page creates inherit them.
            page->SetParentHandle(handle_);
            page->SetContainer(container_);
            page->Load(child);
            // Every page fills the page area, whatever the layout says.
            page->SetAttribute("pos", "0,0,-0,-0", true);
            // The page is not in the list yet, so the current size is the index it is about to
            // get. With a hidden tab followed by a shown one, firstShown becomes 1.
            if (firstShown < 0 && !page->IsTabHidden()) firstShown = static_cast<int>(pages_.size());
            pages_.push_back(std::move(page));
        });
    if (load.Refused()) {
        if (scope.IsOutermost()) DestroyPages();
        return false;
    }

    // A selection the user could never have made (a hidden tab, or no page at all) moves to the
    // first tab in the header row.
    if (firstShown >= 0) {
        const CUxTab* selected = GetSelectedPage();
        // With `cursel` 0 and a hidden first tab, the selection moves to the next shown one. When
        // every tab is hidden, firstShown stays -1 and the selection is not touched.
        if (!selected || selected->IsTabHidden()) selected_ = firstShown;
    }
    // Exactly the selected page is shown, so its elements count as visible and the others' do not.
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const bool show = static_cast<int>(i) == selected_ && !pages_[i]->IsTabHidden();
        SendElementMessage(pages_[i].get(), WM_SHOWWINDOW, show ? 1 : 0, 0);
    }
    return true;
}

int CUxTabCtrl::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    // The common attributes are tried first, and a non-negative result means the name was taken. A
    // name handled by CUxWindow therefore never reaches the tables below.
    if (CUxWindow::SetAttribute(name, value, loading) >= 0) return S_OK;

    if (name == "cursel") {
        const int index = ParseDecimal(value);
        if (loading) {
            selected_ = index;
            return S_OK;
        }
        // At run time the selection changes as a click would change it (the dialog may refuse).
        return SetCurSel(index) ? S_OK : E_FAIL;
    }
    struct IntAttribute {
        const char* name;
        UxLength CUxTabCtrl::*field;
    };
    // Each row ties a layout name to the member it sets, so another number needs only a row here.
    // Clamping on entry keeps the stored lengths within the range the geometry functions expect.
    static const IntAttribute kInts[] = {
        {"tabspacing", &CUxTabCtrl::tabSpacing_}, {"tabpos", &CUxTabCtrl::firstTabOffset_},
        {"framepos", &CUxTabCtrl::frameOffset_},  {"tabwidth", &CUxTabCtrl::tabWidth_},
        {"tabheight", &CUxTabCtrl::tabHeight_},   {"icon-x", &CUxTabCtrl::iconX_},
        {"icon-y", &CUxTabCtrl::iconY_},          {"text-x", &CUxTabCtrl::textX_},
        {"text-y", &CUxTabCtrl::textY_},
    };
    for (const IntAttribute& attribute : kInts) {
        if (name == attribute.name) {
            this->*attribute.field = ClampUxCoordinate(ParseDecimal(value));
            return S_OK;
        }
    }
    struct SkinAttribute {
        const char* name;
        std::string CUxTabCtrl::*field;
    };
    static const SkinAttribute kSkins[] = {
        {"tabskin", &CUxTabCtrl::tabSkin_},
        {"frameskin", &CUxTabCtrl::frameSkin_},
        {"iconskin", &CUxTabCtrl::iconSkin_},
        {"splitterskin", &CUxTabCtrl::splitterSkin_},
    };
    for (const SkinAttribute& attribute : kSkins) {
        if (name == attribute.name) {
            this->*attribute.field = std::string(value);
            return S_OK;
        }
    }
    if (name == "tabalign") {
        if (value == "top") {
            tabAlign_ = UX_TABS_TOP;
        } else if (value == "left") {
            tabAlign_ = UX_TABS_LEFT;
        } else {
            // An unknown value fails and keeps the previous alignment.
            return E_FAIL;
        }
        return S_OK;
    }
    return E_FAIL;
}

// --- geometry of this control ---

SIZE CUxTabCtrl::GetTabSize() const {
    SIZE size{0, 0};
    // The skin gives the default size, and an explicit width or height replaces it one axis at a
    // time. With a skin of 80x24 and only `tabwidth` 100, the result is 100x24. With neither, the
    // size is 0 and no header can be hit.
    if (const CUxSkinBase* skin = SkinNamed(tabSkin_)) size = skin->GetSkinSize();
    if (tabWidth_ > 0) size.cx = tabWidth_;
    if (tabHeight_ > 0) size.cy = tabHeight_;
    return size;
}

RECT CUxTabCtrl::ComputePageRect(bool shrinkByMargins) const {
    // The page itself is shrunk by the margins, while OnPaint asks for the unshrunk rectangle to
    // draw the frame, so the margins show as space between the two.
    return UxTabPageRect(rect_, GetTabSize(), frameOffset_, tabAlign_, shrinkByMargins ? style_.xMargin : 0,
                         shrinkByMargins ? style_.yMargin : 0);
}

bool CUxTabCtrl::GetTabRect(int index, RECT& rect) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
    int shownBefore = 0;
    // Only shown tabs before this one move it along. In the order shown, hidden, shown, the third
    // tab has one before it and sits in the second place. A hidden tab still gets a rectangle, so
    // callers that must skip it test IsTabHidden themselves.
    for (int i = 0; i < index; ++i) {
        if (!pages_[static_cast<std::size_t>(i)]->IsTabHidden()) ++shownBefore;
    }
    rect = UxTabHeaderRect(rect_, GetTabSize(), tabSpacing_, firstTabOffset_, tabAlign_, shownBefore);
    return true;
}

CUxTab* CUxTabCtrl::GetSelectedPage() const {
    if (selected_ < 0) return nullptr;
    return GetPage(static_cast<std::size_t>(selected_));
}

int CUxTabCtrl::HeaderAt(int x, int y) const {
    const POINT point{x, y};
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
        // The selected header is passed over, so it neither becomes a hover target nor counts as a
        // click on a new tab; -1 covers that case as well as a point on no header.
        if (i == selected_ || pages_[static_cast<std::size_t>(i)]->IsTabHidden()) continue;
        RECT header;
        if (GetTabRect(i, header) && ::PtInRect(&header, point)) return i;
    }
    return -1;
}

// --- layout ---

void CUxTabCtrl::PlacePage(CUxTab* page) {
    WINDOWPOS pos{};
    pos.x = pageRect_.left;
    pos.y = pageRect_.top;
    pos.cx = pageRect_.right - pageRect_.left;
    pos.cy = pageRect_.bottom - pageRect_.top;
    SendElementMessage(page, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void CUxTabCtrl::RepositionChildren() {
    // The rectangle is kept, and PlacePage, HitTest and SetCurSel all use the kept copy. It must
    // be recomputed before the pages are placed. All pages are placed, not just the selected one.
    pageRect_ = ComputePageRect(true);
    for (std::size_t i = 0; i < pages_.size(); ++i) PlacePage(pages_[i].get());
}

void CUxTabCtrl::RepositionChild(CUxWindow* child) {
    // A pointer that is not one of the pages is ignored. The page goes to the rectangle from the
    // last full layout, which is not recomputed here.
    for (const std::unique_ptr<CUxTab>& page : pages_) {
        if (page.get() == child) PlacePage(page.get());
    }
}

// --- element operations ---

void CUxTabCtrl::SetCursor() {
    // The hand follows hovered_, so OnMouseMove has to have run for the current position. These
    // are shared system cursors and must not be destroyed.
    if (HCURSOR cursor = ::LoadCursorW(nullptr, hovered_ >= 0 ? IDC_HAND : IDC_ARROW)) ::SetCursor(cursor);
}

void CUxTabCtrl::SetContainer(HWND window) {
    CUxWindow::SetContainer(window);
    for (const std::unique_ptr<CUxTab>& page : pages_) page->SetContainer(window);
}

UINT CUxTabCtrl::HitTest(int x, int y, UINT flag) const {
    const POINT point{x, y};
    if (!::PtInRect(&rect_, point)) return 0;
    // Headers and margins lie outside the page and answer with the control's own handle, which
    // brings their mouse messages here. Inside the page, an answer of 0 also falls back to the
    // control.
    if (!::PtInRect(&pageRect_, point)) return handle_;
    const CUxTab* page = GetSelectedPage();
    if (!page || (page->GetState() & UX_STATE_HIDDEN)) return handle_;
    const UINT hit = page->HitTest(x, y, flag);
    return hit ? hit : handle_;
}

bool CUxTabCtrl::RedrawRegion(HDC dc, HRGN region) {
    if (!CUxWindow::RedrawRegion(dc, region)) return false;
    // The base call paints the control first, so the page lies over it.
    if (CUxTab* page = GetSelectedPage(); page && !(page->GetState() & UX_STATE_HIDDEN)) {
        // As in a panel, the page's elements inherit the control's font and colours.
        UxDcPreparer prepared(dc, *this);
        page->RedrawRegion(dc, region);
    }
    return true;
}

void CUxTabCtrl::DrawHeader(HDC dc, int index, int skinState, const RECT& header) {
    if (CUxSkinBase* tab = SkinNamed(tabSkin_)) tab->Draw(dc, header, skinState);
    if (CUxSkinBase* icon = SkinNamed(iconSkin_)) {
        RECT iconRect = header;
        ::OffsetRect(&iconRect, iconX_, iconY_);
        // The tab's index picks the icon frame, and hidden tabs keep their index. If tab 1 is
        // hidden, tab 2 still uses frame 2.
        icon->Draw(dc, iconRect, index);
    }
    const std::wstring& title = pages_[static_cast<std::size_t>(index)]->GetTitle();
    if (title.empty()) return;
    RECT textRect = header;
    ::OffsetRect(&textRect, textX_, textY_);
    ::DrawTextW(dc, title.c_str(), -1, &textRect, UX_TAB_TEXT_FLAGS);
}

void CUxTabCtrl::OnPaint(HDC dc) {
    if (!dc) return;
    // The frame goes first, so that headers reaching into it are drawn on top.
    if (CUxSkinBase* frame = SkinNamed(frameSkin_)) frame->Draw(dc, ComputePageRect(false), 0);

    // With a transparent background mode, the title does not paint a box over the header skin. The
    // old mode and colour are kept for the end of the method.
    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF previousText = ::GetTextColor(dc);
    if (UxStyle::IsSet(style_.text)) ::SetTextColor(dc, style_.text);
    // The font the device context had is put back whatever the headers selected.
    const HGDIOBJ previousFont = ::GetCurrentObject(dc, OBJ_FONT);
    // The previous font is read before this, so one restore at the end undoes both this selection
    // and the hover font.
    if (style_.font) ::SelectObject(dc, style_.font);

    CUxSkinBase* splitter = SkinNamed(splitterSkin_);
    // Counting the shown tabs beforehand tells the loop which is the last one, even when hidden
    // tabs follow it. With three shown, the count goes 3, 2, 1 and two splitters are drawn.
    int shownLeft = 0;
    for (const std::unique_ptr<CUxTab>& page : pages_) {
        if (!page->IsTabHidden()) ++shownLeft;
    }
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
        if (pages_[static_cast<std::size_t>(i)]->IsTabHidden()) continue;
        RECT header;
        GetTabRect(i, header);
        // Every shown tab but the last has a splitter after it.
        if (splitter && shownLeft > 1) {
            --shownLeft;
            splitter->Draw(dc, UxTabSplitterRect(header, tabSpacing_, tabAlign_, splitter->GetSkinSize()), -1);
        }
        // State 1 is passed for the hovered header and 0 for the others; the selected one is left
        // for after the loop, where it gets 2.
        if (i != selected_) DrawHeader(dc, i, i == hovered_ ? 1 : 0, header);
    }

    // The selected header last, over its neighbours, in the hover colour and font when the style
    // has them.
    if (const CUxTab* page = GetSelectedPage(); page && !page->IsTabHidden()) {
        if (UxStyle::IsSet(style_.hoverText)) ::SetTextColor(dc, style_.hoverText);
        if (style_.hoverFont) ::SelectObject(dc, style_.hoverFont);
        RECT header;
        GetTabRect(selected_, header);
        DrawHeader(dc, selected_, 2, header);
    }

    // The caller's device context goes on to other elements, so the font, text colour and
    // background mode all go back.
    if (previousFont) ::SelectObject(dc, previousFont);
    ::SetTextColor(dc, previousText);
    ::SetBkMode(dc, previousMode);
}

// --- input and messages ---

void CUxTabCtrl::RequestHeaderRedraw(int index) const {
    RECT header;
    // An index that names no page, such as a selection of -1, requests nothing, so callers need
    // not check it.
    if (GetTabRect(index, header)) RequestRedraw(header);
}

void CUxTabCtrl::OnMouseMove(int x, int y) {
    const int found = HeaderAt(x, y);
    // Moves within the same header end here, so redraws are requested only when the hover changes.
    // Then both the header entered and the one left are repainted.
    if (found == hovered_) return;
    if (found >= 0) RequestHeaderRedraw(found);
    if (hovered_ >= 0) RequestHeaderRedraw(hovered_);
    hovered_ = found;
}

void CUxTabCtrl::OnMouseLeave() {
    if (hovered_ < 0) return;
    RequestHeaderRedraw(hovered_);
    hovered_ = -1;
}

bool CUxTabCtrl::IsChangeVetoed(int newIndex) const {
    // Without a live container window there is nobody to ask, and the change is allowed.
    if (!container_ || !::IsWindow(container_)) return false;
    UxNmTabChanging record{};
    record.hdr.hwndFrom = container_;
    record.hdr.idFrom = static_cast<UINT_PTR>(static_cast<INT_PTR>(::GetDlgCtrlID(container_)));
    record.hdr.code = UXN_TAB_CHANGING;
    record.itemId = id_;
    record.newIndex = newIndex;
    record.oldIndex = selected_;
    // The record starts with no veto and is read back after the send, so a container that ignores
    // the notification allows the change.
    record.veto = 0;
    SendUxNotify(container_, static_cast<WPARAM>(record.hdr.idFrom), &record.hdr);
    return record.veto != 0;
}

bool CUxTabCtrl::SetCurSel(int index) {
    // The container is asked before any check and before pages_ is read, so it may be told of an
    // index that names no page or the one already selected. Nothing has changed yet when it
    // refuses.
    if (IsChangeVetoed(index)) return false;
    // The range comes first: with no pages even the default selection 0 names nothing.
    if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
    CUxTab* page = pages_[static_cast<std::size_t>(index)].get();
    if (page->IsTabHidden()) return false;
    if (index == selected_) return true;

    RequestHeaderRedraw(selected_);
    RequestHeaderRedraw(index);
    // The old page is hidden while selected_ still points to it; after the assignment
    // GetSelectedPage would return the new one. Hiding it also hides the native windows inside it.
    if (CUxTab* old = GetSelectedPage()) SendElementMessage(old, WM_SHOWWINDOW, 0, 0);
    selected_ = index;
    // The clicked header stops being a hover target (the hover frame is for unselected tabs).
    if (hovered_ == index) hovered_ = -1;
    SendElementMessage(page, WM_SHOWWINDOW, 1, 0);
    // The page is placed again in the kept page rectangle after it is shown, so its elements are
    // laid out before the redraw is requested.
    PlacePage(page);
    RequestRedraw(pageRect_);
    return true;
}

bool CUxTabCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    SetHandled(true);
    switch (message) {
        case WM_WINDOWPOSCHANGED:
            // The control's rectangle is set before the pages are laid out, since the page area is
            // computed from it.
            if (const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam)) Place(pos->x, pos->y, pos->cx, pos->cy);
            RepositionChildren();
            break;
        case WM_MOUSEMOVE: {
            const POINT point = PointOf(lParam);
            OnMouseMove(point.x, point.y);
            break;
        }
        case WM_MOUSELEAVE:
            OnMouseLeave();
            break;
        case WM_LBUTTONDOWN: {
            const POINT point = PointOf(lParam);
            const int found = HeaderAt(point.x, point.y);
            // A click on no other header passes the page count, for example 3 with three pages.
            // SetCurSel notifies the container and then rejects that index as out of range, so the
            // selection stays.
            SetCurSel(found >= 0 ? found : static_cast<int>(pages_.size()));
            break;
        }
        case WM_SHOWWINDOW:
            ModifyState(wParam ? 0 : UX_STATE_HIDDEN, wParam ? UX_STATE_HIDDEN : 0);
            // Only the selected page follows the control. Passing a show on to every page would
            // uncover those that Load and SetCurSel keep hidden.
            if (CUxTab* page = GetSelectedPage(); page && !page->IsTabHidden()) {
                SendElementMessage(page, WM_SHOWWINDOW, wParam, lParam);
            }
            break;
        case WM_DESTROY:
            DestroyPages();
            break;
        default:
            SetHandled(false);
            break;
    }
    if (IsHandled()) return true;
    return CUxWindow::ProcessMessage(message, wParam, lParam, result);
}

// --- containers ---

CUxWindow* CUxTabCtrl::FindChildById(int id) {
    // Each page is searched in full before the next, so an element inside the first page wins over
    // a later page with the same id. Pages that are not selected are searched too.
    for (const std::unique_ptr<CUxTab>& page : pages_) {
        if (page->GetId() == id) return page.get();
        if (CUxWindow* found = page->FindChildById(id)) return found;
    }
    return nullptr;
}

void CUxTabCtrl::ShowRealWindows(bool show) {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        // Every page is called, and those not selected get false, so their native windows do not
        // stay on screen over the selected page.
        pages_[i]->ShowRealWindows(show && static_cast<int>(i) == selected_);
    }
}
