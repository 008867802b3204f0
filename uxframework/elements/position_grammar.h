// The `pos` grammar and the arithmetic of placing an element along one axis, as pure functions of
// integers. Layout files are outside input: every result is kept within kMaxUxCoordinate either way,
// so sums and differences of coordinates never overflow. No Windows header: the fuzz harnesses
// build it natively (position.h adds the RECT, POINT and SIZE forms).
#pragma once

#include <cstdint>
#include <string_view>

// Size flags of an element: width mode (low 3 bits), height mode (bits 4-6), floating.
constexpr std::uint32_t UX_WIDTH_FIXED = 0x01;
constexpr std::uint32_t UX_WIDTH_CONTENT = 0x02;
constexpr std::uint32_t UX_WIDTH_FULL = 0x04;
constexpr std::uint32_t UX_WIDTH_MASK = 0x07;
constexpr std::uint32_t UX_HEIGHT_FIXED = 0x10;
constexpr std::uint32_t UX_HEIGHT_CONTENT = 0x20;
constexpr std::uint32_t UX_HEIGHT_FULL = 0x40;
constexpr std::uint32_t UX_HEIGHT_MASK = 0x70;
constexpr std::uint32_t UX_NOT_FLOATING = 0x100;
constexpr std::uint32_t UX_FLOATING = 0x200;

// The largest coordinate, either way, that placing yields (far beyond any screen; GDI itself keeps
// coordinates within 27 bits).
constexpr int kMaxUxCoordinate = 1 << 24;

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

// A value kept within kMaxUxCoordinate either way.
int ClampUxCoordinate(long long value);

// An item's coordinate on an axis that starts at `start` and is `length` long: centre S + L/2 ± v
// (minus with the far-edge flag; L/2 truncated toward zero), far edge S + L - v, else S + v.
int ResolvePosItem(const UxPosItem& item, int start, int length);

// The extent a 4-item position gives along one axis of `length`: the far item's coordinate minus
// the near one's (both from 0).
int FourItemExtent(const UxPosItem& nearItem, const UxPosItem& farItem, int length);

// The far edge of an element placed at `origin` with `available` room along one axis: a full mode
// takes the room (never less than nothing), a fixed mode its fixed size, a content mode the
// `measured` size.
int PlaceFarEdge(int origin, int available, int measured, bool full, bool fixed, int fixedSize);
