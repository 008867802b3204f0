// The checked BMP reader and the bitmap pool's skin-folder lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "common/temp_folder.h"
#include "ux/skin_test_images.h"
#include "ux/ux_test_support.h"
#include "uxframework/resources/bmp_pool.h"
#include "uxframework/resources/res_loader.h"

namespace {

using skin_test::MakeBmp;
using skin_test::Pixels;

// Overwrites a header field in place. The bytes go in the machine's order, little-endian on
// Windows as BMP files want, and memcpy allows offsets such as 10 or 22 that are not aligned to 4.
// The field must lie inside the data, as nothing checks it.
void Poke32(std::string& data, std::size_t offset, std::uint32_t value) { std::memcpy(&data[offset], &value, 4); }
void Poke16(std::string& data, std::size_t offset, std::uint16_t value) { std::memcpy(&data[offset], &value, 2); }

// Pass false for data that starts at the info header, the form in which bitmap resources are
// stored.
std::optional<BmpLayout> Parse(const std::string& data, bool withFileHeader = true) {
    return ParseBmp(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), withFileHeader);
}

// The pixel as 0xAARRGGBB, read through GetDIBits (top-down, 32 bits).
DWORD PixelOf(HBITMAP bitmap, int x, int y) {
    BITMAP info{};
    EXPECT_TRUE(::GetObjectW(bitmap, sizeof(info), &info));
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof(request.bmiHeader);
    request.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks for rows from the top down, so y = 0 is the top row however the
    // bitmap itself is stored.
    request.bmiHeader.biHeight = -info.bmHeight;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(info.bmWidth) * info.bmHeight);
    // GetDIBits needs a device context for the call; nothing is drawn on the screen.
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, info.bmHeight, pixels.data(), &request, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    const DWORD value = pixels[static_cast<std::size_t>(y) * info.bmWidth + x];
    // Only a 32-bit bitmap has a fourth byte of its own. For the others it is cut off so that
    // tests can compare plain RRGGBB values.
    return info.bmBitsPixel == 32 ? value : (value & 0xFFFFFF);
}

// Top row first, so pixel (x, y) is entry y * 2 + x. The four alpha values differ, which makes
// lost alpha and swapped rows or columns visible.
const Pixels kFour = {0xFF102030, 0x80405060, 0x00708090, 0x40A0B0C0};  // 2 x 2

// A top-down file keeps its negative height in the layout, hence -2. Three 24-bit pixels take 9
// bytes and are padded to 12, the multiple of 4 that BMP rows need.
TEST(BmpReader, ReadsWellFormedFiles) {
    struct Case {
        const char* what;
        std::string file;
        int width, height, bits;
    } cases[] = {
        {"24-bit bottom-up", MakeBmp(2, 2, 24, kFour), 2, 2, 24},
        {"32-bit top-down", MakeBmp(2, 2, 32, kFour, true), 2, -2, 32},
        {"24-bit, padded rows", MakeBmp(3, 1, 24, {1, 2, 3}), 3, 1, 24},
        {"8-bit palette", skin_test::MakeBmp8(2, 1, {0, 1}, {0xFF0000, 0x00FF00}), 2, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto layout = Parse(c.file);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->width, c.width);
        EXPECT_EQ(layout->height, c.height);
        EXPECT_EQ(layout->bitCount, c.bits);
    }
}

TEST(BmpReader, MakesDibSectionsThatKeepPixelsAndAlpha) {
    base::UniqueBitmap bottomUp(skin_test::BitmapFromBmp(MakeBmp(2, 2, 32, kFour)));
    base::UniqueBitmap topDown(skin_test::BitmapFromBmp(MakeBmp(2, 2, 32, kFour, true)));
    base::UniqueBitmap rgb(skin_test::BitmapFromBmp(MakeBmp(2, 2, 24, kFour)));
    ASSERT_TRUE(bottomUp && topDown && rgb);
    for (int i = 0; i < 4; ++i) {
        // i % 2 is the column and i / 2 the row. Both storage orders must give the same picture,
        // so neither may come out upside down.
        EXPECT_EQ(PixelOf(bottomUp.Get(), i % 2, i / 2), kFour[i]) << i;
        EXPECT_EQ(PixelOf(topDown.Get(), i % 2, i / 2), kFour[i]) << i;
        // The 24-bit file has no room for alpha, so only the colour can survive.
        EXPECT_EQ(PixelOf(rgb.Get(), i % 2, i / 2), kFour[i] & 0xFFFFFF) << i;
    }
    base::UniqueBitmap palette(skin_test::BitmapFromBmp(skin_test::MakeBmp8(2, 1, {1, 0}, {0x112233, 0x445566})));
    ASSERT_TRUE(palette);
    BITMAP info{};
    ::GetObjectW(palette.Get(), sizeof(info), &info);
    // The palette bitmap stays at 8 bits and is not expanded to full colour.
    EXPECT_EQ(info.bmBitsPixel, 8);
}

