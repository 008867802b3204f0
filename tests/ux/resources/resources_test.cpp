// The real skin resources compiled into the program: the tables load, every skin, style class,
// string and menu the program uses is there in the shape its users expect, and the pictures draw
// as their skins promise (mask and alpha edges leave the background alone).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/gdi_guards.h"
#include "base/handle.h"
#include "base/strings.h"
#include "common/bitmap_file.h"
#include "tinyxml.h"
#include "uxframework/resources/bmp_pool.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/png_pool.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/row_colors.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"

namespace {

// Every test in this file runs against the skin, style and string tables of the program's own
// module, loaded afresh from resources 100, 101 and 102. The tables are process-wide and nothing
// is put back afterwards, so a test that loads something else into them should restore it itself,
// as the row background test does.
class RealResources : public ::testing::Test {
protected:
    // A failed load here is a fatal failure, and gtest then skips the test body, so the tests may
    // take loaded tables for granted.
    void SetUp() override {
        // Other tests load fixtures into the same process-wide tables: start from the module's own.
        UxResLoader::SetSkinFolder(L"");
        UxResLoader::SetModule(nullptr);
        UxFontPool::SetDefaultFont(L"Tahoma", -12);
        // Loading strings adds to what is there and replaces only repeated ids, so without this an
        // id left by another test could hide one that is absent from resource 102.
        UxString::Clear();
        ASSERT_TRUE(UxSkinPool::Load(100));
        ASSERT_TRUE(UxStylePool::Load(101));
        // The loads come last because the skin folder, the module and the default font must
        // already be reset when the tables are read.
        ASSERT_TRUE(UxString::Load(102));
    }

