// The position grammar and the placing arithmetic over arbitrary values: UndefinedBehaviorSanitizer
// sees any overflow, and every coordinate stays within the bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_text.h"
#include "uxframework/elements/position_grammar.h"

namespace {

void CheckCoordinate(int value) {
    // Both ends are inclusive, so a coordinate of exactly plus or minus kMaxUxCoordinate passes.
    if (value > kMaxUxCoordinate || value < -kMaxUxCoordinate) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_text::Reader reader(data, size);
    const int start = reader.Int32();
    const int length = reader.Int32();
    const int measured = reader.Int32();
    const int fixedSize = reader.Int32();
    const std::uint8_t modes = reader.Byte();
    // The text is whatever follows the four integers and the mode byte, so it must be read last.
    const std::string text(reader.Rest());

    UxPosition position;
    const bool parsed = ParsePosition(text, position);
    // Malformed text still has to parse: only an empty one may return false.
    if (parsed != !text.empty()) __builtin_trap();
    if (position.count != 0 && position.count != 2 && position.count != 4) __builtin_trap();
    // Runs over the items whatever count says, so unfilled ones must stay within the bound too.
    for (const UxPosItem& item : position.items) {
        const int origin = ResolvePosItem(item, start, length);
        CheckCoordinate(origin);
        CheckCoordinate(PlaceFarEdge(origin, length, measured, (modes & 1) != 0, (modes & 2) != 0, fixedSize));
        // Unlike origin, start comes straight from the input and has passed no bound check, so the
        // far edge must be limited by PlaceFarEdge itself.
        CheckCoordinate(PlaceFarEdge(start, length, measured, (modes & 1) != 0, (modes & 2) != 0, fixedSize));
    }
    CheckCoordinate(FourItemExtent(position.items[0], position.items[2], length));
    CheckCoordinate(FourItemExtent(position.items[1], position.items[3], length));
    return 0;
}
