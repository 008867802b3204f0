// The dialog host: a frameless top-level window whose client area is covered by the view, with
// the layer's window styles, a modal loop, keyboard shortcuts and the item API. CUxDialogHost
// holds the work; CUxDialogImpl<T> gives each dialog class T a window class of its own.
//
// A dialog class derives from CUxDialogImpl<T> (and usually CRoundRectFrameHelper<T>), handles its
// own messages first in ProcessMessage and chains to the host's handling last:
//
//     bool ProcessMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) override {
//         if (m == WM_INITDIALOG) { ...; return true; }
//         ProcessFrameMessage(m, w, l, r);                   // clipped corners on WM_SIZE
//         return CUxDialogImpl::ProcessMessage(m, w, l, r);  // the host's dialog handling
//     }
//
// What the dialog receives: WM_INITDIALOG once the view exists; WM_NOTIFY with idFrom 1000 for
// the view's notifications (UXN_CLICK with the element id and class name, UXN_MOUSE_ENTER,
// UXN_MOUSE_LEAVE) and the codes of native children and tab controls passed through; every
// WM_NOTIFY, WM_COMMAND, WM_VSCROLL and WM_HSCROLL that a native child control sends to the view.
// Esc, Enter and WM_CLOSE arrive as UXN_CLICK notifications for item ids 2 and 1 with an empty
// class name.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "uxframework/host/dialog_view.h"
#include "uxframework/host/native_window.h"

class CUxDialogHost : public CUxNativeWindow {
public:
    // `layoutId`: the "xml" resource with the `layer` text (0: the dialog loads its layer itself).
    // `className` gives the registered window class of the dialog, asked for when the window is
    // first made: a class is registered only then (the first registration of a process starts the
    // window driver, which takes a while).
    CUxDialogHost(int layoutId, const std::wstring& (*className)());
    // Destroys a window that still exists while the object is whole.
    ~CUxDialogHost() override;

    // Messages for which the modal loop should do nothing more (no translate, no dispatch).
    virtual bool FilterMessage(MSG* message) {
        (void)message;
        return false;
    }

    // The bytes of "xml" resource `id` (a skin-folder file first) through LoadLayer; false when
    // nothing is found or the text is not a layer.
    bool LoadLayerResource(int id);
    bool LoadLayer(std::string_view utf8);

    // Creates the window (loading the layout resource first when no layer is loaded), switches
    // visual styles off when the theme library is already loaded, creates the view, sends
    // WM_INITDIALOG, shows the native children and applies the layer's size. `rect` null: an empty
    // rectangle at (0,0). Null when the layer cannot be loaded or a window cannot be made, or when
    // the dialog destroyed itself during WM_INITDIALOG.
    HWND Create(HWND owner, const RECT* rect);

    // Runs the dialog modally: disables the owner (the active window when none is given), creates,
    // centres (when `rect` is null), shows and pumps messages until EndModal, the window's end or a
    // WM_QUIT (left in the queue for an outer loop); then hides and destroys the window and gives
    // the owner back. Returns the EndModal value; 0 when the window could not be made.
    int RunModal(HWND owner = nullptr, const RECT* rect = nullptr);
    // Ends the modal run with `value` (on the dialog's thread).
    void EndModal(int value);
    bool IsEnding() const { return endFlag_; }

    // Moves the window, keeping its top-left corner, so that its client area is cx by cy.
    void ResizeClient(int cx, int cy, bool repaint);

    // --- item API (forwarded to the view; false when no element has the id) ---
    bool SetElementText(int id, const std::wstring& text, UxTextKind kind = UxTextKind::kOwn) {
        return view_.SetElementText(id, text, kind);
    }
    bool SetElementRichText(int id, const std::wstring& markup) { return view_.SetElementRichText(id, markup); }
    bool SetElementAttribute(int id, std::string_view name, std::string_view value) {
        return view_.SetElementAttribute(id, name, value);
    }
    bool SetElementIntAttribute(int id, std::string_view name, int value) {
        return view_.SetElementIntAttribute(id, name, value);
    }
    bool IsElementChecked(int id) { return view_.IsElementChecked(id); }
    bool SetElementChecked(int id, bool checked) { return view_.SetElementChecked(id, checked); }
    bool ShowElement(int id, bool show) { return view_.ShowElement(id, show); }
    bool IsElementVisible(int id, bool withAncestors = true) { return view_.IsElementVisible(id, withAncestors); }
    bool EnableElement(int id, bool enable) { return view_.EnableElement(id, enable); }
    bool ReplaceElementChildren(int id, std::string_view utf8Xml) { return view_.ReplaceElementChildren(id, utf8Xml); }
    // The stored title; an existing window keeps its text.
    void SetLayerTitle(const std::wstring& title) { view_.SetTitle(title); }
    CUxWindow* FindElement(int id) { return view_.FindElement(id); }

    int GetLayoutId() const { return layoutId_; }
    int GetEndValue() const { return endValue_; }
    CUxDialogView& GetView() { return view_; }
    const wchar_t* GetDialogClassName() const { return className_().c_str(); }

    // The host's dialog handling: no non-client area, maximising to the work area, Esc / Enter /
    // close as the commands 2 / 1, those commands as click notifications.
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // The window's rectangle after its DPI changed to `dpi` (the current DPI while this runs):
    // layers with a size keep their corner at the suggestion's and take their size at the new
    // scale; others take the system's suggestion.
    virtual RECT RectForDpi(int dpi, const RECT& suggested);

    // Registers a dialog window class: class style CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, plus
    // CS_DROPSHADOW on Windows XP and later.
    static std::wstring RegisterDialogClass();

private:
    // Create in two steps: the window with its view; then WM_INITDIALOG, the native children and
    // the layer's size. RunModal lets the thread answer between the steps.
    HWND CreateWindowAndView(HWND owner, const RECT* rect);
    HWND InitialiseWindow(HWND window, bool answerBetween);
    // Handles what is waiting for this thread without waiting for more: what other threads send,
    // paints and input (posted messages and timers stay for the loop). A WM_QUIT stays in the
    // queue; false then.
    bool AnswerWaitingMessages();
    void SwitchOffVisualStyles();
    void CenterOver(HWND owner);
    void SendCommandClick(int id);

    int layoutId_ = 0;
    int endValue_ = 0;
    CUxDialogView view_;
    bool endFlag_ = false;
    const std::wstring& (*className_)();
};

// T: the dialog class. Each T gets a window class of its own, registered when its first window
// is made.
template <class T>
class CUxDialogImpl : public CUxDialogHost {
public:
    explicit CUxDialogImpl(int layoutId) : CUxDialogHost(layoutId, &WindowClassName) {}

    static const std::wstring& WindowClassName() {
        static const std::wstring name = RegisterDialogClass();
        return name;
    }
};
