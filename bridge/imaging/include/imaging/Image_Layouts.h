#pragma once
// The two platform pixel layouts that the readers fill for their callers: a bottom-up 24-bit device-independent
// bitmap (a 40-byte header followed by B, G, R rows padded to 4 bytes) and a 32-bit pixel-map record whose base
// address points at rows of 0, R, G, B.
#include <cstdint>
#include <functional>

class Image_RGB;

namespace imaging {

constexpr std::uint32_t kDIBHeaderBytes = 40;

// Bytes a bitmap of this size needs, header included.
std::uint64_t dibBytes(int width, int height);
void writeDIBHeader(void* dib, int width, int height);

// The fields of the 64-byte pixel-map record that the readers use.
struct PixMapView {
    std::uint8_t* base;
    std::uint16_t rowBytes;  // the row stride is its low 14 bits
};

// Checks the record: a base address, no packing, 32-bit pixels of three 8-bit components, bounds that hold
// width x height pixels and rows of at least 4 x width bytes. False when it does not match.
bool pixMapFor(const void* record, int width, int height, PixMapView& view);

// Attaches a type-1 raster of width x height at byte 40 of dib (1000 when size is too small), lets fill write
// it, then zeroes the row padding and writes the header. fill's failure is returned.
short fillDIB(void* dib, std::uint32_t size, int width, int height, const std::function<short(Image_RGB&)>& fill);
// Attaches a type-2 raster at the record's base address with its row bytes (1000 when the record does not
// match), and lets fill write it.
short fillPixMap(void* pixMap, int width, int height, const std::function<short(Image_RGB&)>& fill);

}  // namespace imaging
