// The words of the skin XML: which tags are skin kinds and what the enumerated attribute values
// mean. No Windows header: the fuzz harnesses build it natively.
#pragma once

#include <optional>
#include <string_view>

namespace skin_values {

// The kinds a skin is made from, in the order CreateSkin asks them.
inline constexpr std::string_view kSkinKinds[] = {"imglst",    "imgframe", "button", "imghorzex",
                                                  "gradation", "png",      "outline"};

constexpr bool IsSkinKind(std::string_view tag) {
    for (std::string_view kind : kSkinKinds) {
        if (kind == tag) return true;
    }
    return false;
}

// Frame flags for a `part` value ("all", "top", "middle", "bottom", "left", "center", "right").
std::optional<unsigned> FramePartsFromName(std::string_view name);

// A bitmap strip's `mode`: "none" 0, "mask" 1, "alpha" 2.
std::optional<int> ImageListModeFromName(std::string_view name);

// A gradation's `direction`: "vert" true, "horz" false.
std::optional<bool> GradationIsVertical(std::string_view name);

}  // namespace skin_values
