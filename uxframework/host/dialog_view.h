// CUxDialogView: the native child window that covers a dialog host's client area. It owns the
// layer's three element trees (header, body, footer), renders them through an off-screen bitmap
// with a dirty region, routes the mouse to elements (hover, press, capture, click, header drag),
// shows their tooltips, reports clicks to the dialog as WM_NOTIFY and passes native child
// controls' messages on. It also holds what the layer's attributes asked of the window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/handle.h"
#include "uxframework/containers/dialog.h"
#include "uxframework/host/native_window.h"
#include "uxframework/host/tooltip_font.h"

class CUxWindow;

class CUxDialogView : public CUxNativeWindow {
public:
    // The view's control id; the idFrom of every notification it sends to the dialog.
    static constexpr int kControlId = 1000;

    // Opens an element's link; the default hands web addresses to the shell's "open" verb.
    using LinkOpener = std::function<void(const std::wstring& href)>;

    CUxDialogView() = default;
    ~CUxDialogView() override;

    // --- the layer ---
    // Parses a `layer` document and rebuilds the three trees. False (and a full redraw of an
    // existing window) when the text does not parse or its root is not "layer".
    bool LoadLayer(std::string_view utf8);

    bool IsLayerLoaded() const { return layerLoaded_; }
    const std::wstring& GetTitle() const { return title_; }
    void SetTitle(const std::wstring& title) { title_ = title; }
    int GetLayerWidth() const { return width_; }
    int GetLayerHeight() const { return height_; }
    DWORD GetWindowStyle() const { return style_; }
    DWORD GetWindowExStyle() const { return exStyle_; }
    bool DoubleClickMaximizes() const { return doubleClickMaximizes_; }
    bool HasHeader() const { return hasHeader_; }
    bool HasBody() const { return hasBody_; }
    bool HasFooter() const { return hasFooter_; }
    CUxDialog& GetHeader() { return header_; }
    CUxDialog& GetBody() { return body_; }
    CUxDialog& GetFooter() { return footer_; }

    // --- the window ---
    // Creates the view (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, id 1000, the layer
    // title as text) inside `parent`, on `rect` (moved to 0,0) or at the default placement; gives
    // the trees the view window, creates the tooltip and drops any dirty region.
    HWND Create(HWND parent, const RECT* rect);
    HWND GetTooltip() const { return tooltip_; }
    // Shows the native child windows of the trees that are present.
    void ShowRealWindows(bool show);

    // The first element with that id in the header, then the body, then the footer.
    CUxWindow* FindElement(int id);
    // The element at (x, y): header, then body, then footer (only the header when asked).
    CUxWindow* HitTestElement(int x, int y, bool headerOnly = false);

    // --- invalidation and rendering ---
    void InvalidateArea(const RECT& rect);
    void InvalidateElement(CUxWindow* element, bool onlyIfVisible);
    void InvalidateAll();
    // The window's DPI changed: everything is laid out again and repainted at the new scale, the
    // tooltip takes the font for it and the native children are told (kUxDpiChangedAfterParent).
    void OnDpiChanged();
    // Places the trees in the client area: header at the top, footer at the bottom (painted over
    // the header where they overlap), body between them; then a full redraw.
    void Layout();
    // Re-renders what is out of date into the off-screen bitmap and copies it to `target` at 0,0.
    void Render(HDC target);
    bool NeedsRender() const { return needsRender_; }
    HBITMAP GetOffscreenBitmap() const { return bitmap_.Get(); }

    // --- element state seen by the mouse routing (element handles, 0 = none) ---
    UINT GetHoverElement() const { return hover_; }
    UINT GetPushedElement() const { return pushed_; }
    bool IsCaptured() const { return captured_; }

    // --- the item API (false when no element has the id) ---
    // The text, of `kind` (CUxWindow::SetInnerText): outside text is given as kOutside.
    bool SetElementText(int id, const std::wstring& text, UxTextKind kind = UxTextKind::kOwn);
    bool SetElementRichText(int id, const std::wstring& markup);
    bool SetElementAttribute(int id, std::string_view name, std::string_view value);
    bool SetElementIntAttribute(int id, std::string_view name, int value);
    bool IsElementChecked(int id);
    bool SetElementChecked(int id, bool checked);
    bool ShowElement(int id, bool show);
    bool IsElementVisible(int id, bool withAncestors);
    bool EnableElement(int id, bool enable);
    bool ReplaceElementChildren(int id, std::string_view utf8Xml);

    // Replaces how links are opened (tests use it so that nothing is launched); an empty function
    // restores the shell. Only addresses IsOpenableLink accepts ever reach the opener.
    static void SetLinkOpener(LinkOpener opener);

    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    static const wchar_t* ClassName();

    void OnSize();
    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    void OnMouseLeave();
    void OnLButtonDown(WPARAM wParam, LPARAM lParam);
    void OnLButtonUp(WPARAM wParam, LPARAM lParam);
    void OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
    void OnSetCursor();
    bool OnNotify(LPARAM lParam, LRESULT& result);
    bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    void ChangeState(CUxWindow* element, UINT add, UINT remove);
    void LeaveHoverElement();
    void NotifyParent(UINT code);
    void NotifyClick(int id, const char* className);
    void OpenLink(const std::wstring& href);
    void CreateTooltip();
    void UpdateTip(const std::wstring& tip);
    void LoadTree(CUxDialog& tree, bool& present, const TiXmlElement* element, const char* posFormat);

    // The three trees.
    CUxDialog header_;
    CUxDialog body_;
    CUxDialog footer_;

    base::UniqueBitmap bitmap_;
    SIZE bitmapSize_{0, 0};
    UINT hover_ = 0;
    UINT pushed_ = 0;
    bool tracking_ = false;
    bool captured_ = false;

    std::wstring title_;
    int width_ = 0;
    int height_ = 0;
    DWORD style_ = WS_POPUP | WS_SYSMENU;
    DWORD exStyle_ = 0;
    bool hasHeader_ = false;
    bool hasBody_ = false;
    bool hasFooter_ = false;
    bool doubleClickMaximizes_ = false;
    bool layerLoaded_ = false;
    bool needsRender_ = false;
    bool fullRedraw_ = true;

    HWND tooltip_ = nullptr;  // owned; destroyed with the view
    bool tooltipTried_ = false;
    UxTooltipFont tipFont_;
    base::UniqueRegion dirty_;
};
