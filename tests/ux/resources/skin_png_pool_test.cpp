// PNG images: the container check, decoding through GDI+, drawing unscaled, and the pool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "common/temp_folder.h"
#include "ux/skin_test_images.h"
#include "ux/ux_test_support.h"
#include "uxframework/resources/png_pool.h"
#include "uxframework/resources/res_loader.h"

namespace {

using skin_test::At;
using skin_test::MakePng;
using skin_test::Pixels;

// Passes data() together with size(), so zero bytes inside the PNG count as content and do not end
// it, as they would for a C string.
bool WellFormed(const std::string& data) {
    return IsWellFormedPng(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

// Goes through the pool's instance, but the caller owns the result. The tests below rely on a
// non-null image even for refused bytes; failure shows as HasPicture() being false.
std::unique_ptr<UxPngImage> Decode(const std::string& data) {
    return UxPngPool::Instance().Decode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

// Compares the three low bytes, at shifts 0, 8 and 16, and ignores the top one. The default
// tolerance of 2 per channel leaves room for rounding in alpha blending, so 0xFF8080 still matches
// 0xFF7F7F.
bool Near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        // The channels become signed ints so that a - e can go below zero; as unsigned values the
        // difference would wrap to a huge number.
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

// The body of the first IDAT chunk, which follows the signature and IHDR.
std::string IdatBody(const std::string& png) {
    // The offsets are fixed: 8 signature bytes plus a 25-byte IHDR chunk (length 4, type 4, body
    // 13, CRC 4) put the IDAT length at 33, its type at 37 and its body at 41. A PNG with another
    // chunk before IDAT would give the wrong bytes.
    std::uint32_t length = 0;
    // PNG lengths are big-endian, so the first byte ends up highest. The cast to unsigned char
    // matters where char is signed: a byte of 0x80 or more would otherwise be sign-extended and
    // set all the higher bits.
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(png[33 + i]);
    return png.substr(41, length);
}

// 3 x 2: red, green, blue / white, half-transparent red, fully transparent.
const Pixels kSix = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x80FF0000, 0x00000000};

// Each case spoils one intact file in its own way, by cutting it or by splicing chunks, and must
// be refused both by the container check and by Decode. The intact file is asserted first, so that
// a refusal can be put down to the damage.
TEST(PngContainer, AcceptsOnlyCompleteFilesWithSaneSizes) {
    const std::string good = MakePng(3, 2, kSix);
    ASSERT_TRUE(WellFormed(good));
    const std::string signature = good.substr(0, 8);
    // Builds a replacement IHDR with a chosen size. Width and height go in as four bytes each,
    // highest first: 100000 becomes 00 01 86 A0. The explicit length 5 keeps the trailing zero
    // bytes, which a plain C string literal would lose.
    auto ihdr = [](std::uint32_t width, std::uint32_t height) {
        std::string body;
        for (std::uint32_t v : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<char>((v >> shift) & 0xFF));
        return skin_test::PngChunk("IHDR", body + std::string("\x08\x06\x00\x00\x00", 5));
    };
    // Leaves out the original IHDR, so that signature + ihdr(...) + rest holds exactly one.
    const std::string rest = good.substr(8 + 25);  // everything after IHDR
    // The cuts count from the end, where IEND takes 12 bytes: removing 12 drops that chunk whole,
    // 1 leaves it incomplete, and 20 also takes IDAT's 4 CRC bytes and the last 4 of its body. The
    // false chunk lengths are 0x00100000, over a million bytes, and 0x80000000, which would be
    // negative if read as a signed 32-bit number.
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"signature only", signature},
        {"cut inside IDAT", good.substr(0, good.size() - 20)},
        {"IEND missing", good.substr(0, good.size() - 12)},
        {"IEND cut short", good.substr(0, good.size() - 1)},
        {"not a PNG", "GIF89a" + good.substr(6)},
        {"IHDR not first", signature + skin_test::PngChunk("tEXt", "a") + good.substr(8)},
        {"no IDAT", signature + good.substr(8, 25) + skin_test::PngChunk("IEND", "")},
        {"zero width", signature + ihdr(0, 2) + rest},
        {"width far beyond the data", signature + ihdr(100000, 2) + rest},
        {"height far beyond the data", signature + ihdr(3, 0x7FFFFFFF) + rest},
        {"chunk length past the end", signature + good.substr(8, 25) + std::string("\x00\x10\x00\x00IDAT", 8) + rest},
        {"chunk length with the top bit",
         signature + good.substr(8, 25) + std::string("\x80\x00\x00\x00IDAT", 8) + rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(WellFormed(c.data));
        const auto image = Decode(c.data);
        // A refused file still yields an object, with no picture and a size of 0 x 0, so callers
        // can ask for its size without a null check.
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->HasPicture());
        EXPECT_EQ(image->Width(), 0);
        EXPECT_EQ(image->Height(), 0);
    }
}

// The picture is drawn at (4, 2), so source pixel (x, y) must land on (4 + x, 2 + y). The probes
// just outside that area show that nothing spills over or gets stretched.
TEST(PngImage, DecodesAndDrawsPixelsUnscaled) {
    const auto image = Decode(MakePng(3, 2, kSix));
    ASSERT_TRUE(image->HasPicture());
    EXPECT_EQ(image->Width(), 3);
    EXPECT_EQ(image->Height(), 2);

    base::MemoryCanvas canvas = skin_test::Canvas(10, 6, 0xFFFFFF);
    ASSERT_TRUE(image->Draw(canvas.Dc(), RECT{0, 0, 3, 2}, 4, 2));
    EXPECT_EQ(At(canvas, 3, 2), 0xFFFFFFu);  // left of the picture
    EXPECT_EQ(At(canvas, 4, 2), 0xFF0000u);
    EXPECT_EQ(At(canvas, 5, 2), 0x00FF00u);
    EXPECT_EQ(At(canvas, 6, 2), 0x0000FFu);
    EXPECT_EQ(At(canvas, 4, 3), 0xFFFFFFu);
    // Alpha 0x80 is 128 of 255, so white contributes 255 * 127 / 255 = 127 (0x7F) to green and
    // blue, while red stays at 255.
    EXPECT_TRUE(Near(At(canvas, 5, 3), 0xFF7F7F)) << std::hex << At(canvas, 5, 3);  // half red over white
    EXPECT_EQ(At(canvas, 6, 3), 0xFFFFFFu);                                         // transparent
    EXPECT_EQ(At(canvas, 7, 2), 0xFFFFFFu);                                         // right of the picture
    EXPECT_EQ(At(canvas, 4, 4), 0xFFFFFFu);                                         // below it

    // A source rectangle picks a part, still one pixel to one pixel.
    base::MemoryCanvas part = skin_test::Canvas(4, 4, 0x000000);
    // Right and bottom are exclusive: {1, 0, 3, 1} is two pixels wide and one high, the green and
    // blue of the first row. The pixels at (2, 0) and (0, 1) must therefore keep the black
    // background.
    ASSERT_TRUE(image->Draw(part.Dc(), RECT{1, 0, 3, 1}, 0, 0));
    EXPECT_EQ(At(part, 0, 0), 0x00FF00u);
    EXPECT_EQ(At(part, 1, 0), 0x0000FFu);
    EXPECT_EQ(At(part, 2, 0), 0x000000u);
    EXPECT_EQ(At(part, 0, 1), 0x000000u);
}

// The warm-up runs on a thread of its own, twice (as a second window's start-up would), and leaves
// the pool's GDI+ decoding as before.
TEST(PngImage, WarmingTheDecoderOnAnotherThreadLeavesDecodingWhole) {
    for (int round = 0; round < 2; ++round) {
        bool warmed = false;
        // The worker writes to a local by reference. Joining before the read both keeps that
        // variable alive long enough and makes the write visible to this thread.
        std::thread worker([&warmed] { warmed = UxWarmPictureDecoder(); });
        worker.join();
        EXPECT_TRUE(warmed) << "round " << round;
        const auto image = Decode(MakePng(3, 2, kSix));
        ASSERT_TRUE(image->HasPicture());
        base::MemoryCanvas canvas = skin_test::Canvas(4, 2, 0xFFFFFF);
        ASSERT_TRUE(image->Draw(canvas.Dc(), RECT{0, 0, 3, 2}, 0, 0));
        EXPECT_EQ(At(canvas, 0, 0), 0xFF0000u);
        EXPECT_EQ(At(canvas, 2, 0), 0x0000FFu);
    }
}

// Here the chunks are in order and the fault lies in the compressed pixels, which the container
// check does not look at. Such a file gets as far as the decoder and must still end as an image
// without a picture.
TEST(PngImage, DamagedPixelDataFailsCleanly) {
    const std::string good = MakePng(4, 4, Pixels(16, 0xFF336699));
    const std::string signature = good.substr(0, 8), ihdr = good.substr(8, 25);
    const std::string end = skin_test::PngChunk("IEND", "");
    // The second case keeps the 4 x 4 IHDR but takes its compressed data from a 4 x 1 picture, so
    // the stream is valid and merely ends three rows early.
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"IDAT that is not zlib", signature + ihdr + skin_test::PngChunk("IDAT", std::string(40, '\x5A')) + end},
        {"IDAT with one row of four",
         signature + ihdr + skin_test::PngChunk("IDAT", IdatBody(MakePng(4, 1, Pixels(4, 0)))) + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WellFormed(c.data));  // the container is fine; the decoder finds the fault
        const auto image = Decode(c.data);
        EXPECT_FALSE(image->HasPicture());
        base::MemoryCanvas canvas = skin_test::Canvas(4, 4, 0x010203);
        // A failed Draw reports false and leaves the background as it was; the odd colour 0x010203
        // would show up even a fill with black or white.
        EXPECT_FALSE(image->Draw(canvas.Dc(), RECT{0, 0, 4, 4}, 0, 0));
        EXPECT_EQ(At(canvas, 0, 0), 0x010203u);
    }
}

