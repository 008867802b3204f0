// Text as it is handed to DrawTextW and to tooltips: the bidi isolate marks that wrap outside text
// (UxOutsideText) kept where the system draws them as nothing, and left out where it cannot.
#pragma once

#include <string>
#include <string_view>

// Whether DrawTextW draws the isolate marks (U+2066-U+2069) as nothing, as Windows' text stack does.
// Wine draws a missing-glyph box for each of them (while it draws the older embedding and override
// controls as nothing). Measured once, with the default font.
bool UxSystemDrawsIsolates();

// `text` without its isolate marks.
std::wstring UxWithoutIsolates(std::wstring_view text);

// `text` ready for DrawTextW: as it is where the system draws isolates, else UxWithoutIsolates.
// Outside text holds no override any more (UxOutsideText), so without the marks it still reads in
// its own order; only the direction it lends the text around it is no longer held in.
std::wstring UxDrawableText(std::wstring_view text);
