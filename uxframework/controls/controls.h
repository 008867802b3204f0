// The leaf controls that layouts place inside containers: texts, links, buttons, pictures, image
// buttons, progress bars, lines, check boxes, radio buttons, icons, file icons, image strips, rich
// text with inline links, in-memory images and placeholders for native child windows.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/handle.h"
#include "uxframework/resources/style.h"
#include "uxframework/elements/window.h"

class CUxSkinBase;
class TiXmlElement;

namespace Gdiplus {
class GpImage;
}

// "text": the base element, background and text.
class CUxStatic : public CUxWindow {
public:
    const char* GetClassName() const override { return "text"; }
};

// "link": painted like a text; its style class usually gives it an underline, a hover colour and
// the hand cursor, and the host opens its `href` or reports its click.
class CUxLink : public CUxWindow {
public:
    const char* GetClassName() const override { return "link"; }
};

// "button": painted like a text over its skin; the skin shows hover and pressed, so every state
// change repaints.
class CUxButton : public CUxWindow {
public:
    const char* GetClassName() const override { return "button"; }
    bool NeedRedrawOnStateChange() const override { return true; }
};

// The content size of an element sized to its skin: each dimension the skin has (not 0) replaces
// the one in `size`. Nothing without a skin or a size.
void ApplySkinSize(const CUxSkinBase* skin, SIZE* size);

// "img": one sub-image (`sub`) of a skin (`skin`), sized to the skin.
class CUxImageWnd : public CUxWindow {
public:
    const char* GetClassName() const override { return "img"; }
    // `skin`, `sub`, then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    CUxSkinBase* GetImageSkin() const { return skin_; }
    int GetSubImage() const { return sub_; }

protected:
    void OnPaint(HDC dc) override;
    // The state handed to the skin: the sub-image index here, the element state for image buttons.
    virtual int SkinState() const { return sub_; }

    int sub_ = -1;
    CUxSkinBase* skin_ = nullptr;  // owned by the skin pool
};

// "imgbtn": a picture whose sub-image follows the state: 3 disabled, 2 pressed, 1 hovered, 0.
class CUxImageBtnWnd : public CUxImageWnd {
public:
    const char* GetClassName() const override { return "imgbtn"; }
    bool NeedRedrawOnStateChange() const override { return true; }

protected:
    int SkinState() const override;
};

// "progress": a bar from `min` to `max` at `value`, optionally with the percentage drawn over it.
class CUxProgress : public CUxWindow {
public:
    const char* GetClassName() const override { return "progress"; }
    // `min`, `max`, `value`, `showpercent`, `bgskin`, `posskin`, then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    UINT GetMinimum() const { return minimum_; }
    UINT GetMaximum() const { return maximum_; }
    UINT GetValue() const { return value_; }

protected:
    void OnPaint(HDC dc) override;

    UINT minimum_ = 0;
    UINT maximum_ = 0;
    UINT value_ = 0;
    int showPercent_ = 0;
    CUxSkinBase* backgroundSkin_ = nullptr;  // owned by the skin pool
    CUxSkinBase* positionSkin_ = nullptr;
};

// Where a progress bar's parts go: the range in order (a reversed one swapped), the value clamped
// into it (an empty range leaves both alone and shows 0 %), the truncated percentage and the
// filled rectangle inside `rect`. Pure, so the arithmetic is tested apart from the drawing.
struct UxProgressLayout {
    UINT minimum = 0;
    UINT maximum = 0;
    UINT value = 0;
    int percent = 0;
    RECT bar{0, 0, 0, 0};  // empty when nothing is filled
};
// `positionSkinHeight` is the position skin's height, or negative when the bar is drawn without one.
UxProgressLayout LayOutProgress(const RECT& rect, UINT minimum, UINT maximum, UINT value, int positionSkinHeight);

// "realwnd": stands for the host window's native child whose control id is the element's id;
// keeps that window on the element's rectangle and shows or hides it with the element.
class CUxRealWnd : public CUxWindow {
public:
    const char* GetClassName() const override { return "realwnd"; }
    bool NeedRedrawOnStateChange() const override { return false; }
    bool RedrawRegion(HDC dc, HRGN region) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // The native window bound to the element (null when the host has none with the element's id).
    HWND GetNativeWindow() const;
    // Shows or hides the native window (containers call it when their visibility changes).
    void ShowNativeWindow(bool show) const;
};

// "hr": a line from the rectangle's top-left to its bottom-right corner in the `crbg` colour.
class CUxLine : public CUxWindow {
public:
    const char* GetClassName() const override { return "hr"; }
    // `size` (pen width), `style` ("solid", "dash", "dot", "dashdot", "dashdotdot").
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;

    int GetPenStyle() const { return penStyle_; }
    int GetPenWidth() const { return penWidth_; }

protected:
    void OnPaint(HDC dc) override;

