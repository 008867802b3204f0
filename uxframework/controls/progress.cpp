// "progress": the bar, its range kept in order, and the percentage drawn in two colours.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <cwchar>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/parse.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"

namespace {

// Draws a bar whose filled part and percentage show where a value lies in its range. Setting
// attributes just stores numbers and skins; ordering and clamping wait until painting, when
// LayOutProgress turns them into a fill rectangle and a percent without using the device context.
// OnPaint writes the corrected numbers back to the element, draws background, text and fill, then
// draws the text again inside the fill.
constexpr COLORREF kFramePen = RGB(112, 112, 112);
constexpr COLORREF kDrawnBar = RGB(66, 97, 144);

// `part` of `whole` scaled to `length`, truncated; integer arithmetic so 29 of 100 is 29 %.
int Scale(std::uint32_t part, std::uint32_t whole, int length) {
    // An empty range gives 0 instead of a division by zero, and a negative length would become a
    // huge unsigned factor below.
    if (whole == 0 || length <= 0) return 0;
    // The product needs 64 bits: 50,000,000 of 100,000,000 at length 100 reaches 5,000,000,000
    // before the division brings it down to 50.
    return static_cast<int>(static_cast<std::uint64_t>(part) * static_cast<std::uint64_t>(length) / whole);
}

}  // namespace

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
    // The base class has already answered, so its height can be replaced here. A four-item
    // position keeps the base's result, and so does a skin whose height is 0.
    if (message == WM_NCCALCSIZE && backgroundSkin_ && position_.count != 4) {
        if (auto* size = reinterpret_cast<SIZE*>(lParam)) {
            const LONG height = backgroundSkin_->GetSkinSize().cy;
            if (height) size->cy = height;
        }
    }
    return handled;
}

UxProgressLayout LayOutProgress(const RECT& rect, UINT minimum, UINT maximum, UINT value, int positionSkinHeight) {
    UxProgressLayout layout;
    layout.minimum = minimum;
    layout.maximum = maximum;
    layout.value = value;
    std::uint32_t span = 0;
    std::uint32_t done = 0;
    // Equal ends leave the span at 0, so percent and fill are both 0 and the value stays
    // unclamped.
    if (maximum != minimum) {
        // std::clamp needs ordered bounds, so the swap comes first: 100 to 0 with value 130
        // becomes 0 to 100 with value 100.
        if (layout.maximum < layout.minimum) std::swap(layout.minimum, layout.maximum);
        layout.value = std::clamp(layout.value, layout.minimum, layout.maximum);
        span = layout.maximum - layout.minimum;
        done = layout.value - layout.minimum;
    }
    layout.percent = Scale(done, span, 100);

    RECT bar = rect;
    if (positionSkinHeight >= 0) {
        // Centres the fill at its skin's height: a 12-pixel skin in a 20-pixel element leaves 4
        // above and below.
        const int inset = ((rect.bottom - rect.top) - positionSkinHeight) / 2;
        // The fill's inset is 2 pixels at 96 DPI, at the current DPI.
        bar.left += UxScaled(2);
        bar.right -= UxScaled(2);
        bar.top += inset;
        bar.bottom -= inset;
    } else {
        ::InflateRect(&bar, -UxScaled(2), -UxScaled(2));
    }
    // 29 of 100 in a width of 196 fills 56 pixels. Insets wider than the element make the length
    // negative, which Scale turns into no fill.
    bar.right = bar.left + Scale(done, span, bar.right - bar.left);
    if (bar.right > bar.left && bar.bottom > bar.top) layout.bar = bar;
    return layout;
}

void CUxProgress::OnPaint(HDC dc) {
    if (!dc) return;
    UxDcPreparer prepared(dc, *this);

    const UxProgressLayout layout =
        LayOutProgress(rect_, minimum_, maximum_, value_, positionSkin_ ? positionSkin_->GetSkinSize().cy : -1);
    minimum_ = layout.minimum;
    maximum_ = layout.maximum;
    value_ = layout.value;
    const RECT& bar = layout.bar;
    const bool filled = !::IsRectEmpty(&bar);

    wchar_t percent[16] = L"";
    if (showPercent_) std::swprintf(percent, 16, L"%d%%", layout.percent);

    {
        base::UniquePen pen(::CreatePen(PS_SOLID, 1, kFramePen));
        base::SelectGuard selectedPen(dc, pen.Get());

        if (backgroundSkin_) {
            backgroundSkin_->Draw(dc, rect_, 0);
        } else {
            ::RoundRect(dc, rect_.left, rect_.top, rect_.right, rect_.bottom, UxScaled(2), UxScaled(2));
        }

        // The percentage is drawn over the bar without a box behind it, so the bar shows through.
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        // The fill is painted after this text and covers what lies under it; the last block draws
        // that part again in the other colour.
        if (showPercent_) {
            // Inside the bar only: a font taller than the bar must not spill onto what lies around it.
            base::SavedDc saved(dc);
            ::IntersectClipRect(dc, rect_.left, rect_.top, rect_.right, rect_.bottom);
            RECT text = rect_;
            ::DrawTextW(dc, percent, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        if (filled && positionSkin_) {
            positionSkin_->Draw(dc, bar, 0);
        } else if (filled) {
            base::UniqueBrush fill(::CreateSolidBrush(kDrawnBar));
            base::SelectGuard selectedBrush(dc, fill.Get());
            ::RoundRect(dc, bar.left, bar.top, bar.right, bar.bottom, UxScaled(2), UxScaled(2));
        }
        ::SetBkMode(dc, oldMode);
    }

    if (showPercent_ && filled) {
        // Over the filled part the text is drawn again in the background colour: the inverse look.
        base::SavedDc saved(dc);  // keeps the caller's clip region and text colour
        ::IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, UxStyle::IsSet(style_.background) ? style_.background : RGB(255, 255, 255));
        // The same full rectangle as in the first pass, not the bar, so both halves of a digit cut
        // by the fill's edge line up.
        RECT text = rect_;
        ::DrawTextW(dc, percent, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}
