// CUxPanel: the container that owns an ordered list of child elements made from XML tags, paints
// them in order (later children on top), routes hit tests to them and finds them by id. Also the
// child factory that turns a layout tag into a new element.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "uxframework/elements/container_wnd.h"

class CUxPanel : public CUxContainerWnd {
public:
    CUxPanel() = default;
    // Children are sent WM_DESTROY (so native windows behind them are hidden) and deleted.
    ~CUxPanel() override;

    // --- CUxObject ---
    const char* GetClassName() const override { return "div"; }
    // Own text and attributes, then the children from the element's child elements. False, with
    // no children, when the layout load was refused (UxLayoutLoad).
    bool Load(const TiXmlElement& element) override;
    // `onlydrawchild`, then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;

    // --- CUxWindow ---
    void SetContainer(HWND window) override;
    // Inside the panel: its own handle with `onlydrawchild`; else the last floating child that
    // answers, then the last non-floating one (hidden and mouse-transparent children skipped); else
    // its own handle. Outside: 0.
    UINT HitTest(int x, int y, UINT flag) const override;
    // Background, then every child whose own hidden bit is clear, in order, with the device context
    // prepared with the panel's style. False (nothing painted) when the region misses the panel.
    bool RedrawRegion(HDC dc, HRGN region) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // --- CUxContainerWnd ---
    // A direct child first, then the first match inside each container child; hidden ones count.
    CUxWindow* FindChildById(int id) override;
    void ShowRealWindows(bool show) override;

    // Replaces the children by new ones made from `first` and its following sibling elements
    // (unknown tags are skipped; a child whose Load fails is kept). Children are not positioned
    // here. Null: the panel just becomes empty. Takes part in the layout load running on the thread,
    // or starts one: false when the load is refused (too many elements, too deep, a text too
    // long), and a load started here then leaves the panel empty.
    bool LoadChildren(const TiXmlElement* first);

    // A new element for a layout tag (case-sensitive), or null for a tag no child is made from.
    static std::unique_ptr<CUxWindow> CreateChild(std::string_view tag);

    std::size_t GetChildCount() const { return children_.size(); }
    // The child at `index` in document order, or null past the end.
    CUxWindow* GetChild(std::size_t index) const;
    bool IsOnlyDrawChild() const { return onlyDrawChild_ != 0; }

protected:
    // WM_DESTROY: every child is sent WM_DESTROY and deleted; the list is empty afterwards.
    void DestroyChildren();
    // WM_MOUSEMOVE: passed on to every child that is not hidden and contains the point, which
    // also reaches children the hit test skips (mouse-transparent ones).
    void ForwardMouseMove(WPARAM wParam, LPARAM lParam);

    std::vector<std::unique_ptr<CUxWindow>> children_;
    int onlyDrawChild_ = 0;
};
