// Saving a 32-bit DIB section as a .bmp file beside the test program, for people to look at.
#pragma once

#include <string>

#include "base/gdi_guards.h"

// Writes the canvas (a DIB made by MemoryCanvas::CreateDib) to "<test folder>\screenshots\<name>.bmp"
// with opaque alpha; returns the path. A canvas that cannot be saved is a test failure (reported
// here) and gives an empty string.
std::wstring SaveCanvasForReview(const base::MemoryCanvas& canvas, const std::wstring& name);

// Reads one pixel of a DIB canvas as 0xRRGGBB.
unsigned PixelAt(const base::MemoryCanvas& canvas, int x, int y);
