#pragma once
// The two platform pixel layouts that image sources and destinations may come in: a Windows device-independent
// bitmap (a 40-byte BITMAPINFOHEADER followed by bottom-up B, G, R rows padded to 4 bytes) and a QuickDraw
// PixMap record (pixels elsewhere, 4 bytes x, R, G, B each, top-down). Only the 24-bit DIB and the 32-bit direct
// RGB PixMap are recognised.
#include <cstddef>
#include <cstdint>

#include "imaging/Image_Buffers.h"

struct Image_DIBHeader {
    std::uint32_t size;  // 40
    std::int32_t width;
    std::int32_t height;     // positive: bottom row first
    std::uint16_t planes;    // 1
    std::uint16_t bitCount;  // 24
    std::uint32_t compression;
    std::uint32_t imageSize;
    std::int32_t xPelsPerMeter;
    std::int32_t yPelsPerMeter;
    std::uint32_t colorsUsed;
    std::uint32_t colorsImportant;
};
static_assert(sizeof(Image_DIBHeader) == 40);

struct Image_PixMapRecord {
    std::uint8_t* baseAddr;
    std::uint16_t rowBytes;                 // low 14 bits
    std::int16_t top, left, bottom, right;  // bounds
    std::uint16_t pmVersion;
    std::uint16_t packType;  // 0
    std::uint32_t packSize;
    std::int32_t hRes;
    std::int32_t vRes;
    std::uint16_t pixelType;    // 16: direct RGB
    std::uint16_t pixelSize;    // 32
    std::uint16_t cmpCount;     // 3
    std::uint16_t cmpSize;      // 8
    std::uint32_t pixelFormat;  // 0
    void* pmTable;
    void* pmExt;
};
static_assert(offsetof(Image_PixMapRecord, rowBytes) == 8 && offsetof(Image_PixMapRecord, top) == 10);
static_assert(offsetof(Image_PixMapRecord, packType) == 20 && offsetof(Image_PixMapRecord, packSize) == 24);
static_assert(offsetof(Image_PixMapRecord, pixelType) == 36 && offsetof(Image_PixMapRecord, pixelFormat) == 44);
static_assert(sizeof(Image_PixMapRecord) == 64);

namespace Image_Platform {

enum Kind { kNeither = 0, kDIB = 1, kPixMap = 2 };

// Which of the two layouts the record at image is, with its size in pixels.
Kind recognise(const void* image, int& width, int& height);
// Attaches raster to the pixels of a recognised record (type 1 for a DIB, 2 for a PixMap, with the record's
// row length); 1000 for a record of neither layout.
short attach(Image_RGB& raster, void* image);
// A new type-0 raster with the pixels of the record: DIB rows turned top-down with B, G, R as R, G, B, PixMap
// pixels x, R, G, B as R, G, B. out is null on failure.
short toRGB(void* image, Image_RGB*& out);

}  // namespace Image_Platform
