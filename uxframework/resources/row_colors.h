// The backgrounds of list rows (plain, under the mouse, selected), which the menus' highlight
// shares: from the style table's classes "listrow" (crbg, crbghover) and "listrowselected" (crbg),
// with built-in colours wherever a skin folder's table leaves them out.
#pragma once

#include <windows.h>

#include <string>

// The built-in colours: a hover that is seen on a typical screen without shouting, and a selection
// a step stronger in the same blue.
inline constexpr COLORREF kUxRowPlainColor = RGB(0xFF, 0xFF, 0xFF);
inline constexpr COLORREF kUxRowHoverColor = RGB(0xEA, 0xF3, 0xFC);
inline constexpr COLORREF kUxRowSelectedColor = RGB(0xCF, 0xE5, 0xFA);

// The row background: selected wins over hover.
COLORREF UxRowBackground(bool selected, bool hover);
// The same as "RRGGBB", as element attributes take colours.
std::string UxRowBackgroundText(bool selected, bool hover);
