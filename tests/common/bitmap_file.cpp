/*
 * Saves a MemoryCanvas as an uncompressed 32-bit .bmp and reads single pixels from one. Both
 * functions use the canvas memory directly, as rows of DWORDs from the top down, and call GdiFlush
 * first so that batched drawing has arrived there.
 */
#include "common/bitmap_file.h"

#include <windows.h>

#include <vector>

#include <gtest/gtest.h>

#include "base/strings.h"

#include "common/temp_folder.h"

std::wstring SaveCanvasForReview(const base::MemoryCanvas& canvas, const std::wstring& name) {
    if (!canvas.Bits()) {
        ADD_FAILURE() << "no canvas to save as " << base::WideToUtf8(name);
        return {};
    }
    ::GdiFlush();
    const std::wstring folder = TestProgramFolder() + L"\\screenshots";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\" + name + L".bmp";

    const int width = canvas.Width();
    const int height = canvas.Height();
    // A copy, so that setting the alpha below leaves the canvas unchanged.
    std::vector<DWORD> pixels(canvas.Bits(), canvas.Bits() + static_cast<size_t>(width) * height);
    for (DWORD& p : pixels) p |= 0xFF000000u;  // viewers treat alpha 0 as transparent

    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A negative height marks rows stored top first, as in the canvas; a positive one would turn
    // the picture upside down.
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    // Rows of 32-bit pixels need no padding: a 240 x 24 canvas gives 54 + 5760 * 4 = 23094 bytes.
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size() * sizeof(DWORD));

    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(DWORD));
    // A failed write is a test failure (WriteBytes reports it) and gives no path.
    return TempFolder::WriteBytes(path, bytes) ? path : std::wstring();
}

unsigned PixelAt(const base::MemoryCanvas& canvas, int x, int y) {
    // Real pixels are masked to 24 bits, so this value cannot be mistaken for a colour.
    if (!canvas.Bits() || x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height()) return 0xFFFFFFFFu;
    ::GdiFlush();
    return canvas.Bits()[static_cast<size_t>(y) * canvas.Width() + x] & 0x00FFFFFFu;
}
