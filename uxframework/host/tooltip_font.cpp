#include "uxframework/host/tooltip_font.h"

#include <utility>

#include "uxframework/resources/ui_scale.h"

void UxTooltipFont::Apply(HWND tooltip) {
    if (tooltip == nullptr) return;
    const int dpi = UxCurrentDpi();
    const int wanted = dpi == UxSystemDpi() ? 0 : dpi;
    if (wanted == dpi_) return;
    base::UniqueFont font;
    if (wanted != 0) {
        const NONCLIENTMETRICSW metrics = UxNonClientMetricsForDpi(dpi);
        font.Reset(::CreateFontIndirectW(&metrics.lfStatusFont));
    }
    // The tooltip is told before the old font goes, so it never holds a destroyed one.
    ::SendMessageW(tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
    font_ = std::move(font);
    dpi_ = wanted;
}
