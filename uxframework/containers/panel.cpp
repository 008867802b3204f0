// The panel: owned children made by the child factory, painted in order, hit from the top down,
// found by id, and the native windows of "realwnd" children shown with the panel.
#include "uxframework/containers/panel.h"

#include <iterator>

#include "uxframework/controls/controls.h"
#include "uxframework/containers/dialog.h"
#include "uxframework/containers/layout_tags.h"
#include "uxframework/containers/tab.h"
#include "uxframework/resources/layout_load.h"
#include "uxframework/resources/layout_walk.h"
#include "uxframework/resources/parse.h"

namespace {

// Gives each element class a plain function with one common signature, so that the table below can
// hold its address. The new element belongs to the caller.
template <class T>
std::unique_ptr<CUxWindow> Make() {
    return std::make_unique<T>();
}

struct ChildKind {
    const char* tag;
    std::unique_ptr<CUxWindow> (*make)();
};

// One maker per tag of kUxLayoutTags, in the same order (a test checks that they agree).
const ChildKind kChildKinds[] = {
    {"dlg", &Make<CUxDialog>},
    {"dlgfile", &Make<CUxDialogFile>},
    {"text", &Make<CUxStatic>},
    {"button", &Make<CUxButton>},
    {"img", &Make<CUxImageWnd>},
    {"progress", &Make<CUxProgress>},
    {"imgbtn", &Make<CUxImageBtnWnd>},
    {"realwnd", &Make<CUxRealWnd>},
    {"hr", &Make<CUxLine>},
    {"check", &Make<CUxCheckBox>},
    {"icon", &Make<CUxIconWnd>},
    {"tabctrl", &Make<CUxTabCtrl>},
    {"radio", &Make<CUxRadioBox>},
    {"richtext", &Make<CUxRichText>},
    {"link", &Make<CUxLink>},
    {"memimage", &Make<CUxMemoryImage>},
    {"imglisth", &Make<CUxImageListHWnd>},
    {"iconfrommodule", &Make<CUxDrawFileIcon>},
};
// This compares only the lengths. A tag present in kUxLayoutTags but not in the table above would
// pass the filter in LoadChildren and then be dropped there, because CreateChild returns null for
// it.
static_assert(std::size(kChildKinds) == std::size(kUxLayoutTags));

// The casts to short keep the sign of the coordinates. An x of -5 arrives as the low word 0xFFFB;
// without the cast it would be read as 65531 and miss every rectangle left of the origin.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

std::unique_ptr<CUxWindow> CUxPanel::CreateChild(std::string_view tag) {
    for (const ChildKind& kind : kChildKinds) {
        // The whole text is compared, case included, so "Text" does not make a "text" element.
        if (tag == kind.tag) return kind.make();
    }
    return nullptr;
}

CUxPanel::~CUxPanel() { DestroyChildren(); }

CUxWindow* CUxPanel::GetChild(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

// --- loading ---

bool CUxPanel::Load(const TiXmlElement& element) {
    // An element loaded inside a running layout load joins it and passes 0; one that starts the
    // load passes its own depth in the tree. The scope must outlive the calls below, since they
    // join the load it holds.
    UxLayoutLoadScope scope(UxLayoutLoadScope::Running() ? 0 : GetDepth());
    CUxWindow::Load(element);
    LoadChildren(element.FirstChildElement());
    // The result of LoadChildren is not needed: a refusal is recorded in the shared load, where
    // every level can see it.
    if (scope.Load().Refused()) {
        if (scope.IsOutermost()) DestroyChildren();
        return false;
    }
    return true;
}

int CUxPanel::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "onlydrawchild") {
        onlyDrawChild_ = ParseDecimal(value);
        return S_OK;
    }
    return CUxWindow::SetAttribute(name, value, loading);
}

bool CUxPanel::LoadChildren(const TiXmlElement* first) {
    UxLayoutLoadScope scope(UxLayoutLoadScope::Running() ? 0 : GetDepth());
    UxLayoutLoad& load = scope.Load();
    // The old children go before the walk, so a null `first` simply leaves the panel empty. Going
    // through the message rather than calling DestroyChildren lets a derived class's
    // ProcessMessage take part.
    SendElementMessage(this, WM_DESTROY, 0, 0);
    UxWalkLayoutChildren(load, first, IsUxLayoutTag, [this](const TiXmlElement& element) {
        std::unique_ptr<CUxWindow> child = CreateChild(AttrText(element.Value()));
        if (!child) return;
        // Both handles must be set before Load: a child that is itself a panel copies its own
        // handle and container to the children it makes while loading. The child joins the list
        // only once its subtree is built, and its Load result is not checked.
        child->SetParentHandle(handle_);
        child->SetContainer(container_);
        child->Load(element);
        children_.push_back(std::move(child));
    });
    if (load.Refused()) {
        // The whole layout is refused; the loader that started it drops everything it made.
        if (scope.IsOutermost()) DestroyChildren();
        return false;
    }
    return true;
}

