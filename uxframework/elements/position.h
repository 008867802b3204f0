// The `pos` grammar and element placing as pure geometry: parsing, resolving items against an
// axis, the 4-item size and the rectangle an element takes when placed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

// Size flags of an element: width mode (low 3 bits), height mode (bits 4-6), floating.
constexpr UINT UX_WIDTH_FIXED = 0x01;
constexpr UINT UX_WIDTH_CONTENT = 0x02;
constexpr UINT UX_WIDTH_FULL = 0x04;
constexpr UINT UX_WIDTH_MASK = 0x07;
constexpr UINT UX_HEIGHT_FIXED = 0x10;
constexpr UINT UX_HEIGHT_CONTENT = 0x20;
constexpr UINT UX_HEIGHT_FULL = 0x40;
constexpr UINT UX_HEIGHT_MASK = 0x70;
constexpr UINT UX_NOT_FLOATING = 0x100;
constexpr UINT UX_FLOATING = 0x200;

// One item of a position: "|" sets `centre`, "-" sets `farEdge`, then the number.
struct UxPosItem {
    std::int32_t centre = 0;
    std::int32_t farEdge = 0;
    std::int32_t value = 0;
};

struct UxPosition {
    std::int32_t count = 0;  // 2 or 4 when the position places the element, else 0
    UxPosItem items[4];
};

// Parses a `pos` value: up to four comma-separated items (text after a fourth comma is ignored),
// each an optional "|", an optional "-" and a decimal read like StrToIntA. The count becomes 2 or 4
// when that many items were given, else 0 (the items read are kept, the rest zeroed). An empty value
// gives false and leaves `position` unchanged.
bool ParsePosition(std::string_view text, UxPosition& position);

// An item's coordinate on an axis that starts at `start` and is `length` long: centre S + L/2 ± v
// (minus with the far-edge flag; L/2 truncated toward zero), far edge S + L - v, else S + v.
int ResolvePosItem(const UxPosItem& item, int start, int length);

// Where a container puts an element's top-left corner: items 1 and 2 against the area.
POINT ResolvePosOrigin(const UxPosition& position, const RECT& area);

// The size a 4-item position gives within an available size (cx, cy).
SIZE FourItemSize(const UxPosition& position, int cx, int cy);

// The rectangle of an element placed at (x, y) with (cx, cy) available, given the size it asked for
// (`measured`): full modes take the available extent (never less than nothing), fixed modes their
// fixed size, content modes the measured one.
RECT PlaceRect(int x, int y, int cx, int cy, SIZE measured, UINT sizeFlags, int fixedWidth, int fixedHeight);