    static std::wstring Text(int id) {
        const wchar_t* text = UxString::Get(id);
        return text ? std::wstring(text) : std::wstring(L"<missing>");
    }
};

// The XML of resource `id`, parsed; the root element's name, or "" when it does not parse.
std::string RootOf(unsigned id, TiXmlDocument& document) {
    // The bytes may go when this returns: TinyXML copies names and values into its own nodes. The
    // document belongs to the caller, who can walk the elements afterwards, as the style class
    // test does.
    std::vector<char> data;
    // A failed load and a failed parse give the same "", which equals none of the root names the
    // callers compare with.
    if (!UxResLoader::LoadData(id, L"xml", data)) return "";
    document.Parse(data.data(), nullptr, TIXML_ENCODING_UTF8);
    // Both checks are needed, since a document holding only a comment parses without error and
    // still has no root element.
    if (document.Error() || !document.RootElement()) return "";
    return document.RootElement()->Value();
}

TEST_F(RealResources, TablesHaveTheRootElementsTheLoadersRead) {
    for (const auto& [id, root] : {std::pair{100u, "skins"}, std::pair{101u, "style"}, std::pair{102u, "string"}}) {
        // A new document for each resource keeps the error state or nodes of one from reaching the
        // next.
        TiXmlDocument document;
        EXPECT_EQ(RootOf(id, document), root) << "resource " << id;
    }
}

// --------------------------------------------------------------------------------------- skins

struct SkinCase {
    // The key for UxSkinPool::Get.
    const char* name;
    // Must equal the skin's GetClassName(), and also selects which of the checks below apply to
    // the row.
    const char* kind;
    // Multiplied by frames this gives the whole picture's width: closebtn has 43 * 3 = 129 pixels.
    int frameWidth;   // for strips: one frame; for stretched kinds: 0
    int frameHeight;  // the picture's height (the natural height of stretched kinds)
    int frames;       // sub-images in the strip (1 for single pictures)
    // Looked up in UxPngPool for the png rows to compare the picture itself with the skin made
    // from it.
    unsigned source;  // PNG or bitmap id
};

// Every skin a layout, a row template or the code names, with the frames its users index.
const SkinCase kSkins[] = {
    {"closebtn", "png", 43, 24, 3, 301},
    {"minbtn", "png", 43, 24, 3, 302},
    {"btn_onekey_speedup", "png", 160, 44, 4, 303},
    {"listcheck", "png", 16, 16, 4, 304},
    {"examstatus48", "png", 48, 48, 3, 305},
    {"status40", "png", 40, 40, 3, 306},
    {"scanani", "png", 48, 48, 12, 307},
    {"loading", "png", 16, 16, 12, 308},
    {"listsort", "png", 12, 12, 2, 309},
    {"netsetting", "png", 16, 16, 4, 310},
    {"closebtn2", "imglst", 21, 21, 3, 101},
    {"progressbg", "imghorzex", 0, 16, 1, 106},
    {"progresspos", "imghorzex", 0, 14, 1, 107},
    {"dlghead", "imghorzex", 0, 32, 1, 105},
    {"panel", "imgframe", 0, 3, 1, 102},
    {"listitembg", "imgframe", 0, 3, 1, 103},
    {"listtitlebg", "imgframe", 0, 3, 1, 108},
    {"dlgside", "imgframe", 0, 3, 1, 104},
    {"dlgfoot", "imgframe", 0, 3, 1, 104},
    {"normalbtn", "button", 0, 0, 1, 0},
};

// What is checked depends on the kind. The drawn button has no picture, so for it only existence
// and class name count.
TEST_F(RealResources, EveryNamedSkinExistsWithItsKindAndFrames) {
    for (const SkinCase& c : kSkins) {
        SCOPED_TRACE(c.name);
        CUxSkinBase* skin = UxSkinPool::Get(c.name);
        // Fatal, because the lines below dereference the skin. The trace above adds the skin's
        // name to the message.
        ASSERT_NE(skin, nullptr);
        EXPECT_STREQ(skin->GetClassName(), c.kind);
        const SIZE size = skin->GetSkinSize();
        // Wrapping in string_view compares the characters; == on two const char pointers would
        // compare addresses.
        if (std::string_view(c.kind) == "png") {
            const UxPngImage* image = UxPngPool::Get(c.source);
            ASSERT_TRUE(image && image->HasPicture());
            // The picture holds the whole strip side by side while the skin reports a single
            // frame. For btn_onekey_speedup that is 640 pixels in the picture and 160 in
            // GetSkinSize().
            EXPECT_EQ(image->Width(), c.frameWidth * c.frames);
            EXPECT_EQ(image->Height(), c.frameHeight);
            EXPECT_EQ(size.cx, c.frameWidth);
            EXPECT_EQ(size.cy, c.frameHeight);
            EXPECT_FALSE(skin->IgnoreState()) << "a strip must change with its state";
        } else if (std::string_view(c.kind) == "imglst") {
            // The cast also proves that the object behind the name is of the expected class, not
            // just that it reports the right class name.
            auto* strip = dynamic_cast<CUxImageSkin*>(skin);
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(strip->Images().SubWidth(), c.frameWidth);
            // Strip width and frame width must agree, here 63 = 21 * 3; otherwise the later frames
            // would be cut from the wrong place.
            EXPECT_EQ(strip->Images().BitmapSize().cx, c.frameWidth * c.frames);
            EXPECT_EQ(size.cy, c.frameHeight);
        } else if (std::string_view(c.kind) == "imghorzex") {
            // A zero width says the skin has no natural width: it takes that of the rectangle it
            // is drawn into.
            EXPECT_EQ(size.cx, 0);
            EXPECT_EQ(size.cy, c.frameHeight);
        } else if (std::string_view(c.kind) == "imgframe") {
            auto* frame = dynamic_cast<CUxSkinImgFrame*>(skin);
            ASSERT_NE(frame, nullptr);
            // The row holds 0 as the width of stretched kinds, so the picture's real width of 3 is
            // written out here.
            EXPECT_EQ(frame->Images().BitmapSize().cx, 3);
            EXPECT_EQ(frame->Images().BitmapSize().cy, c.frameHeight);
        }
    }
}

TEST_F(RealResources, BitmapsHaveTheFormatTheirSkinModeNeeds) {
    // The alpha strip needs 32 bits per pixel; the mask pictures are keyed on magenta.
    auto* closeSmall = dynamic_cast<CUxImageSkin*>(UxSkinPool::Get("closebtn2"));
    // dynamic_cast gives null both for a name that is not in the pool and for a skin of another
    // class, so one check covers both.
    ASSERT_NE(closeSmall, nullptr);
    EXPECT_EQ(closeSmall->Images().GetMode(), UxImageList::kModeAlpha);
    BITMAP info{};
    // GetObjectW returns 0 when the handle is not a valid bitmap, and info would then stay all
    // zero.
    ASSERT_NE(::GetObjectW(closeSmall->Images().Bitmap(), sizeof(info), &info), 0);
    // Alpha needs a fourth byte in each pixel; a 24-bit picture would have nowhere to keep it.
    EXPECT_EQ(info.bmBitsPixel, 32);

    for (const char* name : {"progressbg", "progresspos"}) {
        auto* stretched = dynamic_cast<CUxSkinImgHorzExtend*>(UxSkinPool::Get(name));
        ASSERT_NE(stretched, nullptr) << name;
        EXPECT_EQ(stretched->Images().GetMode(), UxImageList::kModeMask) << name;
        // Pixels of exactly this colour are left out when drawing, so a picture saved with a
        // slightly different magenta would show a coloured fringe.
        EXPECT_EQ(stretched->Images().MaskColor(), RGB(255, 0, 255)) << name;
    }
    auto* separator = dynamic_cast<CUxSkinImgFrame*>(UxSkinPool::Get("listitembg"));
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->Images().GetMode(), UxImageList::kModeMask);

