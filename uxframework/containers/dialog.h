// CUxDialog ("dlg"): the panel that lays its children out absolutely against its own rectangle
// shrunk by its margins, each by its `pos`; and CUxDialogFile ("dlgfile"), a dialog whose content
// comes from another XML resource.
#pragma once

#include "uxframework/containers/panel.h"

class CUxDialog : public CUxPanel {
public:
    const char* GetClassName() const override { return "dlg"; }
    // WM_WINDOWPOSCHANGED places the dialog, then repositions every child (so the whole subtree is
    // laid out whenever the dialog is placed).
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // Every child, in order, hidden ones included.
    void RepositionChildren() override;
    // The child's first two position items against the margin-shrunk rectangle give its corner;
    // it is sent WM_WINDOWPOSCHANGED with that corner and the area's width and height.
    void RepositionChild(CUxWindow* child) override;

    // The rectangle children are laid out against: the dialog's rectangle shrunk by its margins.
    RECT GetLayoutArea() const;
};

class CUxDialogFile : public CUxDialog {
public:
    const char* GetClassName() const override { return "dlgfile"; }
    // Own attributes (inline children are ignored), then the XML resource `src` (decimal id, type
    // "xml", the skin folder first): its root element becomes the single child. False when `src`
    // is absent or empty, when the data does not parse, or when the file includes itself (directly
    // or through other "dlgfile" elements); the dialog is then empty. A missing resource leaves it
    // empty and answers true. The included file takes part in the layout load running on the
    // thread (UxLayoutLoad): its elements count against the layout's budget and depth.
    bool Load(const TiXmlElement& element) override;

    // The resource id read from `src` by the last Load (0 when none).
    unsigned GetSourceId() const { return sourceId_; }

private:
    unsigned sourceId_ = 0;
};
