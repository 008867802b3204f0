// The skin base, the factory, and the two kinds without pictures (drawn button, gradation).
#include "uxframework/skins/skin.h"

#include <algorithm>
#include <atomic>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "base/system_library.h"
#include "uxframework/skins/skin_geometry.h"
#include "uxframework/skins/skin_values.h"
#include "uxframework/resources/parse.h"

namespace {

using GradientFillFunction = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// Read on every GradientFillEntry call rather than inside its one-time lookup, so a test can
// switch it at any moment, even after the real function was found.
std::atomic<bool> g_gradientMissingForTesting{false};

// GradientFill, looked up once in the system folder's msimg32.dll (never a file of that name
// elsewhere); the library stays loaded for the process. Null on a system without it.
GradientFillFunction GradientFillEntry() {
    // The lambda runs on the first call only, and C++ makes that initialisation thread-safe. A
    // null result is kept as well, so a failed lookup is not tried again.
    static const GradientFillFunction entry = []() -> GradientFillFunction {
        HMODULE library = base::LoadSystemLibrary(L"msimg32.dll");
        if (!library) return nullptr;
        const FARPROC address = ::GetProcAddress(library, "GradientFill");
        // The step through void (*)() is the usual way to change function pointer types without a
        // compiler warning; the call itself must use the exact GradientFill signature.
        return address ? reinterpret_cast<GradientFillFunction>(reinterpret_cast<void (*)()>(address)) : nullptr;
    }();
    return g_gradientMissingForTesting ? nullptr : entry;
}

TRIVERTEX Vertex(LONG x, LONG y, COLORREF color) {
    TRIVERTEX vertex{};
    vertex.x = x;
    vertex.y = y;
    // TRIVERTEX channels are 16 bits wide with the intensity in the high byte, so 238 (0xEE)
    // becomes 0xEE00.
    vertex.Red = static_cast<COLOR16>(GetRValue(color) << 8);
    vertex.Green = static_cast<COLOR16>(GetGValue(color) << 8);
    vertex.Blue = static_cast<COLOR16>(GetBValue(color) << 8);
    vertex.Alpha = 0;
    return vertex;
}

// ExtTextOutW with ETO_OPAQUE and no text paints the rectangle in the background colour, so there
// is no brush to create and delete. The DC's own background colour is put back for the caller.
void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    const COLORREF previous = ::SetBkColor(dc, color);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(dc, previous);
}

// Inverted rectangles count as empty too: an inset of 6 on a width of 10 leaves left at 6 and
// right at 4.
bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// Reads a colour attribute into `field` when the name is `expected`.
bool ReadColor(std::string_view name, std::string_view value, const char* expected, COLORREF& field) {
    // The result says whether the name matched, not whether the value was readable. Callers chain
    // these calls with ||, so the first match ends the search.
    if (name != expected) return false;
    field = ParseColor(value);
    return true;
}

}  // namespace

void CUxSkinBase::Draw(HDC, const RECT&, int) {}

SIZE CUxSkinBase::GetSkinSize() const { return SIZE{0, 0}; }

// A kind whose look depends on the state must override this, or its elements skip the repaint on
// hover.
bool CUxSkinBase::IgnoreState() const { return true; }

std::unique_ptr<CUxSkinBase> CreateSkin(std::string_view kind) {
    // Asked in this order (skin_values::kSkinKinds); each kind answers only for its own tag.
    if (kind == "imglst") return std::make_unique<CUxImageSkin>();
    if (kind == "imgframe") return std::make_unique<CUxSkinImgFrame>();
    if (kind == "button") return std::make_unique<CUxSkinButton>();
    if (kind == "imghorzex") return std::make_unique<CUxSkinImgHorzExtend>();
    if (kind == "gradation") return std::make_unique<CUxSkinGradation>();
    if (kind == "png") return std::make_unique<CUxPngSkin>();
    if (kind == "outline") return std::make_unique<CUxSkinOutline>();
    return nullptr;
}

bool FillGradient(HDC dc, const RECT& rect, COLORREF from, COLORREF to, bool vertical) {
    if (IsEmpty(rect)) return false;
    // A system without msimg32 still draws everything else.
    const GradientFillFunction gradientFill = GradientFillEntry();
    if (!gradientFill) return false;
    TRIVERTEX vertices[2] = {Vertex(rect.left, rect.top, from), Vertex(rect.right, rect.bottom, to)};
    // Indexes into `vertices`: the upper-left corner carries `from`, the lower-right one `to`.
    GRADIENT_RECT mesh{0, 1};
    return gradientFill(dc, vertices, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H) != FALSE;
}

// ---- "outline" ----