    // The bitmap ids in kSkins run from 101 to 108 without a gap, so a plain loop covers them.
    for (unsigned id = 101; id <= 108; ++id) EXPECT_NE(UxBmpPool::Get(id), nullptr) << "bitmap " << id;
}

// ------------------------------------------------------------------------------------ drawing

constexpr COLORREF kBackground = RGB(0xEC, 0xF9, 0xFF);

// A canvas filled with `fill`, read back as COLORREF values.
class Canvas {
public:
    // Canvas pixels and COLORREF hold red and blue in opposite order, so filling and reading both
    // convert. RGB(0xEC, 0xF9, 0xFF) is the COLORREF 0xFFF9EC but the pixel 0x00ECF9FF.
    Canvas(int width, int height, COLORREF fill) : canvas_(base::MemoryCanvas::CreateDib(width, height)) {
        const DWORD pixel = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
        for (int i = 0; i < width * height; ++i) canvas_.Bits()[i] = pixel;
    }
    HDC Dc() const { return canvas_.Dc(); }
    // The coordinates are not checked against the canvas size; callers must stay inside it.
    COLORREF At(int x, int y) const {
        ::GdiFlush();
        // GDI may hold drawing calls back in a batch, so the flush has to come before the pixel
        // memory is read directly. Row 0 is the top row.
        const DWORD pixel = canvas_.Bits()[y * canvas_.Width() + x];
        // The top byte is dropped, as drawing may leave an alpha value there that has no place in
        // a COLORREF.
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }

private:
    base::MemoryCanvas canvas_;
};

// Every skin in kSkins is drawn once per frame into a cell of its own, and each cell must then
// hold at least one pixel that differs from the sheet colour.
TEST_F(RealResources, EveryFrameOfEverySkinPaintsSomething) {
    // One row per skin, one cell per frame (state bits for the drawn button), on a neutral grey so
    // that white and clear parts both show; the sheet is saved beside the test for a look.
    constexpr COLORREF kSheet = RGB(0xD8, 0xE2, 0xEC);
    // A row of 52 leaves room for the tallest frames: 48 pixels drawn from offset 2 end at 50,
    // clear of the row below.
    constexpr int kCellWidth = 172, kRowHeight = 52, kColumns = 12;
    const int rows = static_cast<int>(std::size(kSkins));
    // Four wide cells and a margin make 172 * 4 + 8 = 696 pixels, which must also hold the twelve
    // 48-pixel frames of scanani.
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(kCellWidth * 4 + 8, kRowHeight * rows);
    ASSERT_TRUE(canvas);
    const DWORD fill = (GetRValue(kSheet) << 16) | (GetGValue(kSheet) << 8) | GetBValue(kSheet);
    for (int i = 0; i < canvas.Width() * canvas.Height(); ++i) canvas.Bits()[i] = fill;

    // Counts the pixels of a cell that no longer have the sheet colour. The cell must lie inside
    // the canvas. The top byte is masked off, so a pixel whose alpha byte alone changed does not
    // count as painted.
    auto paintedPixels = [&](const RECT& cell) {
        ::GdiFlush();
        int painted = 0;
        for (int y = cell.top; y < cell.bottom; ++y) {
            for (int x = cell.left; x < cell.right; ++x)
                painted += (canvas.Bits()[y * canvas.Width() + x] & 0xFFFFFF) != fill;
        }
        return painted;
    };
    for (int row = 0; row < rows; ++row) {
        const SkinCase& c = kSkins[row];
        CUxSkinBase* skin = UxSkinPool::Get(c.name);
        ASSERT_NE(skin, nullptr) << c.name;
        const std::string_view kind(c.kind);
        // Strips are drawn frame by frame at their own width; the other kinds have no frames and
        // are drawn into a width chosen here.
        const bool strip = kind == "png" || kind == "imglst";
        // The drawn button gets four cells for four state values, the stretched kinds a single
        // one.
        const int frames = strip ? c.frames : (kind == "button" ? 4 : 1);
        const int width = strip ? c.frameWidth : (kind == "button" ? 80 : 120);
        // Low pictures get a cell of at least 28 pixels, so the 12-pixel listsort is drawn into 28
        // while the 48-pixel scanani keeps its own height.
        const int height = strip || kind != "button" ? std::max(c.frameHeight, 28) : 28;
        const int perRow = std::min(frames, kColumns);
        for (int frame = 0; frame < frames; ++frame) {
            // Strips of more than four frames are packed at width + 4: the twelfth scanani frame
            // starts at 4 + 11 * 52 = 576 and ends at 624. Shorter ones use the wide grid: the
            // fourth btn_onekey_speedup frame starts at 4 + 3 * 172 = 520 and ends at 680. Both
            // stay within 696.
            const int x = 4 + (frame % perRow) * (frames > 4 ? width + 4 : kCellWidth);
            const int y = row * kRowHeight + 2;
            const RECT cell{x, y, x + width, y + height};
            // For strips the state is the frame index. The button takes state bits, so its four
            // cells use 0, 1, 0x03 and 0x10.
            const int state = kind == "button" ? (frame == 3 ? 0x10 : frame == 2 ? 0x03 : frame) : frame;
            skin->Draw(canvas.Dc(), cell, state);
            // The cells do not overlap, so what is counted can come only from the Draw just above.
            EXPECT_GT(paintedPixels(cell), 0) << c.name << " frame " << frame;
        }
    }
    // Saved after all the drawing so the sheet is complete; an empty result means no file was
    // written.
    EXPECT_FALSE(SaveCanvasForReview(canvas, L"skins_sheet").empty());
}