// Points the resource loader at a fresh folder for each test. TearDown runs before folder_ is
// destroyed, so the loader is redirected while the folder still exists. The fixture does not empty
// the pool itself, and Get keeps its answers, so a new test that calls Get should use ids of its
// own.
class PngPoolTest : public testing::Test {
protected:
    void SetUp() override { UxResLoader::SetSkinFolder(folder_.Path()); }
    void TearDown() override { UxResLoader::SetSkinFolder(L""); }
    TempFolder folder_;
};

TEST_F(PngPoolTest, ReadsTheSkinFolderAndKeepsEveryAnswer) {
    TempFolder::WriteBytes(folder_.File(L"62001.png"), MakePng(3, 2, kSix));
    const UxPngImage* image = UxPngPool::Get(62001);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->HasPicture());
    EXPECT_EQ(image->Width(), 3);
    // Comparing pointers shows that the second Get hands back the same object and not an equal
    // copy.
    EXPECT_EQ(UxPngPool::Get(62001), image);

    // A missing picture is an image without one, kept like any other.
    const UxPngImage* missing = UxPngPool::Get(62002);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->HasPicture());
    // The file appears only after the pool has answered for 62002. The earlier answer stands, so a
    // skin file has to be in place before the first Get for its id.
    TempFolder::WriteBytes(folder_.File(L"62002.png"), MakePng(3, 2, kSix));
    EXPECT_EQ(UxPngPool::Get(62002), missing);
    EXPECT_FALSE(missing->HasPicture());

    // So is a damaged one.
    std::string truncated = MakePng(20, 20, Pixels(400, 0xFF000000));
    truncated.resize(truncated.size() / 2);
    TempFolder::WriteBytes(folder_.File(L"62003.png"), truncated);
    EXPECT_FALSE(UxPngPool::Get(62003)->HasPicture());
}

