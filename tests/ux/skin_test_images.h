// Small pictures for the skin tests, made in memory: BMP and PNG files from pixel lists, bitmaps,
// and a 32-bit canvas whose pixels are read back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/gdi_guards.h"

namespace skin_test {

// Pixels are 0xAARRGGBB, row after row from the top.
using Pixels = std::vector<std::uint32_t>;

// A .bmp file (14-byte file header, 40-byte info header) of 24 or 32 bits, stored bottom-up
// unless `topDown`.
std::string MakeBmp(int width, int height, int bitCount, const Pixels& pixels, bool topDown = false);

// An 8-bit palette .bmp: `indexes` row after row from the top, `palette` as 0x00RRGGBB.
std::string MakeBmp8(int width, int height, const std::vector<std::uint8_t>& indexes,
                     const std::vector<std::uint32_t>& palette);

// A PNG file (8-bit RGBA, stored deflate blocks).
std::string MakePng(int width, int height, const Pixels& pixels);

// One PNG chunk with its length and CRC.
std::string PngChunk(const char type[4], const std::string& body);

// The first resource of a type in a module that has a numeric id; 0 when there is none.
unsigned FirstResourceId(HMODULE module, const wchar_t* type);

// A DIB section from BMP file bytes, through the pool's checked reader.
HBITMAP BitmapFromBmp(const std::string& file);

// Pixels filled by a rule of the column and row.
template <class Rule>
Pixels Fill(int width, int height, Rule rule) {
    Pixels pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = rule(x, y);
    return pixels;
}

// A 32-bit canvas painted with one colour (0xRRGGBB).
base::MemoryCanvas Canvas(int width, int height, std::uint32_t color);

// The canvas pixel as 0xRRGGBB.
std::uint32_t At(const base::MemoryCanvas& canvas, int x, int y);

}  // namespace skin_test
