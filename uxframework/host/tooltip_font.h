// The font of a tooltip window on a monitor whose DPI is not the system's.
#pragma once

#include <windows.h>

#include "base/handle.h"

// A tooltip draws with the system's status font, made for the system DPI. Before a tip shows,
// Apply gives it the same font made for the current DPI (ui_scale.h), or the system's own back at
// the system DPI; the font lives as long as this object (keep it beside the tooltip's handle).
class UxTooltipFont {
public:
    void Apply(HWND tooltip);

private:
    base::UniqueFont font_;
    int dpi_ = 0;  // the DPI font_ is for; 0 while the tooltip has the system's font
};
