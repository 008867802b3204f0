// The skins: named painters from the skin XML (bitmap strips, nine-part frames, horizontal
// extends, drawn buttons, gradations, PNG strips) and the factory that makes one by its tag.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>

#include "base/gdi_guards.h"
#include "uxframework/resources/object.h"

class UxPngImage;

// A painter shared by every element that names it. Draw's state argument means what each kind
// says (a sub-image index, or the element's state bits).
class CUxSkinBase : public CUxObject {
public:
    virtual void Draw(HDC dc, const RECT& rect, int state);
    // The skin's natural size; (0, 0) when it has none.
    virtual SIZE GetSkinSize() const;
    // True when the skin looks the same in every state (elements then skip repaints on hover).
    virtual bool IgnoreState() const;
};

// A new skin for an XML tag ("imglst", "imgframe", "button", "imghorzex", "gradation", "png",
// "focusrect"); null
// for any other tag. The caller then lets it Load the element.
std::unique_ptr<CUxSkinBase> CreateSkin(std::string_view kind);

// A bitmap cut into equal sub-images side by side, and the three ways the bitmap kinds copy from it.
// The bitmap belongs to the bitmap pool.
class UxImageList {
public:
    enum Mode { kModeNone = 0, kModeMask = 1, kModeAlpha = 2 };

    // "src", "subwidth", "mode", "maskcolor"; E_FAIL for other names and unreadable values.
    int SetAttribute(std::string_view name, std::string_view value);

    // Uses a bitmap directly (not owned; drawn at its own size at every DPI); "src" does the same
    // through the bitmap pool, which gives the picture for the DPI it is drawn at.
    void SetBitmap(HBITMAP bitmap);

    // The picture as drawn at the current DPI (UxCurrentDpi): the bitmap, its size and sub-image
    // width there, and the DPI its lengths are at (96 when the strip's own bitmap is drawn as it is).
    struct Picture {
        HBITMAP bitmap = nullptr;
        SIZE size{0, 0};
        int subWidth = 0;
        int dpi = 96;
        // A length in pixels of the 96-DPI picture (a band width), in pixels of this one.
        int Length(int pixels96) const;
    };
    Picture Current() const;

    HBITMAP Bitmap() const { return bitmap_; }
    SIZE BitmapSize() const { return size_; }
    // Changes with every new bitmap or attribute (what was drawn from the strip before is stale).
    unsigned Version() const { return version_; }
    int SubWidth() const { return subWidth_; }
    Mode GetMode() const { return mode_; }
    COLORREF MaskColor() const { return maskColor_; }

    // Sub-image `index` (-1: the whole bitmap) of the current picture, unscaled, with its top-left
    // corner at (x, y).
    void DrawSubImage(HDC dc, int x, int y, int index) const;
    // A source rectangle of `picture` (already offset to its sub-image) to a target of the same
    // size, or stretched to another size. Mask mode copies transparently; alpha mode draws nothing.
    void DrawPart(HDC dc, const Picture& picture, const RECT& source, const RECT& target, bool stretch) const;

private:
    unsigned sourceId_ = 0;  // the pool's id of the bitmap; 0 for one set directly
    HBITMAP bitmap_ = nullptr;
    SIZE size_{0, 0};
    int subWidth_ = 0;
    Mode mode_ = kModeNone;
    COLORREF maskColor_ = RGB(255, 0, 255);
    unsigned version_ = 0;
};

// "imglst": one sub-image of a strip at the rectangle's top-left corner, never stretched to it (the
// pool gives the picture at the DPI drawn at); the state is the sub-image index (-1 the whole bitmap).
class CUxImageSkin : public CUxSkinBase {
public:
    const char* GetClassName() const override { return "imglst"; }
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    void Draw(HDC dc, const RECT& rect, int state) override;
    SIZE GetSkinSize() const override;
    bool IgnoreState() const override;

    UxImageList& Images() { return images_; }

private:
    UxImageList images_;
};

// "imgframe": a nine-part frame cut at column `left` and row `top`; `part` chooses the bands and
// `crbg` fills the centre.
class CUxSkinImgFrame : public CUxSkinBase {
public:
    const char* GetClassName() const override { return "imgframe"; }
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    void Draw(HDC dc, const RECT& rect, int state) override;
    bool IgnoreState() const override;

    UxImageList& Images() { return images_; }

private:
    // Mask mode: the frame as composed at the size last drawn (its colours with the masked pixels
    // black, and the 1-bit mask), so a list that draws the same frame under every row composes it
    // once and then copies it with two blits, making no GDI objects per row.
    struct Composed {
        SIZE size{0, 0};
        unsigned version = 0;
        HBITMAP bitmap = nullptr;  // the picture it was composed from (one per DPI)
        base::MemoryCanvas colors;
        base::MemoryCanvas mask;
        RECT opaque{0, 0, 0, 0};  // the smallest rectangle holding every unmasked pixel
    };
    // Draws the mask-mode frame through the composed copy; false when it cannot (too large to
    // keep, or GDI refused), and the caller draws part by part.
    bool DrawComposed(HDC dc, const RECT& rect, const UxImageList::Picture& picture);

