// CUxWindow: the windowless element. Its data, common attributes, sizing, placing, painting, hit
// testing, states and the message protocol between host, containers and elements.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "uxframework/resources/object.h"
#include "uxframework/elements/position.h"
#include "uxframework/resources/style.h"

class CUxSkinBase;

// Element state bits.
constexpr UINT UX_STATE_HOVER = 0x01;
constexpr UINT UX_STATE_PRESSED = 0x02;
constexpr UINT UX_STATE_CHECKED = 0x04;
constexpr UINT UX_STATE_HIDDEN = 0x08;
constexpr UINT UX_STATE_DISABLED = 0x10;
// Where the keyboard is: the element's style names the skin that draws the mark (`focusskin`).
constexpr UINT UX_STATE_FOCUSED = 0x20;

// Alignment values of `valign` and `align`.
constexpr UINT UX_VALIGN_TOP = 0;
constexpr UINT UX_VALIGN_MIDDLE = 0x1000;
constexpr UINT UX_VALIGN_BOTTOM = 0x2000;
constexpr UINT UX_ALIGN_LEFT = 0;
constexpr UINT UX_ALIGN_CENTER = 0x4000;
constexpr UINT UX_ALIGN_RIGHT = 0x8000;

// What kind of text an element is given at run time, which decides how it is drawn.
enum class UxTextKind {
    kOwn,      // the program's own text, drawn as the style's text mode says ("&" marks a mnemonic)
    kLiteral,  // drawn as it stands: prefix processing off, so "&" shows as itself
    kOutside,  // text from outside the program: made safe (UxOutsideText) and drawn as it stands
};

class CUxWindow : public CUxObject {
public:
    CUxWindow();
    ~CUxWindow() override;
    CUxWindow(const CUxWindow&) = delete;
    CUxWindow& operator=(const CUxWindow&) = delete;

    // --- CUxObject ---
    const char* GetClassName() const override { return "window"; }
    // Text (with "%strN%" markers replaced), attributes, `show`, `width` / `height`, `float`. Takes
    // part in the layout load running on the thread (UxLayoutLoadScope): markers that would make
    // the text too long refuse the load, and the text stays empty.
    bool Load(const TiXmlElement& element) override;
    // The common attributes: class, id, crbg, crtext, font, href, tip, valign, align, pos,
    // transparent. Anything else is E_FAIL.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;

    // --- element operations, in this order ---
    // Makes the style's system cursor the current one (the host calls it while hovered).
    virtual void SetCursor();
    // The host window that shows the element.
    virtual void SetContainer(HWND window);
    // The element's handle when (x, y) lies in its rectangle (right and bottom edges excluded), else 0.
    virtual UINT HitTest(int x, int y, UINT flag) const;
    // Whether a hover or pressed change alters the look.
    virtual bool NeedRedrawOnStateChange() const;
    virtual bool IsContainer() const { return false; }
    // Paints the element when it meets the region (null: always): background, then WM_PAINT.
    virtual bool RedrawRegion(HDC dc, HRGN region);
    // The element's message map; true when a handler ran (the handled flag).
    virtual bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Clears the handled flag, runs the element's message map and returns what the handler stored
    // (0 when none ran, or for a null element).
    static LRESULT SendElementMessage(CUxWindow* element, UINT message, WPARAM wParam, LPARAM lParam);

    // Adds, then removes state bits; answers the state before.
    UINT ModifyState(UINT add, UINT remove);
    UINT GetState() const { return state_; }
    bool IsVisible(bool checkAncestors) const;
    // The number of ancestors (0 for a root).
    int GetDepth() const;
    bool IsDisabled(bool checkAncestors) const;

