// "progress": the bar, its range kept in order, and the percentage drawn in two colours.
#include <cstdint>
#include <cwchar>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "uxframework/ux_controls.h"
#include "uxframework/ux_parse.h"
#include "uxframework/ux_skin.h"
#include "uxframework/ux_skin_pool.h"

namespace {

constexpr COLORREF kFramePen = RGB(112, 112, 112);
constexpr COLORREF kDrawnBar = RGB(66, 97, 144);

// `part` of `whole` scaled to `length`, truncated; integer arithmetic so 29 of 100 is 29 %.
int Scale(std::uint32_t part, std::uint32_t whole, int length) {
    // A rectangle narrower than its insets gives a negative length, which the unsigned cast below
    // would turn into a huge number.
    if (whole == 0 || length <= 0) return 0;
    // The product needs 64 bits: 50,000,000 × 100 already exceeds 32. With part no larger than
    // whole, the result stays within 0 to length.
    return static_cast<int>(static_cast<std::uint64_t>(part) * static_cast<std::uint64_t>(length) / whole);
}

}  // namespace

// The numbers are stored as they come, without checking them against each other, so the attributes
// may arrive in any order; NormalizeAndGetFraction sorts and clamps them at paint time.
int CUxProgress::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "min") {
        minimum_ = static_cast<UINT>(ParseDecimal(value));
    } else if (name == "max") {
        maximum_ = static_cast<UINT>(ParseDecimal(value));
    } else if (name == "value") {
        value_ = static_cast<UINT>(ParseDecimal(value));
    } else if (name == "showpercent") {
        showPercent_ = ParseDecimal(value);
    } else if (name == "bgskin") {
        // The pool keeps ownership, and the name is looked up just once, here. The skin table must
        // therefore be loaded before this attribute is set, and loading it again invalidates the
        // pointer.
        backgroundSkin_ = UxSkinPool::Get(value);
    } else if (name == "posskin") {
        positionSkin_ = UxSkinPool::Get(value);
    } else {
        return CUxWindow::SetAttribute(name, value, loading);
    }
    return S_OK;
}

bool CUxProgress::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const bool handled = CUxWindow::ProcessMessage(message, wParam, lParam, result);
    // The base class has already run, so the skin's height replaces whatever height it left in the
    // SIZE. The width is untouched, and a skin reporting height 0 changes nothing.
    if (message == WM_NCCALCSIZE && backgroundSkin_ && position_.count != 4) {
        if (auto* size = reinterpret_cast<SIZE*>(lParam)) {
            const LONG height = backgroundSkin_->GetSkinSize().cy;
            if (height) size->cy = height;
        }
    }
    return handled;
}

// Repairs the members themselves, not copies: minimum 100, maximum 0 and value 150 become 0, 100
// and 100, and the result is 1.0. Equal ends return before the clamp, so value_ may then still lie
// outside the range.
double CUxProgress::NormalizeAndGetFraction() {
    if (maximum_ == minimum_) return 0.0;
    if (maximum_ < minimum_) {
        const UINT swap = maximum_;
        maximum_ = minimum_;
        minimum_ = swap;
    }
    if (value_ < minimum_) value_ = minimum_;
    if (value_ > maximum_) value_ = maximum_;
    return static_cast<double>(value_ - minimum_) / static_cast<double>(maximum_ - minimum_);
}

void CUxProgress::OnPaint(HDC dc) {
    if (!dc) return;
    UxDcPreparer prepared(dc, *this);

    // Called for its effect on the members; the fraction is not used. Once the ends are in order,
    // the unsigned subtraction below cannot wrap.
    NormalizeAndGetFraction();
    const std::uint32_t span = maximum_ - minimum_;  // 0 for an empty range
    // With an empty range value_ was not clamped and could be below minimum_, so the difference is
    // not taken.
    const std::uint32_t done = span ? value_ - minimum_ : 0;

    wchar_t percent[16] = L"";
    if (showPercent_) std::swprintf(percent, 16, L"%d%%", Scale(done, span, 100));

    // Declared outside the block because the second text pass needs the filled rectangle as its
    // clip.
    RECT bar = rect_;
    {
        // The pen is declared before its guard, so the guard is destroyed first and the pen is no
        // longer selected when it is deleted.
        base::UniquePen pen(::CreatePen(PS_SOLID, 1, kFramePen));
        base::SelectGuard selectedPen(dc, pen.Get());

        if (backgroundSkin_) {
            backgroundSkin_->Draw(dc, rect_, 0);
        } else {
            ::RoundRect(dc, rect_.left, rect_.top, rect_.right, rect_.bottom, 2, 2);
        }

        // The percentage is drawn over the bar without a box behind it, so the bar shows through.
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        if (showPercent_) {
            RECT text = rect_;
            ::DrawTextW(dc, percent, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }

        if (positionSkin_) {
            // Centres the skin's height in the element: 20 high with a 12 high skin gives an inset
            // of 4 and a bar of 12. A taller skin makes the inset negative, and the bar then
            // extends past the element.
            const int inset = ((rect_.bottom - rect_.top) - positionSkin_->GetSkinSize().cy) / 2;
            bar.left += 2;
            bar.right -= 2;
            bar.top += inset;
            bar.bottom -= inset;
            // The right side still reads the full inner width: an element 100 wide leaves 96, so
            // half done gives a bar 48 wide.
            bar.right = bar.left + Scale(done, span, bar.right - bar.left);
            if (bar.right > bar.left) positionSkin_->Draw(dc, bar, 0);
        } else {
            ::InflateRect(&bar, -2, -2);
            bar.right = bar.left + Scale(done, span, bar.right - bar.left);
            if (bar.right > bar.left && bar.bottom > bar.top) {
                base::UniqueBrush fill(::CreateSolidBrush(kDrawnBar));
                base::SelectGuard selectedBrush(dc, fill.Get());
                ::RoundRect(dc, bar.left, bar.top, bar.right, bar.bottom, 2, 2);
            }
        }
        ::SetBkMode(dc, oldMode);
    }

    // By now bar covers just the filled part, so at zero progress there is nothing to recolour.
    if (showPercent_ && bar.right > bar.left && bar.bottom > bar.top) {
        // Over the filled part the text is drawn again in the background colour: the inverse look.
        base::SavedDc saved(dc);  // keeps the caller's clip region and text colour
        ::IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, UxStyle::IsSet(style_.background) ? style_.background : RGB(255, 255, 255));
        // The rectangle and flags must equal those of the first pass, or the two colours of a
        // digit would not line up at the bar's edge.
        RECT text = rect_;
        ::DrawTextW(dc, percent, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}
