// The enumerated values of the skin XML.
#include "uxframework/skins/skin_values.h"

namespace skin_values {

std::optional<unsigned> FramePartsFromName(std::string_view name) {
    // The bits match skin_geometry::FramePart: "top" is 0x2B, which holds top 0x01, left 0x08 and
    // right 0x20 but not bottom 0x04, while "middle" 0x2A keeps just the left and right bands.
    static const struct {
        const char* name;
        unsigned flags;
    } kNames[] = {{"all", 0x2F},  {"top", 0x2B},    {"middle", 0x2A}, {"bottom", 0x2E},
                  {"left", 0x0F}, {"center", 0x07}, {"right", 0x27}};
    for (const auto& entry : kNames) {
        if (name == entry.name) return entry.flags;
    }
    return std::nullopt;
}

std::optional<int> ImageListModeFromName(std::string_view name) {
    if (name == "none") return 0;
    if (name == "mask") return 1;
    if (name == "alpha") return 2;
    return std::nullopt;
}

// Test for a value before reading it: "horz" gives an optional that holds false, an unknown word
// an empty one.
std::optional<bool> GradationIsVertical(std::string_view name) {
    if (name == "vert") return true;
    if (name == "horz") return false;
    return std::nullopt;
}

}  // namespace skin_values