// Uses Read instead of Get because the same id is looked up three times with different files in
// the folder, and each result must reflect the file of that moment. A kept answer would hide the
// change.
TEST_F(PngPoolTest, DamagedSkinFileGivesWayToTheModulesPicture) {
    const unsigned id = skin_test::FirstResourceId(UxResLoader::GetModule(), L"PNG");
    if (!id) GTEST_SKIP() << "no PNG resources in this program";
    const auto builtIn = UxPngPool::Instance().Read(id);
    ASSERT_TRUE(builtIn->HasPicture());

    std::string truncated = MakePng(3, 2, kSix);
    // Taking off 5 bytes leaves 7 of IEND's 12, so the container check refuses the file.
    truncated.resize(truncated.size() - 5);
    TempFolder::WriteBytes(folder_.File(std::to_wstring(id) + L".png"), truncated);
    const auto fallback = UxPngPool::Instance().Read(id);
    ASSERT_TRUE(fallback->HasPicture());
    EXPECT_EQ(fallback->Width(), builtIn->Width());
    EXPECT_EQ(fallback->Height(), builtIn->Height());

    TempFolder::WriteBytes(folder_.File(std::to_wstring(id) + L".png"), MakePng(3, 2, kSix));
    EXPECT_EQ(UxPngPool::Instance().Read(id)->Width(), 3);
}

