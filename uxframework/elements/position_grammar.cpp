// Position grammar and placing arithmetic.
#include "uxframework/elements/position_grammar.h"

#include "uxframework/resources/parse.h"

namespace {

// Turns position text into flagged numbers and resolves those numbers to coordinates along one
// axis at a time. ParsePosition splits the text at commas and has ParseItem read each piece; the
// remaining functions work on plain integers and share no state. Their sums are made in 64 bits
// and pass through ClampUxCoordinate before being narrowed to int.
UxPosItem ParseItem(std::string_view text) {
    UxPosItem item;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '|') {
        item.centre = 1;
        ++i;
    }
    if (i < text.size() && text[i] == '-') {
        item.farEdge = 1;
        ++i;
    }
    item.value = ParseDecimal(text.substr(i));
    return item;
}

}  // namespace

bool ParsePosition(std::string_view text, UxPosition& position) {
    if (text.empty()) return false;
    UxPosition parsed;
    int count = 0;
    std::size_t start = 0;
    while (count < 4) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        parsed.items[count++] = ParseItem(text.substr(start, end - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // The separator counts too: "10,20," has an empty third item, so its count becomes 0, not 2.
    parsed.count = (count == 2 || count == 4) ? count : 0;
    position = parsed;
    return true;
}

int ClampUxCoordinate(long long value) {
    if (value > kMaxUxCoordinate) return kMaxUxCoordinate;
    if (value < -kMaxUxCoordinate) return -kMaxUxCoordinate;
    return static_cast<int>(value);
}

int ResolvePosItem(const UxPosItem& item, int start, int length) {
    // In 64 bits: every operand is a 32-bit value, so no sum here can overflow.
    const long long s = start;
    const long long l = length;
    const long long v = item.value;
    // From start 100 with length 300, "|-40" gives 100 + 150 - 40 = 210, while "-40" gives 360.
    if (item.centre) {
        const long long half = l / 2;
        return ClampUxCoordinate(item.farEdge ? s + half - v : s + half + v);
    }
    if (item.farEdge) return ClampUxCoordinate(s + l - v);
    return ClampUxCoordinate(s + v);
}

int FourItemExtent(const UxPosItem& nearItem, const UxPosItem& farItem, int length) {
    // With length 200, near "10" and far "-10" give 190 - 10 = 180; items that cross give a
    // negative extent.
    return ClampUxCoordinate(static_cast<long long>(ResolvePosItem(farItem, 0, length)) -
                             ResolvePosItem(nearItem, 0, length));
}

int PlaceFarEdge(int origin, int available, int measured, bool full, bool fixed, int fixedSize) {
    const long long o = origin;
    // Full is tested before fixed, so it wins when both are set.
    if (full) {
        const long long end = o + available;
        return ClampUxCoordinate(end > o ? end : o);
    }
    if (fixed) return ClampUxCoordinate(o + fixedSize);
    return ClampUxCoordinate(o + measured);
}