// Rows draw this skin over their own background, so apart from the last pixel row it must leave
// everything as it was.
TEST_F(RealResources, RowSeparatorPaintsOnlyTheBottomLine) {
    Canvas canvas(60, 20, kBackground);
    const RECT row{0, 0, 60, 20};
    UxSkinPool::Get("listitembg")->Draw(canvas.Dc(), row, 0);
    // The columns take in both ends and their neighbours, where the stretched 3-pixel picture
    // changes from edge to middle, and one point in between.
    for (int x : {0, 1, 30, 58, 59}) {
        EXPECT_EQ(canvas.At(x, 19), RGB(0xE5, 0xE5, 0xE5)) << x;
        for (int y : {0, 1, 10, 18}) EXPECT_EQ(canvas.At(x, y), kBackground) << x << "," << y;
    }
}

TEST_F(RealResources, ProgressTrackAndFillKeepTheirCornersClear) {
    Canvas canvas(100, 16, kBackground);
    UxSkinPool::Get("progressbg")->Draw(canvas.Dc(), RECT{0, 0, 100, 16}, 0);
    // Corner pixels are magenta in the picture and skipped, so the canvas colour has to remain
    // there.
    EXPECT_EQ(canvas.At(0, 0), kBackground);
    EXPECT_EQ(canvas.At(99, 15), kBackground);
    EXPECT_EQ(canvas.At(50, 6), RGB(0xE6, 0xEE, 0xF7));

    // The fill goes over the track on the same canvas, as in use. Its keyed-out corner at (2, 1)
    // must therefore show the track's colour and not the canvas background.
    UxSkinPool::Get("progresspos")->Draw(canvas.Dc(), RECT{2, 1, 40, 15}, 0);
    EXPECT_EQ(canvas.At(2, 1), RGB(0xE6, 0xEE, 0xF7)) << "the fill's corner is keyed out";
    // Only the relation of the channels is tested, so the shade of blue may change without
    // breaking this.
    const COLORREF fill = canvas.At(20, 6);
    EXPECT_GT(GetBValue(fill), GetRValue(fill)) << "the fill is blue";
    // The right edge of a RECT is exclusive: the fill covers x from 2 to 39, and 45 lies in the
    // untouched track.
    EXPECT_EQ(canvas.At(45, 6), RGB(0xE6, 0xEE, 0xF7)) << "nothing beyond the fill";
}

TEST_F(RealResources, TitleButtonsAreClearUntilHoveredAndAlphaCornersStayClear) {
    Canvas canvas(43, 24, kBackground);
    CUxSkinBase* close = UxSkinPool::Get("closebtn");
    // In state 0 only the cross is visible: a point near the corner keeps the background while the
    // centre of the 43 x 24 button is white.
    close->Draw(canvas.Dc(), RECT{0, 0, 43, 24}, 0);
    EXPECT_EQ(canvas.At(2, 2), kBackground);
    EXPECT_EQ(canvas.At(21, 12), RGB(255, 255, 255)) << "the cross";
    // The same point (2, 2) now has to be covered by the hover colour, so the canvas needs no
    // clearing between the two draws.
    close->Draw(canvas.Dc(), RECT{0, 0, 43, 24}, 1);
    EXPECT_EQ(canvas.At(2, 2), RGB(0xE0, 0x43, 0x43));

    Canvas small(21, 21, kBackground);
    // The small button has its hover state drawn at once: the corner must stay clear through alpha
    // even when the plate around the cross is filled.
    UxSkinPool::Get("closebtn2")->Draw(small.Dc(), RECT{0, 0, 21, 21}, 1);
    EXPECT_EQ(small.At(0, 0), kBackground) << "clear corner";
    EXPECT_EQ(small.At(3, 10), RGB(0xE0, 0x43, 0x43));
}

