// Where the bitmap skins copy from and to, as tables of sizes, flags and rectangles.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "uxframework/skins/skin_geometry.h"
#include "uxframework/skins/skin_values.h"

using skin_geometry::Blit;

// Needed because the Windows RECT has no comparison of its own. It sits in the global namespace,
// where RECT is declared, so argument-dependent lookup finds it from inside gtest's EXPECT_EQ.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Gives gtest readable edges in failure messages; without a stream operator it would fall back to
// dumping the raw bytes of the struct.
static std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
namespace skin_geometry {
// Declared in Blit's own namespace because std::vector's comparison, used for whole part lists
// below, finds it through argument-dependent lookup. The two rectangles go through the RECT
// comparison above.
static bool operator==(const Blit& a, const Blit& b) {
    return a.source == b.source && a.target == b.target && a.stretch == b.stretch;
}
static std::ostream& operator<<(std::ostream& out, const Blit& b) {
    return out << b.source << "->" << b.target << (b.stretch ? " stretched" : "");
}
}  // namespace skin_geometry

namespace {

// Marks "no rectangle" in the tables. The expected rectangles all have non-negative edges, so the
// mark cannot be mistaken for one of them.
constexpr RECT kNone{-1, -1, -1, -1};

// A slice starts at index * subWidth and spans the bitmap's full height. With a 63 pixel strip and
// width 21, index 2 gives 42 to 63, while index 3 would start at 63, the edge itself, and yields
// nothing. On a 50 pixel strip, index 2 starts at 42 and its right side is held at 50 instead of
// 63.
TEST(SkinGeometry, StripSubImageSelectsOneSliceOrNothing) {
    struct Case {
        SIZE bitmap;
        int subWidth, index;
        RECT expected;  // kNone: nothing drawn
    } cases[] = {
        {{63, 21}, 21, 1, {21, 0, 42, 21}},  // "closebtn2" state 1 starts at x = 21
        {{63, 21}, 21, 0, {0, 0, 21, 21}},
        {{63, 21}, 21, 2, {42, 0, 63, 21}},
        {{63, 21}, 21, -1, {0, 0, 63, 21}},  // -1: the whole bitmap
        {{63, 21}, 0, 1, kNone},             // no sub-images: only -1 draws
        {{63, 21}, 0, 0, kNone},
        {{63, 21}, 0, -1, {0, 0, 63, 21}},
        {{63, 21}, 21, 3, kNone},  // past the last sub-image
        {{63, 21}, 21, -2, kNone},
        {{50, 8}, 21, 2, {42, 0, 50, 8}},  // a last sub-image cut short by the edge
        {{63, 21}, 21, INT_MAX, kNone},    // no overflow into range
        {{0, 0}, 21, 0, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.bitmap.cx << " sub " << c.subWidth << " index " << c.index);
        const auto result = skin_geometry::StripSubImage(c.bitmap, c.subWidth, c.index);
        if (c.expected == kNone) {
            // The message is evaluated only when the check fails, which means a value is present,
            // so the dereference is valid there.
            EXPECT_FALSE(result.has_value()) << *result;
        } else {
            // ASSERT rather than EXPECT: it leaves the test at once, so the next line never
            // dereferences an empty optional.
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, c.expected);
        }
    }
}

// Names match exactly, including case. Compared with 0x2F for "all", "top" lacks 0x04 and "left"
// lacks 0x20; the band test further down shows those two drawn without a bottom and without a
// right band.
TEST(SkinGeometry, FramePartNames) {
    struct Case {
        const char* name;
        unsigned flags;  // 0: rejected
    } cases[] = {{"all", 0x2F},    {"top", 0x2B},   {"middle", 0x2A}, {"bottom", 0x2E}, {"left", 0x0F},
                 {"center", 0x07}, {"right", 0x27}, {"ALL", 0},       {"", 0},          {"centre", 0}};
    for (const Case& c : cases) {
        const auto flags = skin_values::FramePartsFromName(c.name);
        // An absent result reads as 0, which lets rejected names share one table and one check
        // with the accepted ones.
        EXPECT_EQ(flags.value_or(0), c.flags) << c.name;
    }
}

