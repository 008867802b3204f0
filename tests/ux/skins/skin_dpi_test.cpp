// Skin pictures at display scales: the resampler, the pools' choice between the 1x and 2x builds,
// and the bitmap and PNG skins drawn at 96, 120, 144 and 192 DPI into 32-bit DIB sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bitmap_file.h"
#include "common/temp_folder.h"
#include "tinyxml.h"
#include "ux/skin_test_images.h"
#include "ux/ux_test_support.h"
#include "uxframework/resources/bmp_pool.h"
#include "uxframework/resources/double_size.h"
#include "uxframework/resources/picture_scale.h"
#include "uxframework/resources/png_pool.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/skins/skin.h"

namespace {

using skin_test::At;
using skin_test::Canvas;
using skin_test::Fill;
using skin_test::MakeBmp;
using skin_test::MakePng;
using skin_test::Pixels;

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF,
                        kYellow = 0xFFFF00, kNavy = 0x000080, kMagenta = 0xFF00FF, kLine = 0xE5E5E5;

std::unique_ptr<CUxSkinBase> LoadSkin(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    const TiXmlElement* element = document.RootElement();
    if (!element) return nullptr;
    std::unique_ptr<CUxSkinBase> skin = CreateSkin(element->Value());
    if (skin) skin->Load(*element);
    return skin;
}

// Two sub-images side by side, `cell` x `height` each, in two colours.
Pixels TwoCells(int cell, int height, std::uint32_t first, std::uint32_t second) {
    return Fill(cell * 2, height, [=](int x, int) { return 0xFF000000u | (x < cell ? first : second); });
}

// A frame of `side` x `side` pixels: a border `band` wide in `border` with `corner` in its corner
// squares, a white inside.
Pixels Frame(int side, int band, std::uint32_t border, std::uint32_t corner) {
    return Fill(side, side, [=](int x, int y) {
        const bool edgeX = x < band || x >= side - band, edgeY = y < band || y >= side - band;
        return 0xFF000000u | (edgeX && edgeY ? corner : edgeX || edgeY ? border : kWhite);
    });
}

// Within rounding of the resampler's 8-bit steps.
bool Near(std::uint32_t actual, std::uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > 2 || e - a > 2) return false;
    }
    return true;
}

UxPixels Picture(int width, int height, const std::vector<std::uint32_t>& pixels) {
    return UxPixels{width, height, pixels};
}

// ---- the resampler ----