// The frame numbers are a contract with the list code, which passes them as the state; reordering
// the strip would show the wrong mark without any other error.
TEST_F(RealResources, CheckFramesAreTheOnesTheOneClickListIndexes) {
    // 0 ticked box (accent fill), 1 empty box (white inside), 2 green tick, 3 red cross.
    Canvas canvas(16, 16, kBackground);
    CUxSkinBase* check = UxSkinPool::Get("listcheck");
    check->Draw(canvas.Dc(), RECT{0, 0, 16, 16}, 0);
    EXPECT_EQ(canvas.At(3, 12), RGB(0x2F, 0x7B, 0xD7));
    // Drawn over the ticked box on purpose: the point that was accent blue must turn white, which
    // proves the empty box has an opaque white inside and not a clear one.
    check->Draw(canvas.Dc(), RECT{0, 0, 16, 16}, 1);
    EXPECT_EQ(canvas.At(3, 12), RGB(255, 255, 255));
    // On white an unpainted pixel has equal channels, and 255 > 255 + 60 is false, so the margin
    // of 60 fails unless the mark really covers the sampled point.
    Canvas tick(16, 16, RGB(255, 255, 255));
    check->Draw(tick.Dc(), RECT{0, 0, 16, 16}, 2);
    const COLORREF green = tick.At(6, 12);
    EXPECT_GT(GetGValue(green), GetRValue(green) + 60);
    // Painted over the green tick; the sample at (8, 8) is where the arms of the cross meet.
    check->Draw(tick.Dc(), RECT{0, 0, 16, 16}, 3);
    const COLORREF red = tick.At(8, 8);
    EXPECT_GT(GetRValue(red), GetGValue(red) + 60);
}

// ------------------------------------------------------------------------------ style classes

TEST_F(RealResources, EveryNamedClassExistsAndEverySkinAClassNamesResolves) {
    // The names are asked for with Has, so a class that is absent is reported as such and not read
    // as an empty style.
    for (const char* name : {"dlgtitle", "msgboxhead", "msgboxfoot", "msgboxbody", "client", "msgtext", "normalbtn",
                             "linktext", "linktextclicked", "linkimage", "perfmon_caption", "perfmon_desc",
                             "centertext", "filename", "richtext", "addspace", "wndoptlisttitlebg", "panel"}) {
        EXPECT_TRUE(UxStylePool::Has(name)) << name;
    }
    // The pool is asked by name only, so the classes are listed from the XML itself. That also
    // reaches classes that are not named in the list above.
    TiXmlDocument document;
    ASSERT_EQ(RootOf(101, document), "style");
    for (const TiXmlElement* c = document.RootElement()->FirstChildElement("class"); c;
         c = c->NextSiblingElement("class")) {
        const char* name = c->Attribute("name");
        ASSERT_NE(name, nullptr);
        for (const TiXmlAttribute* a = c->FirstAttribute(); a; a = a->Next()) {
            // Every attribute is one the style understands (no silently ignored typo).
            UxStyle probe;
            // The result is negative for an attribute the style does not accept. A fresh probe
            // each time keeps one attribute from affecting the next.
            EXPECT_GE(probe.SetAttribute(a->Name(), a->Value(), true), 0) << name << "." << a->Name();
        }
        // Read from the pool and not from the XML, so the skin name tested is the one that
        // controls will get. A class without a skin is fine and is passed over.
        const UxStyle& style = UxStylePool::Get(name);
        if (!style.skinName.empty()) {
            EXPECT_NE(UxSkinPool::Get(style.skinName), nullptr) << name;
        }
    }
}