    const RECT& GetRect() const { return rect_; }
    int GetId() const { return id_; }
    UINT GetHandle() const { return handle_; }
    UINT GetParentHandle() const { return parentHandle_; }
    void SetParentHandle(UINT handle) { parentHandle_ = handle; }
    CUxWindow* GetParent() const;
    HWND GetContainer() const { return container_; }
    const std::wstring& GetTip() const { return tip_; }
    const std::wstring& GetHref() const { return href_; }
    const std::wstring& GetInnerText() const { return innerText_; }
    const UxStyle& GetStyle() const { return style_; }
    UINT GetSizeFlags() const { return sizeFlags_; }
    const UxPosition& GetPosition() const { return position_; }
    UINT GetVAlign() const { return vAlign_; }
    UINT GetHAlign() const { return hAlign_; }
    bool IsMouseTransparent() const { return transparent_ != 0; }
    bool IsFloating() const { return (sizeFlags_ & UX_FLOATING) != 0; }

    // Replaces the text, of `kind`; a content-sized element without a 4-item position takes the new
    // text's size in its content dimensions. Nothing is repainted. Never searched for "%strN%"
    // markers: those belong to layout texts.
    void SetInnerText(const std::wstring& text, UxTextKind kind = UxTextKind::kOwn);
    // The DrawTextW flags the text is drawn and measured with: the style's text mode made safe,
    // with prefix processing off for literal and outside text.
    UINT GetTextFormat() const;

    // Asks the host window to repaint a rectangle (notification UXN_REDRAW). Dropped, with false,
    // when the element or an ancestor is hidden or the host window is gone.
    bool RequestRedraw(const RECT& rect) const;

    // The skin the style names, or null.
    CUxSkinBase* GetSkin() const;

protected:
    // Message handlers of the base element.
    virtual void OnPaint(HDC dc);
    // The base size rule: the 4-item size, else the measured inner text plus margins.
    SIZE CalcContentSize(bool layout, SIZE available) const;
    // Asks the element (through its message map) for its size.
    SIZE QuerySize(bool layout, SIZE available);
    // Placing at (x, y) with (cx, cy) available.
    void Place(int x, int y, int cx, int cy);
    // The background: the skin with the element's state, else the (hover) background colour.
    void PaintBackground(HDC dc);
    // The keyboard focus mark (the style's focus skin) when the element has the focus.
    void PaintFocusMark(HDC dc);
    // The text drawn with the style's text mode inside `rect` shrunk by the margins.
    void DrawInnerText(HDC dc, const RECT& rect) const;
    // The font used for measuring: own or nearest ancestor's, hover font when hovered, else the
    // default font.
    HFONT MeasureFont() const;

    void SetHandled(bool handled) { handled_ = handled ? 1u : 0u; }
    bool IsHandled() const { return handled_ != 0; }

    UINT handle_ = 0;
    UINT parentHandle_ = 0;
    HWND container_ = nullptr;
    int id_ = 0;
    RECT rect_{0, 0, 0, 0};
    UINT sizeFlags_ = 0;
    UxStyle style_;
    std::wstring innerText_;
    bool literalText_ = false;  // set by SetInnerText for literal and outside text
    UxLength fixedWidth_{0};  // pixels at 96 DPI, read at the current DPI
    UxLength fixedHeight_{0};
    UINT state_ = 0;
    UINT vAlign_ = UX_VALIGN_TOP;
    UINT hAlign_ = UX_ALIGN_LEFT;
    std::wstring href_;
    int transparent_ = 0;
    std::wstring tip_;
    UxPosition position_;
    UINT handled_ = 0;
};

// Prepares a device context with an element's style (background mode and colour, font, text colour
// by hover and disabled state) and restores what it changed, in reverse, when it ends.
class UxDcPreparer {
public:
    UxDcPreparer(HDC dc, const CUxWindow& element);
    ~UxDcPreparer();
    UxDcPreparer(const UxDcPreparer&) = delete;
    UxDcPreparer& operator=(const UxDcPreparer&) = delete;

private:
    HDC dc_;
    HGDIOBJ oldFont_ = nullptr;
    COLORREF oldText_ = CLR_INVALID;
    int oldMode_ = 0;
    COLORREF oldBackground_ = CLR_INVALID;
    bool fontChanged_ = false;
    bool textChanged_ = false;
    bool modeChanged_ = false;
    bool backgroundChanged_ = false;
};