// Pictures read on another thread serve the pool's first Get (and, above 100 %, its first
// GetForDpi) without being read again: the files are changed after the prefetch, and the pool
// still gives the prefetched pictures. A picture the pool has read itself is not replaced.
TEST_F(PngPoolTest, PicturesPrefetchedOnAnotherThreadServeTheFirstGet) {
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"62011.png"), MakePng(3, 2, kSix)));
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"62014.png"), MakePng(2, 1, Pixels(2, 0xFF00FF00))));
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"62014@2x.png"), MakePng(4, 2, Pixels(8, 0xFF0000FF))));
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"62015.png"), MakePng(3, 2, kSix)));
    // This Get comes before the prefetch, so the pool already holds its own 3 x 2 answer for
    // 62015. The file then becomes 5 x 1, and the worker prefetches that version, which must not
    // displace the first.
    const UxPngImage* readHere = UxPngPool::Get(62015);
    ASSERT_TRUE(readHere->HasPicture());
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"62015.png"), MakePng(5, 1, Pixels(5, 0xFF000000))));

    std::thread worker([] {
        // 96 DPI is 100 % and 192 is 200 %, for which 62014 also has an @2x file.
        UxPngPool::Instance().Prefetch({62011, 62013, 62015}, 96);  // 62013: no such file
        UxPngPool::Instance().Prefetch({62014}, 192);
    });
    // The prefetch has to be finished before the files are overwritten below; otherwise the worker
    // might read the new contents.
    worker.join();
    // What the files say now is not what the pool gives: it gives what the thread read.
    for (const wchar_t* name : {L"62011.png", L"62013.png", L"62014.png", L"62014@2x.png"}) {
        // No picture written earlier is 7 x 7, so a width of 7 further down would mean that the
        // pool had read the file again. For 62013 this creates a file that did not exist during
        // the prefetch.
        ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(name), MakePng(7, 7, Pixels(49, 0xFF000000))));
    }

    const UxPngImage* image = UxPngPool::Get(62011);
    ASSERT_TRUE(image->HasPicture());
    EXPECT_EQ(image->Width(), 3);
    EXPECT_EQ(UxPngPool::Get(62011), image) << "kept like a picture read here";
    base::MemoryCanvas canvas = skin_test::Canvas(4, 2, 0xFFFFFF);
    ASSERT_TRUE(image->Draw(canvas.Dc(), RECT{0, 0, 3, 2}, 0, 0));
    EXPECT_EQ(At(canvas, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(canvas, 2, 0), 0x0000FFu);
    EXPECT_EQ(At(canvas, 2, 1), 0xFFFFFFu) << "the transparent pixel";

    EXPECT_FALSE(UxPngPool::Get(62013)->HasPicture()) << "a missing picture is prefetched as missing";

    EXPECT_EQ(UxPngPool::Get(62014)->Width(), 2);
    const UxPngImage* doubled = UxPngPool::GetForDpi(62014, 192, 0);
    ASSERT_TRUE(doubled->HasPicture());
    EXPECT_EQ(doubled->Width(), 4);
    EXPECT_EQ(doubled->Height(), 2);

    // The pointer taken before the prefetch is still the pool's answer, and the picture behind it
    // is unchanged.
    EXPECT_EQ(UxPngPool::Get(62015), readHere);
    EXPECT_EQ(readHere->Width(), 3);
}