    int penStyle_ = PS_SOLID;
    UxLength penWidth_{1};  // pixels at 96 DPI
};

// The "BUTTON" visual-style theme of uxtheme.dll, opened on first use and closed with its owner;
// without a theme (library or theme missing) the classic frame controls are drawn.
class UxButtonTheme {
public:
    UxButtonTheme() = default;
    ~UxButtonTheme();
    UxButtonTheme(const UxButtonTheme&) = delete;
    UxButtonTheme& operator=(const UxButtonTheme&) = delete;

    // Draws a check box (part 3) or radio button (part 2) in `rect` for the element state bits:
    // the theme's state 1-8, else DrawFrameControl with the matching DFCS_* flags.
    void Draw(HWND window, HDC dc, int part, const RECT& rect, UINT state, bool disabled);
    bool HasTheme() const { return theme_ != nullptr; }

    // For tests: never open a theme, always draw the classic controls.
    static void ForceClassicForTesting(bool classic);

private:
    void* theme_ = nullptr;  // HTHEME
    bool opened_ = false;
};

// The theme state number (1-8) of a check box or radio button for the element state bits:
// disabled wins over pressed, pressed over hovered; checked adds 4.
int UxButtonThemeState(UINT state, bool disabled);

// "check": a check box; a release over it toggles the checked state bit.
class CUxCheckBox : public CUxWindow {
public:
    // Space between a skin-drawn box and the text.
    static constexpr int kBoxSkinTextGap = 6;
    // The frames of a box skin: checked, unchecked (as the list rows' "listcheck").
    static constexpr int kBoxSkinCheckedFrame = 0;
    static constexpr int kBoxSkinUncheckedFrame = 1;

    const char* GetClassName() const override { return "check"; }
    // `check` (stored only), `boxskin` (a skin whose frames 0 and 1 draw the checked and the
    // unchecked box instead of the system's, faded when disabled), then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool NeedRedrawOnStateChange() const override { return true; }

    int GetCheckAttribute() const { return check_; }
    CUxSkinBase* GetBoxSkin() const { return boxSkin_; }

protected:
    void OnPaint(HDC dc) override;
    // Draws the box skin's frame for the state at the element's left, vertically centred; returns
    // the text's left edge.
    int PaintBoxSkin(HDC dc);

    UxButtonTheme theme_;
    int check_ = 0;
    CUxSkinBase* boxSkin_ = nullptr;  // owned by the skin pool
};

// "radio": a radio button of the group `group`; a release over it checks it and unchecks the
// others of the group.
class CUxRadioBox : public CUxWindow {
public:
    ~CUxRadioBox() override;
    const char* GetClassName() const override { return "radio"; }
    // Joins the group after the attributes are applied.
    bool Load(const TiXmlElement& element) override;
    // `check` (stored only), `group`, then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool NeedRedrawOnStateChange() const override { return true; }

    const std::string& GetGroup() const { return group_; }
    int GetCheckAttribute() const { return check_; }

protected:
    void OnPaint(HDC dc) override;
    // Checks this radio and unchecks (with a repaint request) every other checked one of the group.
    void CheckInGroup();

    UxButtonTheme theme_;
    int check_ = 0;
    std::string group_;
    std::string joinedGroup_;  // the group this element is listed in (left when destroyed)
    bool joined_ = false;
};

// "icon": a system icon (`oem` nonzero) or an icon resource of the program at `size` × `size`.
class CUxIconWnd : public CUxWindow {
public:
    const char* GetClassName() const override { return "icon"; }
    // Loads the icon after the attributes are applied.
    bool Load(const TiXmlElement& element) override;
    // `src`, `oem`, `size`, then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    HICON GetIcon() const { return icon_.Get(); }

protected:
    void OnPaint(HDC dc) override;
    void LoadIconNow();

    base::UniqueIcon icon_;
    int source_ = -1;
    int loadedSource_ = -1;
    int loadedDpi_ = 96;  // the DPI the icon was loaded for
    int size_ = 16;
    int oem_ = 0;
};

// "iconfrommodule": the shell icon of a file (`srcfile`), or a supplied icon handle (`iconhandle`).
class CUxDrawFileIcon : public CUxWindow {
public:
    const char* GetClassName() const override { return "iconfrommodule"; }
    // `srcfile`, `iconhandle`, `issmall` (empty values ignored), then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;

    const std::string& GetPath() const { return path_; }
    HICON GetSuppliedIcon() const { return suppliedIcon_; }
    bool IsSmall() const { return small_ != 0; }

protected:
    void OnPaint(HDC dc) override;

    std::string path_;
    HICON suppliedIcon_ = nullptr;  // not owned
    int small_ = 0;
};

