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
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const auto& [size, colour] : images) {
        std::string image;
        Put32(image, 40);
        Put32(image, uint32_t(size));
        Put32(image, uint32_t(size * 2));  // colour rows, then the mask's
        Put16(image, 1);
        Put16(image, 32);
        for (int i = 0; i < 6; ++i) Put32(image, 0);
        for (int i = 0; i < size * size; ++i) Put32(image, 0xFF000000u | colour);
        const int maskStride = ((size + 31) / 32) * 4;
        image.append(std::size_t(maskStride * size), '\0');  // every pixel opaque
        header.push_back(char(size));
        header.push_back(char(size));
        header.push_back(0);
        header.push_back(0);
        Put16(header, 1);
        Put16(header, 32);
        Put32(header, uint32_t(image.size()));
        Put32(header, offset);
        offset += uint32_t(image.size());
        data += image;
    }
    return header + data;
}

// The pixel at the centre of the icon drawn at `size` on white.
uint32_t CentrePixel(HICON icon, int size) {
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(size, size);
    for (int i = 0; i < size * size; ++i) canvas.Bits()[i] = 0xFFFFFF;
    ::DrawIconEx(canvas.Dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    ::GdiFlush();
    return canvas.Bits()[(size / 2) * size + size / 2] & 0xFFFFFF;
}

int IconWidth(HICON icon) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    ::GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

}  // namespace

TEST(FileIconLoader, OwnIconsAreReadAtTheSizeAskedFor) {
    TempFolder folder;
    const std::wstring path = folder.File(L"sizes.ico");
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

TEST(FileIconLoader, FilesWithoutIconsAskTheShellAndMissingOnesGetNone) {
    TempFolder folder;
    const std::wstring text = folder.File(L"notes.txt");
    ASSERT_TRUE(TempFolder::WriteBytes(text, "no icon in here"));
    // This test program carries no icon resource of its own.
    const std::wstring self = base::ModuleFileName();
    ASSERT_FALSE(self.empty());

    struct Case {
        std::wstring path;
        base::FileIconSource source;
    };
    const Case cases[] = {
        {text, base::FileIconSource::Shell},
        {self, base::FileIconSource::Shell},
        {folder.File(L"missing.exe"), base::FileIconSource::None},
        {folder.Path(), base::FileIconSource::None},
        {L"", base::FileIconSource::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.path.begin(), c.path.end()));
        base::LoadedFileIcon loaded = base::LoadFileIcon(c.path, 16);
        EXPECT_EQ(loaded.source, c.source);
        EXPECT_EQ(static_cast<bool>(loaded.icon), c.source != base::FileIconSource::None);
    }
}