int CUxSkinOutline::SetAttribute(std::string_view name, std::string_view value, bool) {
    if (ReadColor(name, value, "color", color_)) return S_OK;
    if (name == "width") {
        // Values out of range move to the nearest bound instead of being refused, so a parsed 0
        // gives a width of 1.
        width_ = std::clamp(ParseDecimal(value), 1, kMaxWidth);
        return S_OK;
    }
    if (name == "inset") {
        // Never negative, because Draw passes -inset_ to InflateRect and a negative inset would
        // push the outline outside the rectangle.
        inset_ = std::clamp(ParseDecimal(value), 0, kMaxInset);
        return S_OK;
    }
    return E_FAIL;
}

void CUxSkinOutline::Draw(HDC dc, const RECT& rect, int) {
    if (!dc || color_ == CLR_INVALID) return;
    RECT outer = rect;
    ::InflateRect(&outer, -inset_, -inset_);
    if (IsEmpty(outer)) return;
    // Bands no thicker than half the rectangle, so a small one fills instead of overlapping.
    const int across = std::min<int>(width_, (outer.right - outer.left + 1) / 2);
    // Adding 1 rounds the half up so that an odd size leaves no gap: 5 rows with a width of 4 give
    // bands of 3, rows 0-2 and 2-4, which share row 2 in the same colour.
    const int down = std::min<int>(width_, (outer.bottom - outer.top + 1) / 2);
    FillSolid(dc, RECT{outer.left, outer.top, outer.right, outer.top + down}, color_);
    FillSolid(dc, RECT{outer.left, outer.bottom - down, outer.right, outer.bottom}, color_);
    FillSolid(dc, RECT{outer.left, outer.top, outer.left + across, outer.bottom}, color_);
    FillSolid(dc, RECT{outer.right - across, outer.top, outer.right, outer.bottom}, color_);
}

void SetGradientMissingForTesting(bool missing) { g_gradientMissingForTesting = missing; }

// ---- "button" ----

int CUxSkinButton::SetAttribute(std::string_view name, std::string_view value, bool) {
    if (ReadColor(name, value, "bg", background_) || ReadColor(name, value, "border", border_) ||
        ReadColor(name, value, "bgup", up_) || ReadColor(name, value, "bguphover", upHover_) ||
        ReadColor(name, value, "bguppush", upPush_) || ReadColor(name, value, "bgdown", down_) ||
        ReadColor(name, value, "bgdownhover", downHover_) || ReadColor(name, value, "bgdownpush", downPush_))
        return S_OK;
    return E_FAIL;
}

void CUxSkinButton::Draw(HDC dc, const RECT& rect, int state) {
    if (!dc || IsEmpty(rect)) return;
    // Stays visible as a one-pixel ring between border and gradient, and as the whole face when
    // bit 0x10 is set or no gradient can be drawn.
    FillSolid(dc, rect, background_);
    if (!(state & 0x10)) {
        COLORREF top = up_, bottom = down_;
        // Tested before 0x01, so a state with both bits (0x03) takes the push colours.
        if (state & 0x02) {
            top = upPush_;
            bottom = downPush_;
        } else if (state & 0x01) {
            top = upHover_;
            bottom = downHover_;
        }
        // For a rectangle from 0 to 20 the border is at 0, the ring at 1 and the gradient from 2
        // to 18. At 4 pixels or less in either direction this is empty and FillGradient draws
        // nothing.
        const RECT inner{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
        FillGradient(dc, inner, top, bottom, true);
    }
    base::UniquePen pen(::CreatePen(PS_SOLID, 1, border_));
    if (!pen) return;
    // Declared after `pen`, so the guards are destroyed before it: GDI does not delete a pen that
    // is still selected into a DC.
    base::SelectGuard selectPen(dc, pen.Get());
    // Rectangle also fills its inside with the current brush; the null brush keeps the gradient
    // from being painted over.
    base::SelectGuard selectBrush(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

// ---- "gradation" ----

int CUxSkinGradation::SetAttribute(std::string_view name, std::string_view value, bool) {
    if (ReadColor(name, value, "from", from_) || ReadColor(name, value, "to", to_)) return S_OK;
    if (name == "direction") {
        const std::optional<bool> vertical = skin_values::GradationIsVertical(value);
        // An unknown direction is refused and the earlier one stays.
        if (!vertical) return E_FAIL;
        vertical_ = *vertical;
        return S_OK;
    }
    if (name == "size") {
        size_ = ParseDecimal(value);
        return S_OK;
    }
    return E_FAIL;
}

void CUxSkinGradation::Draw(HDC dc, const RECT& rect, int) {
    if (!dc || IsEmpty(rect)) return;
    // An end colour that was never given leaves the background alone.
    if (to_ != CLR_INVALID) FillSolid(dc, rect, to_);
    // With `to` alone the rectangle stays solid; with `from` alone nothing is drawn.
    if (from_ == CLR_INVALID || to_ == CLR_INVALID) return;
    // The caller's own clip comes back afterwards.
    base::SavedDc saved(dc);
    ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    // Painted over the solid `to` fill, which shows wherever the band does not reach and replaces
    // the gradient when GradientFill is missing.
    FillGradient(dc, skin_geometry::GradationBand(rect, vertical_, size_), from_, to_, vertical_);
}