TEST_F(RealResources, ClassesCarryTheSpacingAndCursorsTheirUsersRelyOn) {
    EXPECT_EQ(UxStylePool::Get("richtext").spacing, 5);
    EXPECT_EQ(UxStylePool::Get("richtext").lineSpacing, 20);
    EXPECT_EQ(UxStylePool::Get("addspace").spacing, 7);
    for (const char* link : {"linktext", "linkimage"}) {
        EXPECT_EQ(UxStylePool::Get(link).cursor, UxStyle::kHandCursor) << link;
    }
    // A link shows that it is hovered; the button text is centred in the button.
    const UxStyle& link = UxStylePool::Get("linktext");
    // Both colours must be set before they are compared; a hover colour that is simply unset would
    // also differ from the normal one.
    EXPECT_TRUE(UxStyle::IsSet(link.text));
    EXPECT_TRUE(UxStyle::IsSet(link.hoverText));
    EXPECT_NE(link.hoverText, link.text);
    // The mask lets other flags be present but wants all three of these. DrawText honours
    // DT_VCENTER only together with DT_SINGLELINE, so losing that one would move the text to the
    // top.
    EXPECT_EQ(UxStylePool::Get("normalbtn").textMode & (DT_CENTER | DT_VCENTER | DT_SINGLELINE),
              static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
}

// ----------------------------------------------------------------------------------- strings

// The printf conversions of a text in order, joined by commas ("d,s", "I64u"); "%%" is not one.
std::wstring Conversions(const std::wstring& text) {
    // Each conversion is taken as "%", an optional "I64" and one letter. Flags, widths and
    // precisions are not understood: "%02d" would give "0" and so fail the comparison, which is
    // the wish for these texts.
    std::wstring found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') continue;
        // Both signs are skipped together; otherwise the second one of "%%d" would be taken as the
        // start of "%d".
        if (i + 1 < text.size() && text[i + 1] == L'%') {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        // In "%I64u/s" this moves end from the "I" to the "u", so the piece added is "I64u" and
        // the scan goes on at "/s".
        if (text.compare(end, 3, L"I64") == 0) end += 3;
        // A lone "%" at the very end has no letter and adds nothing.
        if (end >= text.size()) break;
        if (!found.empty()) found += L',';
        found += text.substr(i + 1, end - i);
        i = end;
    }
    return found;
}

// The order matters as much as the kinds: printf takes its arguments by position, and a "%s" that
// meets an int would read it as a pointer.
TEST_F(RealResources, EveryStringIdHasThePlaceholdersItIsFormattedWith) {
    // Texts the code formats, with the arguments it passes ("d" an int, "s" a string).
    const std::pair<int, const wchar_t*> formatted[] = {
        {8, L"s"},    {12, L"s"},        {32, L"s"},      {34, L"s"},    {54, L"s,s,d"}, {55, L"s,s,d"},
        {57, L"s,s"}, {60, L"d,d"},      {61, L"d,d"},    {64, L"s"},    {65, L"s"},     {66, L"d,s"},
        {76, L"d"},   {317, L"d,d,d,s"}, {326, L"d,d,s"}, {508, L"s"},   {511, L"d"},    {512, L"d"},
        {513, L"d"},  {514, L"d"},       {515, L"I64u"},  {519, L"d,s"}, {520, L"d,s"},  {521, L"d,s"},
        {522, L"s"},  {523, L"s"},       {524, L"s"},     {525, L"d"},   {546, L"I64u"},
    };
    for (const auto& [id, conversions] : formatted) {
        ASSERT_NE(UxString::Get(id), nullptr) << "string " << id;
        EXPECT_EQ(Conversions(Text(id)), conversions) << "string " << id;
    }
    // Texts shown as they are: no stray conversion that a caller would not fill.
    const int plain[] = {7,   15,  26,  27,  28,  29,  30,  50,  51,  52,  56,  58,  59,  86,  62,  63,  67,
                         68,  69,  70,  71,  72,  73,  74,  75,  77,  78,  79,  80,  81,  82,  83,
                         84,  85,  318, 319, 320, 321, 322, 323, 324, 325, 501, 516, 517, 518, 530,
                         531, 532, 533, 534, 535, 536, 537, 538, 539, 540, 541, 542, 543, 544};
    for (int id : plain) {
        // Needed before the comparison, because the text Text() returns for a missing id has no
        // conversions either and would pass.
        ASSERT_NE(UxString::Get(id), nullptr) << "string " << id;
        EXPECT_EQ(Conversions(Text(id)), L"") << "string " << id;
    }
}

TEST_F(RealResources, QuotedTextsAreKeptAsWritten) {
    EXPECT_EQ(Text(7), L"Quillon Memory Optimizer");
    // Line breaks stay a backslash and an "n"; the message box splits there.
    EXPECT_EQ(Text(8),
              L"The process %s cannot be ended: \\nit is a core process of the system, "
              L"\\nand ending it would crash the system.");
    EXPECT_EQ(Text(28), L"Safe");
    // The position counts from 0, so 54 characters come before the backslash. A text without a
    // break gives npos and fails.
    EXPECT_EQ(Text(32).find(L"\\n"), 54u);
    // Strings 56 and 67 differ only in their capitals, so they must not be merged into one.
    EXPECT_EQ(Text(56), L"30 minutes unused");
    EXPECT_EQ(Text(67), L"30 Minutes Unused");
    EXPECT_EQ(Text(80), L"Processing: ") << "the trailing space survives";
    EXPECT_EQ(Text(515), L"Disk I/O: %I64u/s");
    // The class value stands without quotes, which TinyXML accepts; the next test fills this text
    // in and parses it.
    EXPECT_EQ(Text(317), L"<button id=%d pos=\"%d,0,%d,-0\" class=normalbtn>%s</button>");
}

// A text with an unclosed tag would fail only when it is shown, so each one is parsed here in
// advance.
TEST_F(RealResources, MarkupStringsParseOnceFilledIn) {
    // Rich texts are wrapped as the host does; only the rich-text tags appear in them.
    const std::set<std::string> tags{"b", "i", "u", "c", "a", "br"};
    for (int id : {60, 61, 64, 65, 66, 518, 519, 520, 521, 522, 525}) {
        // The wrapper supplies the single root element that plain text mixed with tags lacks. The
        // text is parsed unformatted, as a "%d" or "%s" is ordinary text to the parser.
        const std::string xml = "<richtext>" + base::WideToUtf8(Text(id)) + "</richtext>";
        TiXmlDocument document;
        document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
        ASSERT_FALSE(document.Error()) << "string " << id << ": " << document.ErrorDesc();
        // A stack of elements replaces recursion and reaches tags at any depth; the order of the
        // visits does not matter.
        std::vector<const TiXmlElement*> pending{document.RootElement()};
        while (!pending.empty()) {
            const TiXmlElement* element = pending.back();
            pending.pop_back();
            for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
                // Tag names are compared with case, so "<B>" would be reported.
                EXPECT_EQ(tags.count(child->Value()), 1u) << "string " << id << ": <" << child->Value() << ">";
                pending.push_back(child);
            }
        }
    }
    // The message box's button row, built from 317 inside 326.
    const std::wstring button = base::FormatW(Text(317).c_str(), 1, 0, 80, L"OK");
    // The finished button goes in as an argument, not as part of the format, so a "%" in a caption
    // would not be read as a conversion.
    const std::wstring row = base::FormatW(Text(326).c_str(), 40, 40, button.c_str());
    TiXmlDocument document;
    document.Parse(base::WideToUtf8(row).c_str(), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    const TiXmlElement* dlg = document.RootElement();
    EXPECT_STREQ(dlg->Value(), "dlg");
    // Both figures are 40, one after each "|"; the minus before the first belongs to the text
    // itself.
    EXPECT_STREQ(dlg->Attribute("pos"), "|-40,0,|40,-0");
    const TiXmlElement* ok = dlg->FirstChildElement("button");
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->Attribute("class"), "normalbtn");
    EXPECT_STREQ(ok->Attribute("pos"), "0,0,80,-0");
    EXPECT_STREQ(ok->GetText(), "OK");
}