void CUxPanel::DestroyChildren() {
    // The list is taken out first: a child's WM_DESTROY must never see a half-emptied list.
    std::vector<std::unique_ptr<CUxWindow>> old;
    old.swap(children_);
    for (std::unique_ptr<CUxWindow>& child : old) {
        // The message goes out while the child is still alive, and the child is deleted before the
        // next one is told. A second call finds an empty list and does nothing, so WM_DESTROY
        // followed by the destructor is harmless.
        SendElementMessage(child.get(), WM_DESTROY, 0, 0);
        child.reset();
    }
}

// --- element operations ---

void CUxPanel::SetContainer(HWND window) {
    CUxWindow::SetContainer(window);
    for (const std::unique_ptr<CUxWindow>& child : children_) child->SetContainer(window);
}

UINT CUxPanel::HitTest(int x, int y, UINT flag) const {
    const POINT point{x, y};
    if (!::PtInRect(&rect_, point)) return 0;
    if (onlyDrawChild_ != 0) return handle_;
    // Floating children lie above the others whatever their place in the list; within each group
    // a later child lies above an earlier one.
    for (const bool floating : {true, false}) {
        // The index runs backwards, with the decrement inside the test because it is unsigned. For
        // children A, floating B and C, the order asked is B, C, A. A child that answers 0 lets
        // the search go on to those beneath it.
        for (std::size_t i = children_.size(); i-- > 0;) {
            const CUxWindow* child = children_[i].get();
            if ((child->GetState() & UX_STATE_HIDDEN) || child->IsMouseTransparent()) continue;
            if (child->IsFloating() != floating) continue;
            if (const UINT hit = child->HitTest(x, y, flag)) return hit;
        }
    }
    return handle_;
}

bool CUxPanel::RedrawRegion(HDC dc, HRGN region) {
    if (!CUxWindow::RedrawRegion(dc, region)) return false;
    UxDcPreparer prepared(dc, *this);
    // Indexes, not iterators: a child's painting must not be able to invalidate the walk.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        CUxWindow* child = children_[i].get();
        if (!(child->GetState() & UX_STATE_HIDDEN)) child->RedrawRegion(dc, region);
    }
    PaintFocusMark(dc);
    return true;
}

bool CUxPanel::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Handled is assumed and withdrawn in the default branch, so a new case needs no call of its
    // own. Messages left unhandled go on to CUxWindow.
    SetHandled(true);
    switch (message) {
        case WM_DESTROY:
            DestroyChildren();
            break;
        case WM_PAINT:
            // A panel draws nothing of its own over its background.
            break;
        case WM_MOUSEMOVE:
            ForwardMouseMove(wParam, lParam);
            break;
        case WM_SHOWWINDOW:
            // The hidden bit changes first because ShowRealWindows asks IsVisible, which has to
            // see the new state.
            ModifyState(wParam ? 0 : UX_STATE_HIDDEN, wParam ? UX_STATE_HIDDEN : 0);
            ShowRealWindows(wParam != 0);
            break;
        default:
            SetHandled(false);
            break;
    }
    if (IsHandled()) return true;
    return CUxWindow::ProcessMessage(message, wParam, lParam, result);
}

void CUxPanel::ForwardMouseMove(WPARAM wParam, LPARAM lParam) {
    const POINT point = PointOf(lParam);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        CUxWindow* child = children_[i].get();
        if (child->GetState() & UX_STATE_HIDDEN) continue;
        // There is no stop at the first match: where children overlap, each one under the point
        // gets the message, whichever is on top.
        if (!::PtInRect(&child->GetRect(), point)) continue;
        SendElementMessage(child, WM_MOUSEMOVE, wParam, lParam);
    }
}

// --- containers ---

CUxWindow* CUxPanel::FindChildById(int id) {
    // Two passes let a direct child win over a nested one. If the first child is a container
    // holding id 7 and the fourth child itself has id 7, the fourth is returned.
    for (const std::unique_ptr<CUxWindow>& child : children_) {
        if (child->GetId() == id) return child.get();
    }
    for (const std::unique_ptr<CUxWindow>& child : children_) {
        if (!child->IsContainer()) continue;
        if (CUxWindow* found = static_cast<CUxContainerWnd*>(child.get())->FindChildById(id)) return found;
    }
    return nullptr;
}

void CUxPanel::ShowRealWindows(bool show) {
    const bool visible = IsVisible(true);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        CUxWindow* child = children_[i].get();
        // A native window is shown only if the request, the panel and the child's own state all
        // agree. Nested containers receive the combined answer, so one hidden level hides the
        // native windows of everything below it.
        const bool effective = show && visible && !(child->GetState() & UX_STATE_HIDDEN);
        if (const auto* real = dynamic_cast<const CUxRealWnd*>(child)) {
            real->ShowNativeWindow(effective);
        } else if (child->IsContainer()) {
            static_cast<CUxContainerWnd*>(child)->ShowRealWindows(effective);
        }
    }
}