TEST(SkinGeometry, PanelFrameCutsAroundTheMiddlePixel) {
    // A 3 x 3 bitmap with left 1, top 1: every band is one pixel of the bitmap's edge.
    const auto layout = skin_geometry::SplitFrame({3, 3}, 1, 1, 0x2F, {10, 10, 30, 25});
    // The inner rectangle is the target less one band on each side: 10 + 1 = 11 on the left and
    // top, 30 - 1 = 29 on the right, 25 - 1 = 24 at the bottom.
    EXPECT_EQ(layout.inner, (RECT{11, 11, 29, 24}));
    // The order matters, since vectors compare element by element: unstretched corners first, then
    // the stretched edges. The middle pixel (1,1) is the source of no part, so the inner area is
    // left undrawn.
    const std::vector<Blit> expected = {
        {{0, 0, 1, 1}, {10, 10, 11, 11}, false},  // corners
        {{2, 0, 3, 1}, {29, 10, 30, 11}, false},
        {{0, 2, 1, 3}, {10, 24, 11, 25}, false},
        {{2, 2, 3, 3}, {29, 24, 30, 25}, false},
        {{1, 0, 2, 1}, {11, 10, 29, 11}, true},  // top, left, bottom, right edges
        {{0, 1, 1, 2}, {10, 11, 11, 24}, true},
        {{1, 2, 2, 3}, {11, 24, 29, 25}, true},
        {{2, 1, 3, 2}, {29, 11, 30, 24}, true},
    };
    EXPECT_EQ(layout.parts, expected);
}