// The limit is 4096 pixels per side, inclusive, and is tested on width and height separately: 4096
// x 1 passes, while 4097 x 1 and 1 x 4097 fail although they hold few pixels.
TEST(PngContainer, RefusesPicturesLargerThanTheBound) {
    // A few KB that declare 16384 x 16384 pixels would decode to 1 GiB.
    EXPECT_TRUE(WellFormed(MakePng(4096, 1, Pixels(4096, 0xFF000000))));
    EXPECT_FALSE(WellFormed(MakePng(4097, 1, Pixels(4097, 0xFF000000))));
    EXPECT_FALSE(WellFormed(MakePng(1, 4097, Pixels(4097, 0xFF000000))));
    std::string huge = MakePng(1, 1, Pixels(1, 0xFF000000));
    std::string body;
    for (std::uint32_t v : {16384u, 16384u})
        for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<char>((v >> shift) & 0xFF));
    // Swaps the IHDR of a real 1 x 1 picture: bytes 0 to 7 are the signature, 8 to 32 the old
    // IHDR, and everything from 33 on is kept.
    huge = huge.substr(0, 8) + skin_test::PngChunk("IHDR", body + std::string("\x08\x06\x00\x00\x00", 5)) +
           huge.substr(33);
    EXPECT_FALSE(WellFormed(huge));
    std::uint32_t width = 0, height = 0;
    // ReadPngSize still reports the declared size of a file that the container check refuses, so a
    // successful read says nothing about whether the picture will be decoded.
    ASSERT_TRUE(ReadPngSize(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size(), width, height));
    EXPECT_EQ(width, 16384u);
    EXPECT_FALSE(Decode(huge)->HasPicture());
}

TEST_F(PngPoolTest, AnOversizedSkinPictureGivesWayToTheModulesPicture) {
    const unsigned id = skin_test::FirstResourceId(UxResLoader::GetModule(), L"PNG");
    if (!id) GTEST_SKIP() << "no PNG resources in this program";
    const auto builtIn = UxPngPool::Instance().Read(id);
    ASSERT_TRUE(builtIn->HasPicture());

    // Has to exist before the Read that refuses the file, so that the line it reports is
    // collected.
    ux_test::DiagnosticLines diagnostics;
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(std::to_wstring(id) + L".png"),
                                       MakePng(4097, 1, Pixels(4097, 0xFF102030))));
    const auto fallback = UxPngPool::Instance().Read(id);
    ASSERT_TRUE(fallback->HasPicture());
    EXPECT_EQ(fallback->Width(), builtIn->Width());
    EXPECT_TRUE(diagnostics.Has(std::to_wstring(id) + L".png refused"));

    // At the bound it is still the skin's picture.
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(std::to_wstring(id) + L".png"),
                                       MakePng(4096, 1, Pixels(4096, 0xFF102030))));
    EXPECT_EQ(UxPngPool::Instance().Read(id)->Width(), 4096);
}

}  // namespace
