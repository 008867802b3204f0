/*
 * Checks which icon base::LoadFileIcon picks for a file and which names base::IsProgramFileName
 * takes for programs. The files are made on the spot in a TempFolder: an .ico assembled byte by
 * byte, a text file, and copies of the running test program under other names. Each image in the
 * .ico has its own colour, so the centre pixel of a loaded icon tells which image it came from.
 * Icons are judged by their reported source, the width of their mask bitmap and the colour they
 * leave when drawn on a white canvas.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_icon_loader.h"
#include "base/gdi_guards.h"
#include "base/module_path.h"
#include "common/temp_folder.h"

namespace {

// Low byte first, as the icon format stores numbers: 0x0128 becomes 28 01. Put32 builds on this,
// low half first.
void Put16(std::string& out, uint16_t v) { out.append({char(v & 0xFF), char(v >> 8)}); }
void Put32(std::string& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}

// An icon file holding one opaque square image per size, each of its own colour (0x00RRGGBB).
std::string IconFile(const std::vector<std::pair<int, uint32_t>>& images) {
    std::string header, data;
    Put16(header, 0);
    Put16(header, 1);
    Put16(header, uint16_t(images.size()));
    // Image data begins after the 6-byte header and one 16-byte directory entry per image, so with
    // three images the first lies at 6 + 48 = 54.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const auto& [size, colour] : images) {
        std::string image;
        Put32(image, 40);
        Put32(image, uint32_t(size));
        Put32(image, uint32_t(size * 2));  // colour rows, then the mask's
        Put16(image, 1);
        Put16(image, 32);
        // The header's last six fields stay zero; with the 16 bytes above they fill the 40
        // announced in its first field.
        for (int i = 0; i < 6; ++i) Put32(image, 0);
        for (int i = 0; i < size * size; ++i) Put32(image, 0xFF000000u | colour);
        // Mask rows hold one bit per pixel, padded to 4 bytes: sizes 16 and 32 take 4 bytes a row,
        // 48 takes ((48 + 31) / 32) * 4 = 8.
        const int maskStride = ((size + 31) / 32) * 4;
        image.append(std::size_t(maskStride * size), '\0');  // every pixel opaque
        // Width and height get one byte each, so 255 is the largest size stored as itself; 256
        // turns into 0, which the format reads as 256.
        header.push_back(char(size));
        header.push_back(char(size));
        header.push_back(0);
        header.push_back(0);
        Put16(header, 1);
        Put16(header, 32);
        Put32(header, uint32_t(image.size()));
        Put32(header, offset);
        // Images lie back to back in directory order, so the next offset is this one plus the
        // whole image, header and mask included.
        offset += uint32_t(image.size());
        data += image;
    }
    return header + data;
}

// The pixel at the centre of the icon drawn at `size` on white.
uint32_t CentrePixel(HICON icon, int size) {
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(size, size);
    // A transparent centre would leave this white showing, which is none of the colours put into
    // the test's icon file.
    for (int i = 0; i < size * size; ++i) canvas.Bits()[i] = 0xFFFFFF;
    ::DrawIconEx(canvas.Dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    ::GdiFlush();
    // The top byte is dropped because drawing may leave any alpha there. At size 16 the index is 8
    // * 16 + 8 = 136.
    return canvas.Bits()[(size / 2) * size + size / 2] & 0xFFFFFF;
}

// Measures the mask, which an icon has even without a colour bitmap. An icon that can't be queried
// gives 0, which equals no requested size.
int IconWidth(HICON icon) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    ::GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap);
    // GetIconInfo creates new bitmaps for its caller, so both have to be deleted here.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

}  // namespace

TEST(FileIconLoader, OwnIconsAreReadAtTheSizeAskedFor) {
    TempFolder folder;
    const std::wstring path = folder.File(L"sizes.ico");
    // If the 32-pixel image were scaled down for a request of 16, the width would still be right,
    // but the centre would show 0xFF0000 instead of 0x0000FF.
    ASSERT_TRUE(TempFolder::WriteBytes(path, IconFile({{16, 0x0000FF}, {32, 0xFF0000}, {48, 0x00FF00}})));

    struct Case {
        int size;
        uint32_t colour;
    };
    for (const Case& c : {Case{16, 0x0000FF}, Case{32, 0xFF0000}, Case{48, 0x00FF00}}) {
        SCOPED_TRACE(c.size);
        base::LoadedFileIcon loaded = base::LoadFileIcon(path, c.size);
        ASSERT_TRUE(loaded.icon);
        EXPECT_EQ(loaded.source, base::FileIconSource::OwnIcon);
        EXPECT_EQ(IconWidth(loaded.icon.Get()), c.size);
        EXPECT_EQ(CentrePixel(loaded.icon.Get(), c.size), c.colour);
    }
}

// Programs without icons of their own take the stock application icon, which needs none of the
// shell's image lists; other files without icons still ask the shell.
TEST(FileIconLoader, FilesWithoutIconsGetTheStockProgramIconOrTheShellsAndMissingOnesGetNone) {
    TempFolder folder;
    const std::wstring text = folder.File(L"notes.txt");
    ASSERT_TRUE(TempFolder::WriteBytes(text, "no icon in here"));
    // Not a module, whatever its name says.
    const std::wstring fakeProgram = folder.File(L"fake.exe");
    ASSERT_TRUE(TempFolder::WriteBytes(fakeProgram, "MZ but nothing more"));
    // This test program carries no icon resource of its own; the same module under other names.
    const std::wstring self = base::ModuleFileName();
    ASSERT_FALSE(self.empty());
    const std::wstring selfUpper = folder.File(L"SELF.EXE");
    const std::wstring selfLibrary = folder.File(L"self.dll");
    ASSERT_TRUE(::CopyFileW(self.c_str(), selfUpper.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(self.c_str(), selfLibrary.c_str(), FALSE));

    struct Case {
        std::wstring path;
        base::FileIconSource source;
    };
    // StockProgram needs both a program's file name and a real module. self.dll has the module
    // without the name, fake.exe the name without the module, and both go to the shell.
    const Case cases[] = {
        {text, base::FileIconSource::Shell},
        {self, base::FileIconSource::StockProgram},
        {selfUpper, base::FileIconSource::StockProgram},
        {selfLibrary, base::FileIconSource::Shell},
        {fakeProgram, base::FileIconSource::Shell},
        {folder.File(L"missing.exe"), base::FileIconSource::None},
        {folder.Path(), base::FileIconSource::None},
        {L"", base::FileIconSource::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.path.begin(), c.path.end()));
        base::LoadedFileIcon loaded = base::LoadFileIcon(c.path, 16);
        EXPECT_EQ(loaded.source, c.source);
        // An icon must be present exactly when a source is reported, so None never comes with a
        // handle.
        EXPECT_EQ(static_cast<bool>(loaded.icon), c.source != base::FileIconSource::None);
    }
}

TEST(FileIconLoader, TheStockProgramIconIsTheSystemsApplicationIconAtTheSizeAskedFor) {
    const std::wstring self = base::ModuleFileName();
    for (int size : {::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CXICON)}) {
        SCOPED_TRACE(size);
        base::LoadedFileIcon loaded = base::LoadFileIcon(self, size);
        ASSERT_TRUE(loaded.icon);
        ASSERT_EQ(loaded.source, base::FileIconSource::StockProgram);
        EXPECT_EQ(IconWidth(loaded.icon.Get()), size);
        // The system's own shared copy at that size (never destroyed).
        HICON stock = static_cast<HICON>(::LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, size, size, LR_SHARED));
        ASSERT_NE(stock, nullptr);
        // A shared icon must not be destroyed by whoever uses it, so the loaded one has to be a
        // separate handle that merely draws the same.
        EXPECT_NE(loaded.icon.Get(), stock);
        EXPECT_EQ(CentrePixel(loaded.icon.Get(), size), CentrePixel(stock, size));
    }
}

TEST(FileIconLoader, ProgramFileNames) {
    struct Case {
        const wchar_t* path;
        bool program;
    };
    // Only the ending of the last path component counts, in any letter case: "x.exe.txt" ends in
    // .txt, and in "C:\a.exe\b" the .exe belongs to a folder.
    for (const Case& c : {Case{L"C:\\a\\b.exe", true}, Case{L"C:\\a\\B.EXE", true}, Case{L"x.com", true},
                          Case{L"x.Scr", true}, Case{L"x.dll", false}, Case{L"x.exe.txt", false},
                          Case{L"C:\\a.exe\\b", false}, Case{L"exe", false}, Case{L"", false}}) {
        SCOPED_TRACE(testing::Message() << std::string(c.path, c.path + wcslen(c.path)));
        EXPECT_EQ(base::IsProgramFileName(c.path), c.program);
    }
}