// ----------------------------------------------------------------------------------- layouts

std::string_view AttrTextOf(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// The ids of the "%strN%" markers in a text.
std::vector<int> MarkerIds(std::string_view text) {
    // Collects a number only if digits run straight up to a closing "%": "%str12%" gives 12 and
    // "%strx%" gives nothing. "%str%" gives 0, an id the callers then fail to find in the table.
    std::vector<int> ids;
    // The next search starts just behind the "%str" prefix, so markers that follow each other
    // directly, as in "%str7%%str8%", are both found.
    for (std::size_t at = text.find("%str"); at != std::string_view::npos; at = text.find("%str", at + 4)) {
        int id = 0;
        std::size_t end = at + 4;
        for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end) id = id * 10 + (text[end] - '0');
        if (end < text.size() && text[end] == '%') ids.push_back(id);
    }
    return ids;
}

// Walks each layout present and looks up every string marker, class and skin it names, so a
// misspelt name fails here and not as a blank spot in a window.
TEST_F(RealResources, LayoutsReferOnlyToStringsClassesAndSkinsThatExist) {
    const std::set<std::string> classAttributes{"class", "linkclass"};
    const std::set<std::string> skinAttributes{"skin",      "bgskin",   "posskin",     "tabskin",
                                               "frameskin", "iconskin", "splitterskin"};
    int layouts = 0;
    for (unsigned id : {103u, 104u, 105u, 106u, 200u, 201u, 202u, 203u, 204u}) {
        std::vector<char> data;
        // An id without a resource is passed over and not counted; whether any was there at all is
        // decided at the end.
        if (!UxResLoader::LoadData(id, L"xml", data)) continue;
        ++layouts;
        SCOPED_TRACE("layout " + std::to_string(id));
        TiXmlDocument document;
        document.Parse(data.data(), nullptr, TIXML_ENCODING_UTF8);
        ASSERT_FALSE(document.Error()) << document.ErrorDesc();
        std::vector<const TiXmlElement*> pending{document.RootElement()};
        while (!pending.empty()) {
            const TiXmlElement* element = pending.back();
            pending.pop_back();
            // GetText returns null for an element that does not begin with text, and AttrTextOf
            // turns that into an empty view with no markers.
            for (int marker : MarkerIds(AttrTextOf(element->GetText()))) {
                EXPECT_NE(UxString::Get(marker), nullptr) << "<" << element->Value() << "> %str" << marker << "%";
            }
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
                const std::string name = a->Name();
                if (classAttributes.count(name)) {
                    EXPECT_TRUE(UxStylePool::Has(a->Value())) << name << "=" << a->Value();
                }
                if (skinAttributes.count(name)) {
                    EXPECT_NE(UxSkinPool::Get(a->Value()), nullptr) << name << "=" << a->Value();
                }
                // Markers are replaced in element text and the layer's title only; one in another
                // attribute would show as written.
                if (std::string_view(element->Value()) == "layer" && name == "title") {
                    for (int marker : MarkerIds(a->Value())) {
                        EXPECT_NE(UxString::Get(marker), nullptr) << "title %str" << marker << "%";
                    }
                    // The title has had its own check, so it must not reach the rule below that
                    // forbids markers.
                    continue;
                }
                EXPECT_TRUE(MarkerIds(a->Value()).empty()) << name << "=" << a->Value();
            }
            for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
                pending.push_back(child);
            }
        }
    }
    // With nothing checked the test reports itself as skipped, since a pass would claim more than
    // was done.
    if (layouts == 0) GTEST_SKIP() << "no layout resources are built in yet";
}