TEST(PictureScale, AveragesTheAreaEachPixelCovers) {
    const UxPixels blackWhite = Picture(2, 1, {0xFF000000, 0xFFFFFFFF});
    const UxPixels grey = UxResamplePicture(blackWhite, 0, 1, 1);
    ASSERT_EQ(grey.pixels.size(), 1u);
    EXPECT_EQ(grey.At(0, 0), 0xFF808080u);

    // Enlarging by a whole factor repeats each pixel; the same size changes nothing.
    const UxPixels four = Picture(2, 2, {0xFF102030, 0x80404040, 0x00000000, 0xFFFFFFFF});
    const UxPixels doubled = UxResamplePicture(four, 0, 4, 4);
    ASSERT_EQ(doubled.width, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(doubled.At(x, y), four.At(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(UxResamplePicture(four, 0, 2, 2).pixels, four.pixels);

    // Premultiplied colour stays within its alpha, a clear pixel blends as clear.
    const UxPixels half = UxResamplePicture(Picture(2, 1, {0x00000000, 0xFFFF0000}), 0, 1, 1);
    EXPECT_EQ(half.At(0, 0), 0x80800000u);
}

TEST(PictureScale, ResamplesEachSubImageOnItsOwn) {
    // Red and blue sub-images of 4 pixels reduced to 3 each: no column mixes the two.
    const UxPixels strip = Picture(8, 1, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF,
                                          0xFF0000FF, 0xFF0000FF});
    const UxPixels cells = UxResamplePicture(strip, 4, 3, 1);
    ASSERT_EQ(cells.width, 6);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(cells.At(x, 0), x < 3 ? 0xFFFF0000u : 0xFF0000FFu) << x;
    // A last sub-image cut short keeps its own colour too: 4 + 4 + 2 pixels at 150 %.
    const UxPixels shortLast = UxResamplePicture(
        Picture(10, 1, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00,
                        0xFF0000FF, 0xFF0000FF}),
        4, 6, 1);
    ASSERT_EQ(shortLast.width, 15);
    for (int x = 0; x < 15; ++x)
        EXPECT_EQ(shortLast.At(x, 0), x < 6 ? 0xFFFF0000u : x < 12 ? 0xFF00FF00u : 0xFF0000FFu) << x;

    struct Case {
        int width, cell, targetCell, expected;
    } cases[] = {
        {8, 4, 3, 6},   // whole sub-images
        {10, 4, 6, 15}, // a last sub-image of 2 pixels takes its share
        {9, 0, 12, 12}, // one picture
        {63, 21, 32, 96},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UxScaledStripWidth(c.width, c.cell, c.targetCell), c.expected) << c.width << "/" << c.cell;

    EXPECT_TRUE(UxResamplePicture(strip, 4, 0, 1).pixels.empty());
    EXPECT_TRUE(UxResamplePicture(strip, 4, 3, 5000).pixels.empty());
    EXPECT_TRUE(UxResamplePicture(Picture(3, 1, {1, 2}), 0, 3, 1).pixels.empty());  // pixels missing
}

// ---- the built-in pictures ----

// A real stdcall function: a lambda does not convert to one in the 32-bit build.
BOOL CALLBACK CollectResourceId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<unsigned>*>(param)->push_back(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

std::vector<unsigned> ResourceIds(const wchar_t* type) {
    std::vector<unsigned> ids;
    ::EnumResourceNamesW(UxResLoader::GetModule(), type, CollectResourceId, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

SIZE SizeOf(HBITMAP bitmap) {
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof(info), &info);
    return SIZE{info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

TEST(BuiltInPictures, EveryPictureHasItsTwiceAsLargeBuild) {
    int pictures = 0;
    for (unsigned id : ResourceIds(RT_BITMAP)) {
        if (id >= kUxDoubleSizeIdOffset) continue;
        ++pictures;
        base::UniqueBitmap single(UxBmpPool::Read(id)), doubled(UxBmpPool::Read(id + kUxDoubleSizeIdOffset));
        ASSERT_TRUE(single && doubled) << "bitmap " << id;
        EXPECT_EQ(SizeOf(doubled.Get()).cx, SizeOf(single.Get()).cx * 2) << "bitmap " << id;
        EXPECT_EQ(SizeOf(doubled.Get()).cy, SizeOf(single.Get()).cy * 2) << "bitmap " << id;
    }
    for (unsigned id : ResourceIds(L"PNG")) {
        if (id >= kUxDoubleSizeIdOffset) continue;
        ++pictures;
        const auto single = UxPngPool::Instance().Read(id);
        const auto doubled = UxPngPool::Instance().Read(id + kUxDoubleSizeIdOffset);
        ASSERT_TRUE(single->HasPicture() && doubled->HasPicture()) << "png " << id;
        EXPECT_EQ(doubled->Width(), single->Width() * 2) << "png " << id;
        EXPECT_EQ(doubled->Height(), single->Height() * 2) << "png " << id;
    }
    EXPECT_GT(pictures, 0) << "the test program holds no pictures";
}

TEST(BuiltInPictures, PoolsGiveEachPictureAtTheScaleAsked) {
    const int dpis[] = {96, 120, 144, 192};
    struct Case {
        unsigned id;
        int subWidth;
    } bitmaps[] = {{101, 21}, {102, 0}, {105, 0}, {106, 0}};
    for (const Case& c : bitmaps) {
        const HBITMAP single = UxBmpPool::Get(c.id);
        ASSERT_NE(single, nullptr) << c.id;
        const SIZE size = SizeOf(single);
        for (int dpi : dpis) {
            SCOPED_TRACE("bitmap " + std::to_string(c.id) + " at " + std::to_string(dpi));
            const UxScaledBitmap scaled = UxBmpPool::GetForDpi(c.id, dpi, c.subWidth, kUxBlendNone);
            ASSERT_NE(scaled.bitmap, nullptr);
            const int cell = UxScaleValue(c.subWidth ? c.subWidth : size.cx, dpi);
            EXPECT_EQ(scaled.size.cx, c.subWidth ? UxScaledStripWidth(size.cx, c.subWidth, cell) : cell);
            EXPECT_EQ(scaled.size.cy, UxScaleValue(size.cy, dpi));
            EXPECT_EQ(scaled.subWidth, c.subWidth ? cell : 0);
            EXPECT_EQ(SizeOf(scaled.bitmap).cx, scaled.size.cx);
            // 96 DPI draws the 1x bitmap itself, pixel for pixel as before.
            if (dpi == 96) {
                EXPECT_EQ(scaled.bitmap, single);
            }
            EXPECT_EQ(UxBmpPool::GetForDpi(c.id, dpi, c.subWidth, kUxBlendNone).bitmap, scaled.bitmap);
        }
    }
    for (unsigned id : {301u, 305u, 307u}) {
        const UxPngImage* single = UxPngPool::Get(id);
        ASSERT_TRUE(single->HasPicture()) << id;
        EXPECT_EQ(UxPngPool::GetForDpi(id, 96, 0), single);
        for (int dpi : dpis) {
            const UxPngImage* scaled = UxPngPool::GetForDpi(id, dpi, 0);
            ASSERT_TRUE(scaled->HasPicture()) << id << " at " << dpi;
            EXPECT_EQ(scaled->Width(), UxScaleValue(single->Width(), dpi)) << id << " at " << dpi;
            EXPECT_EQ(scaled->Height(), UxScaleValue(single->Height(), dpi)) << id << " at " << dpi;
        }
    }
}

TEST(BuiltInPictures, SkinsMeasureAtTheCurrentDpi) {
    const auto closeButton = LoadSkin(R"(<png src="301" subwidth="43"/>)");
    const auto head = LoadSkin(R"(<imghorzex src="105" left="1"/>)");
    const auto cross = LoadSkin(R"(<imglst src="101" subwidth="21" mode="alpha"/>)");
    struct Case {
        int dpi;
        SIZE close, cross;
        int head;
    } cases[] = {
        {96, {43, 24}, {21, 21}, 32},
        {120, {54, 30}, {26, 26}, 40},
        {144, {65, 36}, {32, 32}, 48},
        {192, {86, 48}, {42, 42}, 64},
    };
    for (const Case& c : cases) {
        UxDpiScope scope(c.dpi);
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(closeButton->GetSkinSize().cx, c.close.cx);
        EXPECT_EQ(closeButton->GetSkinSize().cy, c.close.cy);
        EXPECT_EQ(cross->GetSkinSize().cx, c.cross.cx);
        EXPECT_EQ(cross->GetSkinSize().cy, c.cross.cy);
        EXPECT_EQ(head->GetSkinSize().cy, c.head);
    }
}

TEST(BuiltInPictures, AlphaStripAtAScaleDrawsOneScaledSubImage) {
    // closebtn2's second sub-image is a red square with a white cross; at 150 % it is 32 pixels.
    const auto cross = LoadSkin(R"(<imglst src="101" subwidth="21" mode="alpha"/>)");
    UxDpiScope scope(144);
    base::MemoryCanvas canvas = Canvas(40, 40, kWhite);
    cross->Draw(canvas.Dc(), RECT{0, 0, 40, 40}, 1);
    EXPECT_EQ(At(canvas, 1, 16), 0xE04343u);
    EXPECT_EQ(At(canvas, 30, 16), 0xE04343u);
    EXPECT_EQ(At(canvas, 33, 16), kWhite);  // nothing past the sub-image
    EXPECT_EQ(At(canvas, 16, 33), kWhite);
}

TEST(BuiltInPictures, SpeedUpButtonAtEachScaleForReview) {
    // The built-in skins side by side at 100, 125, 150 and 200 % (saved for looking at); the
    // speed-up button's green fills its scaled size at each.
    const auto button = LoadSkin(R"(<png src="303" subwidth="160"/>)");
    const auto badge = LoadSkin(R"(<png src="305" subwidth="48"/>)");
    const auto head = LoadSkin(R"(<imghorzex src="105" left="1"/>)");
    const auto panel = LoadSkin(R"(<imgframe src="102" left="1" top="1" crbg="FFFFFF"/>)");
    base::MemoryCanvas canvas = Canvas(1100, 240, 0xF0F0F0);
    int x = 0;
    for (int dpi : {96, 120, 144, 192}) {
        UxDpiScope scope(dpi);
        const int width = UxScaleValue(160, dpi), height = UxScaleValue(44, dpi);
        head->Draw(canvas.Dc(), RECT{x, 0, x + width + 10, 100}, 0);
        panel->Draw(canvas.Dc(), RECT{x, UxScaleValue(32, dpi), x + width + 10, 240}, 0);
        button->Draw(canvas.Dc(), RECT{x + 5, 120, x + 5 + width, 120 + height}, 1);
        badge->Draw(canvas.Dc(), RECT{x + 5, UxScaleValue(36, dpi), x + 100, 120}, 0);
        const std::uint32_t inside = At(canvas, x + 5 + width / 8, 120 + height - 4);
        EXPECT_GT((inside >> 8) & 0xFF, (inside >> 16) & 0xFF) << "green at " << dpi;
        EXPECT_EQ(At(canvas, x + 5 + width + 1, 120 + height / 2), kWhite) << "nothing past the button at " << dpi;
        x += width + 20;
    }
    EXPECT_FALSE(SaveCanvasForReview(canvas, L"skins_at_scales").empty());
}

// ---- pictures of a skin folder ----

class SkinFolderDpiTest : public testing::Test {
protected:
    void SetUp() override { UxResLoader::SetSkinFolder(folder_.Path()); }
    void TearDown() override { UxResLoader::SetSkinFolder(L""); }
    void Write(const std::wstring& name, const std::string& bytes) {
        ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(name), bytes));
    }
    TempFolder folder_;
};

TEST_F(SkinFolderDpiTest, StripTakesTheTwiceAsLargeBuildAboveOneHundredPercent) {
    // 1x: red and green sub-images of 2 x 2; 2x: blue and yellow ones of 4 x 4. A 2x picture
    // enlarged from the 1x one would be red and green.
    Write(L"63001.bmp", MakeBmp(4, 2, 24, TwoCells(2, 2, kRed, kGreen)));
    Write(L"63001@2x.bmp", MakeBmp(8, 4, 24, TwoCells(4, 4, kBlue, kYellow)));
    Write(L"63002.png", MakePng(4, 2, TwoCells(2, 2, kRed, kGreen)));
    Write(L"63002@2x.png", MakePng(8, 4, TwoCells(4, 4, kBlue, kYellow)));
    const auto bitmapStrip = LoadSkin(R"(<imglst src="63001" subwidth="2"/>)");
    const auto pngStrip = LoadSkin(R"(<png src="63002" subwidth="2"/>)");
    struct Case {
        int dpi;
        int cell;  // UxScaleValue(2, dpi)
        std::uint32_t first, second;
    } cases[] = {
        {96, 2, kRed, kGreen},
        {120, 3, kBlue, kYellow},
        {144, 3, kBlue, kYellow},
        {192, 4, kBlue, kYellow},
    };
    for (const Case& c : cases) {
        UxDpiScope scope(c.dpi);
        for (CUxSkinBase* skin : {bitmapStrip.get(), pngStrip.get()}) {
            SCOPED_TRACE(std::string(skin->GetClassName()) + " at " + std::to_string(c.dpi));
            EXPECT_EQ(skin->GetSkinSize().cx, c.cell);
            EXPECT_EQ(skin->GetSkinSize().cy, c.cell);
            for (int state : {0, 1}) {
                base::MemoryCanvas canvas = Canvas(8, 8, kWhite);
                skin->Draw(canvas.Dc(), RECT{0, 0, 8, 8}, state);
                const std::uint32_t color = state ? c.second : c.first;
                EXPECT_EQ(At(canvas, 0, 0), color) << "state " << state;
                EXPECT_EQ(At(canvas, c.cell - 1, c.cell - 1), color) << "state " << state;
                EXPECT_EQ(At(canvas, c.cell, 0), kWhite) << "state " << state;
                EXPECT_EQ(At(canvas, 0, c.cell), kWhite) << "state " << state;
            }
        }
    }
}

TEST_F(SkinFolderDpiTest, OnlyOneTimesPicturesAreEnlarged) {
    Write(L"63011.bmp", MakeBmp(4, 2, 24, TwoCells(2, 2, kRed, kGreen)));
    Write(L"63012.png", MakePng(4, 2, TwoCells(2, 2, kRed, kGreen)));
    // A 2x build that is not twice the size, or is damaged, is passed over for the 1x picture.
    Write(L"63013.bmp", MakeBmp(4, 2, 24, TwoCells(2, 2, kRed, kGreen)));
    Write(L"63013@2x.bmp", MakeBmp(6, 4, 24, TwoCells(3, 4, kBlue, kYellow)));
    std::string damaged = MakePng(8, 4, TwoCells(4, 4, kBlue, kYellow));
    damaged.resize(damaged.size() - 9);
    Write(L"63014.png", MakePng(4, 2, TwoCells(2, 2, kRed, kGreen)));
    Write(L"63014@2x.png", damaged);
    ux_test::DiagnosticLines lines;
    const char* skins[] = {R"(<imglst src="63011" subwidth="2"/>)", R"(<png src="63012" subwidth="2"/>)",
                           R"(<imglst src="63013" subwidth="2"/>)", R"(<png src="63014" subwidth="2"/>)"};
    for (const char* xml : skins) {
        const auto skin = LoadSkin(xml);
        for (int dpi : {144, 192}) {
            SCOPED_TRACE(std::string(xml) + " at " + std::to_string(dpi));
            UxDpiScope scope(dpi);
            const int cell = UxScaleValue(2, dpi);
            EXPECT_EQ(skin->GetSkinSize().cx, cell);
            base::MemoryCanvas canvas = Canvas(8, 8, kWhite);
            skin->Draw(canvas.Dc(), RECT{0, 0, 8, 8}, 1);
            EXPECT_EQ(At(canvas, 0, 0), kGreen);
            EXPECT_EQ(At(canvas, cell - 1, cell - 1), kGreen);
            EXPECT_EQ(At(canvas, cell, 0), kWhite);
        }
    }
    EXPECT_TRUE(lines.Has(L"63013@2x.bmp refused"));
    EXPECT_TRUE(lines.Has(L"63014@2x.png refused"));
}

TEST_F(SkinFolderDpiTest, FrameCornersComeFromThePictureDrawn) {
    // 1x: a navy 1-pixel border; 2x: a 2-pixel one whose corner squares are green. Where the 2x
    // picture is used, its corners show green; an enlarged 1x picture would have navy ones.
    Write(L"63021.bmp", MakeBmp(3, 3, 24, Frame(3, 1, kNavy, kNavy)));
    Write(L"63021@2x.bmp", MakeBmp(6, 6, 24, Frame(6, 2, kNavy, kGreen)));
    const auto frame = LoadSkin(R"(<imgframe src="63021" left="1" top="1"/>)");
    struct Case {
        int dpi;
        std::uint32_t corner;
        int band;  // the border's width: pixels that are wholly border
    } cases[] = {{96, kNavy, 1}, {120, kGreen, 0}, {144, kGreen, 1}, {192, kGreen, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        UxDpiScope scope(c.dpi);
        base::MemoryCanvas canvas = Canvas(40, 30, kRed);
        frame->Draw(canvas.Dc(), RECT{0, 0, 40, 30}, 0);
        for (const POINT corner : {POINT{0, 0}, POINT{39, 0}, POINT{0, 29}, POINT{39, 29}})
            EXPECT_EQ(At(canvas, corner.x, corner.y), c.corner) << corner.x << "," << corner.y;
        for (int i = 0; i < c.band; ++i) {
            EXPECT_EQ(At(canvas, 20, i), kNavy) << "top " << i;
            EXPECT_EQ(At(canvas, i, 15), kNavy) << "left " << i;
            EXPECT_EQ(At(canvas, 20, 29 - i), kNavy) << "bottom " << i;
            EXPECT_EQ(At(canvas, 39 - i, 15), kNavy) << "right " << i;
        }
        EXPECT_EQ(At(canvas, 20, 15), kRed);  // no centre colour: the inside is left as it was
    }
    // At 200 % the bands are the 2x picture's own pixels: two rows of border, then white.
    UxDpiScope scope(192);
    base::MemoryCanvas canvas = Canvas(40, 30, kRed);
    frame->Draw(canvas.Dc(), RECT{0, 0, 40, 30}, 0);
    EXPECT_EQ(At(canvas, 1, 1), kGreen);
    EXPECT_EQ(At(canvas, 2, 2), kRed);
    EXPECT_EQ(At(canvas, 37, 27), kWhite);  // the right and bottom bands hold a column of the inside
}

TEST_F(SkinFolderDpiTest, MaskedPicturesStaySharpWhenReduced) {
    // listitembg's kind: magenta everywhere but a grey bottom line. Reduced to 150 %, no pixel
    // may mix the magenta key into the line (a pink fringe) or show it.
    const Pixels line = Fill(3, 3, [](int, int y) { return 0xFF000000u | (y == 2 ? kLine : kMagenta); });
    const Pixels line2x = Fill(6, 6, [](int, int y) { return 0xFF000000u | (y >= 4 ? kLine : kMagenta); });
    Write(L"63031.bmp", MakeBmp(3, 3, 24, line));
    Write(L"63031@2x.bmp", MakeBmp(6, 6, 24, line2x));
    const auto separator = LoadSkin(R"(<imgframe src="63031" mode="mask" left="1" top="1"/>)");
    for (int dpi : {120, 144, 192}) {
        SCOPED_TRACE(dpi);
        UxDpiScope scope(dpi);
        base::MemoryCanvas canvas = Canvas(30, 20, kWhite);
        separator->Draw(canvas.Dc(), RECT{0, 0, 30, 20}, 0);
        int lineRows = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 30; ++x) {
                const std::uint32_t pixel = At(canvas, x, y);
                ASSERT_TRUE(pixel == kWhite || Near(pixel, kLine)) << x << "," << y << ": " << std::hex << pixel;
            }
            if (Near(At(canvas, 15, y), kLine)) ++lineRows;
        }
        EXPECT_TRUE(Near(At(canvas, 15, 19), kLine));
        EXPECT_EQ(lineRows, UxScaleValue(1, dpi));
    }
}

}  // namespace