TEST(BmpReader, ReadsAResourceWithoutFileHeader) {
    const std::string file = MakeBmp(2, 2, 32, kFour);
    // Cuts off the 14 bytes of the file header, which leaves the info header first.
    const std::string resource = file.substr(14);
    const auto layout = Parse(resource, false);
    ASSERT_TRUE(layout.has_value());
    // Counted from the start of the data given: the pixels follow the 40-byte info header
    // directly, as 32-bit pictures here have no colour table.
    EXPECT_EQ(layout->bitsOffset, 40u);
    base::UniqueBitmap bitmap(
        CreateBitmapFromBmp(reinterpret_cast<const std::uint8_t*>(resource.data()), resource.size(), false));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(PixelOf(bitmap.Get(), 1, 1), kFour[3]);
}

TEST(BmpReader, RejectsShortAndLyingFiles) {
    // The whole file is 14 + 40 + 36 = 90 bytes. A height of 4 would need 48 bytes of pixels, and
    // so would a width of 5, whose 15-byte rows pad to 16.
    const std::string good = MakeBmp(4, 3, 24, Pixels(12, 0xFF00FF));  // stride 12, 36 bytes of pixels
    // The undamaged file must pass first; otherwise the rejections below would prove nothing about
    // the damage.
    ASSERT_TRUE(Parse(good).has_value());
    struct Case {
        const char* what;
        // Changes one thing in a copy of the good file. The offsets are those of the file: 10
        // pixel offset, 14 header size, 18 width, 22 height, 26 planes, 28 bit count, 30
        // compression, 46 number of colours.
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"empty", [](std::string& d) { d.clear(); }},
        {"file header only", [](std::string& d) { d.resize(14); }},
        {"cut in the info header", [](std::string& d) { d.resize(30); }},
        {"last row cut short", [](std::string& d) { d.resize(d.size() - 1); }},
        {"not BM", [](std::string& d) { d[0] = 'X'; }},
        {"pixel offset beyond the end", [](std::string& d) { Poke32(d, 10, 0x7FFFFFF0); }},
        {"pixel offset inside the headers", [](std::string& d) { Poke32(d, 10, 20); }},
        {"height larger than the data", [](std::string& d) { Poke32(d, 22, 4); }},
        {"width larger than the data", [](std::string& d) { Poke32(d, 18, 5); }},
        {"huge width", [](std::string& d) { Poke32(d, 18, 0x7FFFFFFF); }},
        {"huge negative height", [](std::string& d) { Poke32(d, 22, 0x80000000u); }},
        {"zero width", [](std::string& d) { Poke32(d, 18, 0); }},
        {"zero height", [](std::string& d) { Poke32(d, 22, 0); }},
        {"unknown header size", [](std::string& d) { Poke32(d, 14, 41); }},
        {"header size past the end", [](std::string& d) { Poke32(d, 14, 124); }},
        {"two planes", [](std::string& d) { Poke16(d, 26, 2); }},
        {"odd bit count", [](std::string& d) { Poke16(d, 28, 7); }},
        {"run-length compressed", [](std::string& d) { Poke32(d, 30, BI_RLE8); }},
        {"embedded PNG", [](std::string& d) { Poke32(d, 30, BI_PNG); }},
        {"bit fields without room for the masks",
         [](std::string& d) {
             Poke16(d, 28, 32);
             Poke32(d, 30, BI_BITFIELDS);
             // The headers end at 54 and three 4-byte masks would reach 66, so 58 bytes leave room
             // for just one.
             d.resize(58);
         }},
        {"bit fields on 24 bits", [](std::string& d) { Poke32(d, 30, BI_BITFIELDS); }},
        {"colour table larger than the file", [](std::string& d) { Poke32(d, 46, 200); }},
        {"colour count beyond 256", [](std::string& d) { Poke32(d, 46, 0x40000000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = good;
        c.damage(data);
        EXPECT_FALSE(Parse(data).has_value());
        // The function that makes bitmaps must refuse whatever the reader refuses, and return
        // null.
        EXPECT_EQ(CreateBitmapFromBmp(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), true), nullptr);
    }
    // A palette with more entries than the bit count allows.
    std::string palette = skin_test::MakeBmp8(2, 1, {0, 1}, {0, 0});
    Poke16(palette, 28, 1);  // now 1 bit per pixel with 2 colours: fine
    EXPECT_TRUE(Parse(palette).has_value());
    // One bit can tell 2 colours apart, so a count of 2 passes and 3 does not.
    Poke32(palette, 46, 3);  // 3 colours for 1 bit per pixel
    EXPECT_FALSE(Parse(palette).has_value());
}

class BmpPoolTest : public testing::Test {
protected:
    // Points the loader at an empty temporary folder, so the files a test writes are the only ones
    // that can override the module.
    void SetUp() override { UxResLoader::SetSkinFolder(folder_.Path()); }
    // Runs before folder_ is destroyed, so the process-wide setting never names a folder that is
    // gone.
    void TearDown() override { UxResLoader::SetSkinFolder(L""); }
    // The name is the id in decimal with ".bmp", the one the pool looks for in the skin folder.
    void Write(unsigned id, const std::string& bytes) {
        TempFolder::WriteBytes(folder_.File(std::to_wstring(id) + L".bmp"), bytes);
    }
    TempFolder folder_;
};

TEST_F(BmpPoolTest, ReadsTheSkinFolderAndKeepsTheBitmap) {
    // The pool keeps bitmaps for the whole process, so each test that fills it should use ids of
    // its own.
    Write(61001, MakeBmp(3, 2, 24, Pixels(6, 0x123456)));
    // This handle stays with the pool and must not be deleted here, unlike the results of Read
    // below, which the tests own through UniqueBitmap.
    const HBITMAP bitmap = UxBmpPool::Get(61001);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_TRUE(::GetObjectW(bitmap, sizeof(info), &info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(PixelOf(bitmap, 2, 1), 0x123456u);
    // Cached: replacing the file changes nothing.
    Write(61001, MakeBmp(5, 5, 24, Pixels(25, 0)));
    // The same handle shows that the file was not read a second time.
    EXPECT_EQ(UxBmpPool::Get(61001), bitmap);
}

TEST_F(BmpPoolTest, DamagedOrMissingFileGivesNothingAndIsAskedForAgain) {
    std::string truncated = MakeBmp(8, 8, 32, Pixels(64, 0xFF00FF00));
    // Half of 54 + 256 bytes leaves the headers whole and cuts the pixels, so the damage shows
    // only when sizes are compared.
    truncated.resize(truncated.size() / 2);
    Write(61002, truncated);
    EXPECT_EQ(UxBmpPool::Get(61002), nullptr);
    EXPECT_EQ(UxBmpPool::Get(61003), nullptr);
    // Not remembered as missing: a good file that appears later is found.
    Write(61002, MakeBmp(1, 1, 24, {0xABCDEF}));
    // The two failed calls above left no entry behind; only a success is cached.
    const HBITMAP bitmap = UxBmpPool::Get(61002);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), 0xABCDEFu);
}

TEST_F(BmpPoolTest, DamagedSkinFileGivesWayToTheModulesBitmap) {
    // Any bitmap of the module will do; 0 means there is none, and the test has nothing to fall
    // back on.
    const unsigned id = skin_test::FirstResourceId(UxResLoader::GetModule(), RT_BITMAP);
    if (!id) GTEST_SKIP() << "no bitmap resources in this program";
    // Read bypasses the cache, so each call here sees the folder as it is at that moment. No file
    // has been written yet, so this is the module's own bitmap.
    base::UniqueBitmap builtIn(UxBmpPool::Read(id));
    ASSERT_TRUE(builtIn);
    BITMAP expected{};
    ::GetObjectW(builtIn.Get(), sizeof(expected), &expected);

    std::string lying = MakeBmp(2, 2, 24, Pixels(4, 0));
    // The file holds 2 rows of 8 bytes, while 900 rows would take 7200.
    Poke32(lying, 22, 900);  // claims 900 rows
    Write(id, lying);
    base::UniqueBitmap fallback(UxBmpPool::Read(id));
    ASSERT_TRUE(fallback);
    BITMAP actual{};
    ::GetObjectW(fallback.Get(), sizeof(actual), &actual);
    // Each Read makes a new bitmap, so the sizes are compared and not the handles.
    EXPECT_EQ(actual.bmWidth, expected.bmWidth);
    EXPECT_EQ(actual.bmHeight, expected.bmHeight);

    // A good file in the folder wins over the module.
    Write(id, MakeBmp(1, 1, 24, {0x010203}));
    base::UniqueBitmap overridden(UxBmpPool::Read(id));
    ASSERT_TRUE(overridden);
    EXPECT_EQ(PixelOf(overridden.Get(), 0, 0), 0x010203u);
}

TEST(PictureSize, TheBoundOnSidesAndDecodedBytes) {
    const struct {
        // 64-bit sides let the table pass a width of 0x100000000, which does not fit in 32 bits.
        std::uint64_t width, height;
        bool allowed;
    } cases[] = {
        {1, 1, true},   {4096, 4096, true},    {4097, 1, false},           {1, 4097, false},   {0, 10, false},
        {10, 0, false}, {16384, 16384, false}, {0x100000000ull, 1, false}, {4096, 4095, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
    }
    // 4096 * 4096 * 4 bytes is 64 MiB: the largest square allowed fills the byte bound exactly, so
    // the two limits must be changed together.
    EXPECT_EQ(kMaxPictureSide * static_cast<std::uint64_t>(kMaxPictureSide) * 4, kMaxPictureBytes);
}

TEST(BmpReader, RefusesPicturesLargerThanTheBound) {
    // Files complete in every other way: only the size is wrong.
    EXPECT_TRUE(Parse(MakeBmp(4096, 1, 24, Pixels(4096, 0))).has_value());
    // One pixel past the limit on one side is enough to refuse, even though the picture is only a
    // thin line of about 12 KB.
    EXPECT_FALSE(Parse(MakeBmp(4097, 1, 24, Pixels(4097, 0))).has_value());
    EXPECT_FALSE(Parse(MakeBmp(1, 4097, 24, Pixels(4097, 0))).has_value());
    EXPECT_FALSE(Parse(MakeBmp(1, 4097, 24, Pixels(4097, 0), true)).has_value()) << "top-down too";
}

TEST_F(BmpPoolTest, AnOversizedSkinBitmapGivesWayToTheModulesBitmap) {
    const unsigned id = skin_test::FirstResourceId(UxResLoader::GetModule(), RT_BITMAP);
    if (!id) GTEST_SKIP() << "no bitmap resources in this program";
    base::UniqueBitmap builtIn(UxBmpPool::Read(id));
    ASSERT_TRUE(builtIn);
    BITMAP expected{};
    ::GetObjectW(builtIn.Get(), sizeof(expected), &expected);

    // Created before the read, so that it is listening when the refusal is reported.
    ux_test::DiagnosticLines diagnostics;
    // A well-formed file whose only fault is its width, 5000 against a limit of 4096.
    Write(id, MakeBmp(5000, 1, 24, Pixels(5000, 0x123456)));
    base::UniqueBitmap fallback(UxBmpPool::Read(id));
    ASSERT_TRUE(fallback);
    BITMAP actual{};
    ::GetObjectW(fallback.Get(), sizeof(actual), &actual);
    EXPECT_EQ(actual.bmWidth, expected.bmWidth);
    // The fallback must not be silent: the message names the file, so the maker of a skin can find
    // out why the picture was not used.
    EXPECT_TRUE(diagnostics.Has(std::to_wstring(id) + L".bmp refused"));
}

}  // namespace
