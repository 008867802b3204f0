// The dialog's absolute layout and the file dialog's loading from another XML resource.
#include "uxframework/containers/dialog.h"

#include <memory>
#include <vector>

#include "uxframework/elements/position.h"
#include "uxframework/resources/layout_load.h"
#include "uxframework/resources/layout_walk.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/res_loader.h"

// --- CUxDialog ---

bool CUxDialog::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Placing comes first because the children are laid out from rect_ through GetLayoutArea; in
    // the other order they would be fitted to the previous rectangle. A null lParam skips the
    // placing, yet the children are still laid out.
    if (message == WM_WINDOWPOSCHANGED) {
        SetHandled(true);
        if (const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam)) Place(pos->x, pos->y, pos->cx, pos->cy);
        RepositionChildren();
        return true;
    }
    return CUxPanel::ProcessMessage(message, wParam, lParam, result);
}

RECT CUxDialog::GetLayoutArea() const {
    // InflateRect with negative amounts shrinks on both sides: 10,10,210,110 with margins 5 and 3
    // becomes 15,13,205,107.
    RECT area = rect_;
    ::InflateRect(&area, -style_.xMargin, -style_.yMargin);
    return area;
}

void CUxDialog::RepositionChildren() {
    // Indexes: a child's layout must not be able to invalidate the walk.
    for (std::size_t i = 0; i < children_.size(); ++i) RepositionChild(children_[i].get());
}

void CUxDialog::RepositionChild(CUxWindow* child) {
    if (!child) return;
    const RECT area = GetLayoutArea();
    const POINT origin = ResolvePosOrigin(child->GetPosition(), area);
    WINDOWPOS pos{};
    pos.x = origin.x;
    pos.y = origin.y;
    pos.cx = area.right - area.left;
    pos.cy = area.bottom - area.top;
    // The WINDOWPOS lives on this stack frame, so a handler may read it during the message but
    // must not keep the pointer.
    SendElementMessage(child, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// --- CUxDialogFile ---

bool CUxDialogFile::Load(const TiXmlElement& element) {
    UxLayoutLoadScope scope(UxLayoutLoadScope::Running() ? 0 : GetDepth());
    UxLayoutLoad& load = scope.Load();
    // The window's Load is called directly, since CUxPanel::Load would go on to build children
    // from the inline elements.
    CUxWindow::Load(element);
    // Inline children are not this element's content, and a reload drops what an earlier one made.
    SendElementMessage(this, WM_DESTROY, 0, 0);
    sourceId_ = 0;

    const std::string_view source = AttrText(element.Attribute("src"));
    // The old children and id are already gone here, so this early return leaves an empty dialog
    // with id 0.
    if (source.empty()) return false;
    sourceId_ = static_cast<unsigned>(ParseDecimal(source));
    const unsigned id = sourceId_;
    // The first callback fetches the bytes and the second receives the parsed root, which
    // LoadChildren turns into the content. Only a loaded or a missing resource answers true.
    switch (UxLoadIncludedFile(
        load, id, [id](std::vector<char>& bytes) { return UxResLoader::LoadData(id, L"xml", bytes); },
        [this](const TiXmlElement& root) { LoadChildren(&root); })) {
        case UxIncludeResult::kNotFound:
        case UxIncludeResult::kLoaded:
            return true;
        case UxIncludeResult::kRefused:
            if (scope.IsOutermost()) DestroyChildren();
            return false;
        case UxIncludeResult::kCycle:
        case UxIncludeResult::kUnreadable:
            break;
    }
    return false;
}