// Leaving out a band hands its space to the neighbours: the remaining edges run on to that side of
// the target, and the inner rectangle grows with them. Corners appear only where both adjoining
// bands are present.
TEST(SkinGeometry, FramePartFlagsChooseTheBands) {
    const SIZE bitmap{7, 9};  // cut at column 3 and row 4: bands 3 | 1 | 3 wide, 4 | 1 | 4 high
    // With all four bands the inner rectangle would be {3, 4, 37, 26}, from 40 - 3 and 30 - 4.
    // Each case below replaces the sides of its missing bands with the target's own edge, as "top"
    // does with 30 for the bottom.
    const RECT target{0, 0, 40, 30};
    struct Case {
        const char* part;
        RECT inner;
        std::vector<Blit> parts;
    } cases[] = {
        {"middle",  // the left and right bands only, stretched over the whole height
         {3, 0, 37, 30},
         {{{0, 4, 3, 5}, {0, 0, 3, 30}, true}, {{4, 4, 7, 5}, {37, 0, 40, 30}, true}}},
        {"center",  // the top and bottom bands only, over the whole width
         {0, 4, 40, 26},
         {{{3, 0, 4, 4}, {0, 0, 40, 4}, true}, {{3, 5, 4, 9}, {0, 26, 40, 30}, true}}},
        {"top",  // no bottom band: the sides run to the bottom
         {3, 4, 37, 30},
         {{{0, 0, 3, 4}, {0, 0, 3, 4}, false},
          {{4, 0, 7, 4}, {37, 0, 40, 4}, false},
          {{3, 0, 4, 4}, {3, 0, 37, 4}, true},
          {{0, 4, 3, 5}, {0, 4, 3, 30}, true},
          {{4, 4, 7, 5}, {37, 4, 40, 30}, true}}},
        {"left",  // no right band
         {3, 4, 40, 26},
         {{{0, 0, 3, 4}, {0, 0, 3, 4}, false},
          {{0, 5, 3, 9}, {0, 26, 3, 30}, false},
          {{3, 0, 4, 4}, {3, 0, 40, 4}, true},
          {{0, 4, 3, 5}, {0, 4, 3, 26}, true},
          {{3, 5, 4, 9}, {3, 26, 40, 30}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // The dereference relies on each part name in the table being one that FramePartsFromName
        // accepts.
        const auto layout = skin_geometry::SplitFrame(bitmap, 3, 4, *skin_values::FramePartsFromName(c.part), target);
        EXPECT_EQ(layout.inner, c.inner);
        EXPECT_EQ(layout.parts, c.parts);
    }
}

TEST(SkinGeometry, FrameNeverStretchesIntoANegativeSize) {
    // Targets smaller than the bands keep their corners but lose the edges that would mirror.
    for (const RECT target : {RECT{10, 10, 12, 12}, RECT{10, 10, 11, 11}, RECT{10, 10, 10, 10}}) {
        const auto layout = skin_geometry::SplitFrame({3, 3}, 1, 1, 0x2F, target);
        for (const Blit& part : layout.parts) {
            // Strictly greater, so empty parts are ruled out too. For the 2 pixel target the top
            // edge would run from 11 to 11, and for the 1 pixel target from 11 back to 10.
            EXPECT_GT(part.target.right, part.target.left) << part;
            EXPECT_GT(part.target.bottom, part.target.top) << part;
        }
    }
    // Cut positions outside the bitmap are held inside it.
    const auto clamped = skin_geometry::SplitFrame({3, 3}, 10, -4, 0x2F, {0, 0, 20, 20});
    for (const Blit& part : clamped.parts) {
        EXPECT_GE(part.source.left, 0) << part;
        EXPECT_GE(part.source.top, 0) << part;
        EXPECT_LE(part.source.right, 3) << part;
        EXPECT_LE(part.source.bottom, 3) << part;
    }
    // An empty bitmap has nothing to copy from, so no parts come back even though the target has
    // room.
    EXPECT_TRUE(skin_geometry::SplitFrame({0, 0}, 1, 1, 0x2F, {0, 0, 20, 20}).parts.empty());
}

// The highest-ranking bit decides: 0x10 gives 3, else 0x02 gives 2, else 0x01 gives 1, and other
// bits such as 0x04 and 0x08 give 0. So 0x13 maps to 3 and 0x03 to 2. The value -1 has to be
// handled before the bits, because all of them are set in it.
TEST(SkinGeometry, HorzExtendStateMapping) {
    const int cases[][2] = {{-1, -1},  {0, 0},    {0x01, 1}, {0x02, 2}, {0x03, 2}, {0x04, 0},
                            {0x05, 1}, {0x08, 0}, {0x10, 3}, {0x11, 3}, {0x13, 3}};
    for (const auto& c : cases) EXPECT_EQ(skin_geometry::HorzExtendSubImage(c[0]), c[1]) << "state " << c[0];
}

// The one-pixel column at left is stretched, and what lies on either side is copied unscaled at
// the bitmap's height. For the wide target, the right piece is 10 - 3 - 1 = 6 pixels, so it starts
// at 35 - 6 = 29 and the column fills 8 to 29. The height stays 6 although the target is 15 high.
// In a strip the source shifts by index * subWidth, here 2 * 10 = 20.
TEST(SkinGeometry, HorzExtendBandsAndStretchedColumn) {
    struct Case {
        const char* what;
        SIZE bitmap;
        int subWidth, left, index;
        RECT target;
        std::vector<Blit> parts;
    } cases[] = {
        {"wide target",
         {10, 6},
         0,
         3,
         -1,
         {5, 5, 35, 20},
         {{{0, 0, 3, 6}, {5, 5, 8, 11}, false},
          {{4, 0, 10, 6}, {29, 5, 35, 11}, false},
          {{3, 0, 4, 6}, {8, 5, 29, 11}, true}}},
        {"narrow target: drawn at the bitmap's width",
         {10, 6},
         0,
         3,
         -1,
         {5, 5, 9, 20},
         {{{0, 0, 3, 6}, {5, 5, 8, 11}, false},
          {{4, 0, 10, 6}, {9, 5, 15, 11}, false},
          {{3, 0, 4, 6}, {8, 5, 9, 11}, true}}},
        {"sub-image 2 of a 4-state strip",
         {40, 6},
         10,
         3,
         2,
         {0, 0, 25, 6},
         {{{20, 0, 23, 6}, {0, 0, 3, 6}, false},
          {{24, 0, 30, 6}, {19, 0, 25, 6}, false},
          {{23, 0, 24, 6}, {3, 0, 19, 6}, true}}},
        {"narrow target of a strip: one picture wide",
         {40, 6},
         10,
         3,
         1,
         {0, 0, 4, 6},
         {{{10, 0, 13, 6}, {0, 0, 3, 6}, false},
          {{14, 0, 20, 6}, {4, 0, 10, 6}, false},
          {{13, 0, 14, 6}, {3, 0, 4, 6}, true}}},
        {"no sub-image width: the index moves nothing",
         {10, 6},
         0,
         3,
         3,
         {0, 0, 10, 6},
         {{{0, 0, 3, 6}, {0, 0, 3, 6}, false},
          {{4, 0, 10, 6}, {4, 0, 10, 6}, false},
          {{3, 0, 4, 6}, {3, 0, 4, 6}, true}}},
        {"sub-image past the strip", {40, 6}, 10, 3, 4, {0, 0, 25, 6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares order as well: left piece, right piece, then the stretched column. An index
        // past the strip, 4 * 10 = 40 in a 40 pixel bitmap, must give an empty list.
        EXPECT_EQ(skin_geometry::SplitHorzExtend(c.bitmap, c.subWidth, c.left, c.index, c.target), c.parts);
    }
}

// Slices like StripSubImage, except when the sub-image width is 0: there StripSubImage returns
// nothing for index 0 or 1, while this returns the whole image even for index 5.
TEST(SkinGeometry, PngSubImage) {
    struct Case {
        SIZE image;
        int subWidth, index;
        RECT expected;
    } cases[] = {
        {{129, 24}, 43, 2, {86, 0, 129, 24}},  // "closebtn" state 2: pixels 86 to 128
        {{129, 24}, 43, 0, {0, 0, 43, 24}},
        {{129, 24}, 43, -1, {0, 0, 129, 24}},
        {{129, 24}, 43, 3, kNone},
        {{129, 24}, 0, 5, {0, 0, 129, 24}},  // no sub-images: the whole image for any state
        {{0, 0}, 43, 0, kNone},
    };
    for (const Case& c : cases) {
        const auto result = skin_geometry::PngSubImage(c.image, c.subWidth, c.index);
        // Turning an absent result into kNone lets one comparison cover both outcomes.
        EXPECT_EQ(result.value_or(kNone), c.expected) << "sub " << c.subWidth << " index " << c.index;
    }
}

// True takes the band from the top, 10 + 5 = 15, and false takes it from the left, 0 + 5 = 5; the
// other dimension stays whole. A size of zero or less means the full rectangle.
TEST(SkinGeometry, GradationBand) {
    const RECT rect{0, 10, 20, 40};
    EXPECT_EQ(skin_geometry::GradationBand(rect, true, 5), (RECT{0, 10, 20, 15}));
    EXPECT_EQ(skin_geometry::GradationBand(rect, false, 5), (RECT{0, 10, 5, 40}));
    EXPECT_EQ(skin_geometry::GradationBand(rect, true, 0), rect);
    EXPECT_EQ(skin_geometry::GradationBand(rect, true, -3), rect);
    // A size beyond the rectangle, 100 against a height of 30, is held to the rectangle's own
    // edge.
    EXPECT_EQ(skin_geometry::GradationBand(rect, true, 100), rect);
    EXPECT_EQ(skin_geometry::GradationBand(rect, false, INT_MAX), rect);
}

}  // namespace