    UxImageList images_;
    int left_ = 0;
    int top_ = 0;
    COLORREF center_ = CLR_INVALID;
    unsigned parts_ = 0x2F;
    Composed composed_;
};

// "imghorzex": left and right bands with the column at `left` stretched between them; the state
// bits choose the sub-image (disabled 3, pressed 2, hover 1, else 0).
class CUxSkinImgHorzExtend : public CUxSkinBase {
public:
    const char* GetClassName() const override { return "imghorzex"; }
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    void Draw(HDC dc, const RECT& rect, int state) override;
    SIZE GetSkinSize() const override;
    bool IgnoreState() const override;

    UxImageList& Images() { return images_; }

private:
    UxImageList images_;
    int left_ = 0;
};

// "button": a drawn push button, a vertical gradient inside a one-pixel border, by state bits.
class CUxSkinButton : public CUxSkinBase {
public:
    const char* GetClassName() const override { return "button"; }
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    void Draw(HDC dc, const RECT& rect, int state) override;
    bool IgnoreState() const override { return false; }

private:
    COLORREF background_ = RGB(238, 238, 238);
    COLORREF border_ = RGB(112, 112, 112);
    COLORREF up_ = RGB(238, 238, 238);
    COLORREF upHover_ = RGB(238, 238, 238);
    COLORREF upPush_ = RGB(206, 206, 206);
    COLORREF down_ = RGB(214, 214, 214);
    COLORREF downHover_ = RGB(224, 224, 224);
    COLORREF downPush_ = RGB(192, 192, 192);
};

// "focusrect": the keyboard focus mark, an outline `size` pixels wide (1 to 4) in `color`, `inset`
// pixels inside the rectangle (0 to 16), solid or, with `style` "dot", every other pixel.
class CUxSkinFocusRect : public CUxSkinBase {
public:
    const char* GetClassName() const override { return "focusrect"; }
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    void Draw(HDC dc, const RECT& rect, int state) override;

private:
    COLORREF color_ = RGB(0x2F, 0x7B, 0xD7);
    int inset_ = 0;
    int size_ = 1;
    bool dotted_ = false;
};

// "gradation": a gradient from `from` to `to` over the rectangle or its first `size` rows/columns.
class CUxSkinGradation : public CUxSkinBase {
public:
    const char* GetClassName() const override { return "gradation"; }
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    void Draw(HDC dc, const RECT& rect, int state) override;

private:
    COLORREF from_ = CLR_INVALID;
    COLORREF to_ = CLR_INVALID;
    bool vertical_ = false;
    int size_ = 0;
};

// "png": one sub-image of a PNG strip at the rectangle's top-left corner, never stretched to it (the
// pool gives the picture at the DPI drawn at); the state is the sub-image index.
class CUxPngSkin : public CUxSkinBase {
public:
    const char* GetClassName() const override { return "png"; }
    bool Load(const TiXmlElement& element) override;
    int SetAttribute(std::string_view name, std::string_view value, bool loading) override;
    void Draw(HDC dc, const RECT& rect, int state) override;
    SIZE GetSkinSize() const override;
    bool IgnoreState() const override { return subWidth_ == 0; }
    // The id of its picture in the PNG pool (0: none).
    unsigned Source() const { return source_; }

    // Uses an image directly (not owned) instead of the "src" picture.
    void SetImage(const UxPngImage* image) {
        image_ = image;
        imageResolved_ = true;
    }

private:
    // The image: set directly, else the pool's picture of "src", decoded when first drawn or
    // measured (a skin table names pictures that only some windows show).
    const UxPngImage* Image() const;
    // The image and its sub-image width as drawn at the current DPI.
    struct Picture {
        const UxPngImage* image;
        int subWidth;
    };
    Picture Current() const;

    unsigned source_ = 0;
    int subWidth_ = 0;
    mutable const UxPngImage* image_ = nullptr;
    mutable bool imageResolved_ = false;
};

// Fills a rectangle with a two-colour gradient through GradientFill of the system folder's
// msimg32.dll, looked up once. False (and nothing drawn) when the library or the function is missing.
bool FillGradient(HDC dc, const RECT& rect, COLORREF from, COLORREF to, bool vertical);

// For tests: FillGradient behaves as on a system without GradientFill while `missing` is set.
void SetGradientMissingForTesting(bool missing);