// The process-wide shell icons by file path, one cache for large and one for small icons; a miss
// asks the shell once it has an icon. Each cache holds at most kCapacity icons and lets the one
// used longest ago go for a new one, so a machine that runs thousands of programs from changing
// folders does not use up the process's USER objects. The icons are drawn under the caches' lock,
// so an icon is never destroyed while it is drawn.
class UxFileIconCache {
public:
    static constexpr std::size_t kCapacity = 512;

    // Draws the shell icon of an existing file stretched to `rect`; false when there is none.
    static bool Draw(const std::string& path, bool small, HDC dc, const RECT& rect);
    // The icon of an existing file, or null (missing file, or the shell gave none). The handle
    // stays valid only until the cache lets it go: tests compare it, nothing keeps it.
    static HICON Get(const std::string& path, bool small);
    static bool IsCached(const std::string& path, bool small);
    // Number of cached icons (tests).
    static size_t CachedCount(bool small);
    // A smaller bound, to see icons go without thousands of files (tests); kCapacity restores it.
    static void SetCapacityForTesting(std::size_t capacity);
};

// "imglisth": a row of skins, each with its own sub-image, keyed "skin0", "sub0", "skin1", ...
class CUxImageListHWnd : public CUxWindow {
public:
    const char* GetClassName() const override { return "imglisth"; }
    // Resets the maps for the image count, then applies `skinlist` and `sublist` again.
    bool Load(const TiXmlElement& element) override;
    // `skin`, `sub`, `imagecount`, `skinlist`, `sublist`, then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    int GetImageCount() const { return imageCount_; }
    CUxSkinBase* GetSkinAt(int index) const;
    int GetSubAt(int index) const;

protected:
    void OnPaint(HDC dc) override;
    void ApplySkinList(std::string_view text);
    void ApplySubList(std::string_view text);

    int sub_ = -1;
    CUxSkinBase* skin_ = nullptr;  // measures the element only
    int imageCount_ = 0;
    std::string skinListText_;
    std::string subListText_;
    std::map<std::string, int, std::less<>> subs_;
    std::map<std::string, CUxSkinBase*, std::less<>> skins_;
};

// Splits an image-strip list ("k1=v1,k2=v2") into key/value pairs: items without "=" after at
// least one character are skipped; the value is everything after the first "=".
std::vector<std::pair<std::string, std::string>> ParseImageListPairs(std::string_view text);

// One link of a rich text, as laid out by the last paint.
struct UxRichLink {
    std::wstring text;
    int id = 0;
    RECT rect{0, 0, 0, 0};
};

// "richtext": marked-up text (b, i, u, c color=RRGGBB, a id=N, br) broken into lines at the right
// edge, with links that are hovered, pressed and clicked like buttons.
class CUxRichText : public CUxWindow {
public:
    CUxRichText();
    ~CUxRichText() override;
    const char* GetClassName() const override { return "richtext"; }
    // The base loading, then the element's own subtree becomes the markup.
    bool Load(const TiXmlElement& element) override;
    // `defaultfont`, `linkclass`, then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void SetCursor() override;

    // Replaces the markup with a copy of the element's subtree and forgets the link layout.
    void SetRichContent(const TiXmlElement& element);

    const std::vector<UxRichLink>& GetLinks() const { return links_; }
    bool IsLayoutDone() const { return layoutDone_; }
    int GetHoveredLink() const { return hovered_; }
    const UxStyle& GetLinkStyle() const { return linkStyle_; }

protected:
    void OnPaint(HDC dc) override;

private:
    struct PaintState;
    void Walk(PaintState& state, const TiXmlElement& element, unsigned code, int depth);
    void WalkText(PaintState& state, const char* utf8);
    void LayOutLink(PaintState& state, const TiXmlElement& link);
    void DrawLinks(HDC dc);
    void ForgetLayout();
    void OnMouseMove(int x, int y);
    void OnMouseLeave();
    void OnButtonUp();

    std::unique_ptr<TiXmlElement> markup_;
    unsigned defaultFont_ = 0;
    UxStyle linkStyle_;
    bool layoutDone_ = false;
    int hovered_ = -1;  // index into links_
    int pressed_ = -1;
    std::vector<UxRichLink> links_;
};

// "memimage": a caller-owned GDI+ image, stretched to the rectangle (`autosize` 1) or at natural
// size (0). The image is given by the program at run time, never by a layout file: `mempointer`
// is accepted only through SetAttribute with the loading flag clear.
class CUxMemoryImage : public CUxWindow {
public:
    const char* GetClassName() const override { return "memimage"; }
    // `mempointer` (run time only), `autosize`, then the common attributes.
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;

    // The typed way to set the image (null clears it). The caller keeps it alive while shown.
    void SetImage(Gdiplus::GpImage* image) { image_ = image; }
    Gdiplus::GpImage* GetImage() const { return image_; }
    int GetAutoSize() const { return autoSize_; }

protected:
    void OnPaint(HDC dc) override;

    Gdiplus::GpImage* image_ = nullptr;  // not owned
    int autoSize_ = 1;
};