// ------------------------------------------------------------------------------------- menus

TEST_F(RealResources, ContextMenusCarryTheirCommandsInOrder) {
    struct Case {
        int menu;
        std::vector<UINT> commands;
    };
    // The ids are written out as numbers, so renumbering a command in the resource shows up here.
    for (const Case& c : {Case{102, {32775, 32783, 32784}}, Case{201, {32781, 32780, 32782}}}) {
        base::UniqueMenu menu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.menu)));
        ASSERT_TRUE(menu) << "menu " << c.menu;
        // The loaded menu is only a container: the popup is its first submenu. The popup belongs
        // to it and is destroyed with it, so it gets no guard of its own.
        HMENU popup = ::GetSubMenu(menu.Get(), 0);
        ASSERT_NE(popup, nullptr);
        // The count includes separators, so an added separator fails here as well as an added
        // command.
        ASSERT_EQ(::GetMenuItemCount(popup), static_cast<int>(c.commands.size()));
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            // GetMenuItemID gives 0 for a separator and -1 for a nested submenu, neither of which
            // matches a command.
            EXPECT_EQ(::GetMenuItemID(popup, static_cast<int>(i)), c.commands[i]) << "menu " << c.menu;
        }
    }
}

// The lists' own texts: the running programs shown and hidden, the empty window list.
TEST_F(RealResources, ListCountTextsTakeTheirFigures) {
    // Checked first for the same reason as in the placeholder test: a missing text would look like
    // one without conversions.
    ASSERT_NE(UxString::Get(650), nullptr);
    EXPECT_EQ(Conversions(Text(650)), L"d,d");
    ASSERT_NE(UxString::Get(651), nullptr);
    EXPECT_EQ(Conversions(Text(651)), L"");
}

// CIE lightness (0 black .. 100 white) of a colour on an sRGB screen.
double Lightness(COLORREF color) {
    // Undoes the sRGB curve, since channel values are not proportional to light; the part near
    // black is a straight line.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives y = 1 and a lightness of 116 - 16 = 100.
    const double y = 0.2126 * linear(GetRValue(color)) + 0.7152 * linear(GetGValue(color)) +
                     0.0722 * linear(GetBValue(color));
    // The two branches meet at about 8. The hover colour EAF3FC has y of about 0.886, which gives
    // a lightness of about 95.4.
    return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y;
}

// Hover and selection backgrounds a user can tell from white on a typical screen (a few percent of
// lightness, not the 1-2 they were), still quiet enough for the grey and dark texts on them, and
// the selection a clear step from the hover; the built-in colours stand in for a table without
// the classes.
TEST_F(RealResources, RowBackgroundsAreVisibleYetQuiet) {
    // The first argument is selected, the second hovered.
    const COLORREF plain = UxRowBackground(false, false);
    const COLORREF hover = UxRowBackground(false, true);
    const COLORREF selected = UxRowBackground(true, false);
    EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), plain);
    EXPECT_EQ(selected, UxRowBackground(true, true)) << "selection wins over hover";
    for (const COLORREF color : {hover, selected}) {
        // A failure prints the COLORREF in hex, which has blue first: EAF3FC appears as fcf3ea.
        EXPECT_LE(Lightness(color), 97.0) << std::hex << color;
        EXPECT_GE(Lightness(color), 86.0) << std::hex << color;
        EXPECT_GE(GetBValue(color), GetRValue(color)) << "in the blue family";
    }
    // With the hover at about 95.4 the selection may be no lighter than about 92.9, and the loop
    // above stops it at 86.
    EXPECT_GE(Lightness(hover) - Lightness(selected), 2.5);
    // The text form is in the order red, green, blue, the way the style table writes colours,
    // unlike the COLORREF.
    EXPECT_EQ("EAF3FC", UxRowBackgroundText(false, true));

    // Loading replaces the whole style table, so with only an unrelated class left the row colours
    // have to come from the built-in constants.
    ASSERT_TRUE(UxStylePool::LoadFromXml("<style><class name=\"other\" crbg=\"123456\"/></style>"));
    EXPECT_EQ(kUxRowHoverColor, UxRowBackground(false, true));
    EXPECT_EQ(kUxRowSelectedColor, UxRowBackground(true, false));
    EXPECT_EQ(kUxRowPlainColor, UxRowBackground(false, false));
    // Brings the program's styles back into the shared pool; the hover colour returning to its
    // first value shows the lookup follows the table and keeps no old answer.
    ASSERT_TRUE(UxStylePool::Load(101));
    EXPECT_EQ(hover, UxRowBackground(false, true));
}

}  // namespace
