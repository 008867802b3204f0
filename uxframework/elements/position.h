// The `pos` grammar (position_grammar.h) in the platform's terms: the corner a container gives an
// element, the size of a 4-item position and the rectangle an element takes when placed.
#pragma once

#include <windows.h>

#include "uxframework/elements/position_grammar.h"

// The items' numbers are pixels at 96 DPI: both resolve them at the current DPI (ui_scale.h).
// Where a container puts an element's top-left corner: items 1 and 2 against the area.
POINT ResolvePosOrigin(const UxPosition& position, const RECT& area);

// The size a 4-item position gives within an available size (cx, cy).
SIZE FourItemSize(const UxPosition& position, int cx, int cy);

// The rectangle of an element placed at (x, y) with (cx, cy) available, given the size it asked for
// (`measured`): full modes take the available extent (never less than nothing), fixed modes their
// fixed size, content modes the measured one. All in pixels at the current DPI.
RECT PlaceRect(int x, int y, int cx, int cy, SIZE measured, UINT sizeFlags, int fixedWidth, int fixedHeight);
