/*
 * Reads and writes the headers of two in-memory image formats, a DIB and a pixel map record, by
 * byte offset, and lets a callback fill their pixels. The fill functions check the caller's block,
 * wrap its pixel memory in a borrowed Image_RGB, run the callback on it and detach again, so the
 * memory stays the caller's throughout.
 */
#include "imaging/Image_Layouts.h"

#include <cstring>

#include "imaging/Image_Buffers.h"
#include "imaging/ImagingResult.h"

namespace imaging {

namespace {

// Copying the bytes permits any alignment of the record. Nothing checks the length: the record
// must reach offset + sizeof(T).
template <class T>
T field(const void* record, int offset)
{
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof value);
    return value;
}

template <class T>
void put(void* record, int offset, T value)
{
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof value);
}

}  // namespace

// Computed in 64 bits, with rows padded to 4 bytes: 5 x 2 pixels need 2 x 16 bytes after the
// header. Both sizes must be positive.
std::uint64_t dibBytes(int width, int height)
{
    return kDIBHeaderBytes + std::uint64_t(height) * ((std::uint64_t(width) * 3 + 3) & ~std::uint64_t(3));
}

void writeDIBHeader(void* dib, int width, int height)
{
    // Clearing first leaves the header fields not set below at zero.
    std::memset(dib, 0, kDIBHeaderBytes);
    put<std::uint32_t>(dib, 0, kDIBHeaderBytes);
    put<std::int32_t>(dib, 4, width);
    put<std::int32_t>(dib, 8, height);
    put<std::uint16_t>(dib, 12, 1);
    put<std::uint16_t>(dib, 14, 24);
}

bool pixMapFor(const void* record, int width, int height, PixMapView& view)
{
    if (!record)
        return false;
    auto* base = field<std::uint8_t*>(record, 0);
    const auto rowBytes = field<std::uint16_t>(record, 8);
    // bounds: top, left, bottom, right
    const int top = field<std::int16_t>(record, 10), left = field<std::int16_t>(record, 12);
    // The bounds are signed 16-bit values held as int, so right - left can reach 65535 without
    // overflow.
    const int bottom = field<std::int16_t>(record, 14), right = field<std::int16_t>(record, 16);
    if (!base || field<std::uint16_t>(record, 20) != 0 || field<std::uint32_t>(record, 24) != 0 ||
        field<std::uint16_t>(record, 36) != 16 || field<std::uint16_t>(record, 38) != 32 ||
        field<std::uint16_t>(record, 40) != 3 || field<std::uint16_t>(record, 42) != 8 ||
        field<std::uint32_t>(record, 44) != 0)
        return false;
    // The caller's block must hold the image: its bounds and rows are what the record promises.
    if (right - left < width || bottom - top < height || std::uint32_t(rowBytes & 0x3FFF) < std::uint32_t(width) * 4)
        return false;
    // The view is written only on success, and rowBytes keeps its top two bits; setPixMapRowBytes
    // masks them later.
    view = {base, rowBytes};
    return true;
}

short fillDIB(void* dib, std::uint32_t size, int width, int height, const std::function<short(Image_RGB&)>& fill)
{
    if (!dib || width < 1 || height < 1 || size < dibBytes(width, height))
        return kBadArgument;
    Image_RGB raster;
    raster.attach(static_cast<std::uint8_t*>(dib) + kDIBHeaderBytes, width, height, Image_RGB::kDIB);
    const short rc = fill(raster);
    // The header goes in last, so a failed fill leaves the header bytes as the caller had them.
    if (!rc) {
        raster.padding();
        writeDIBHeader(dib, width, height);
    }
    raster.detach();
    return rc;
}

short fillPixMap(void* pixMap, int width, int height, const std::function<short(Image_RGB&)>& fill)
{
    PixMapView view;
    if (width < 1 || height < 1 || !pixMapFor(pixMap, width, height, view))
        return kBadArgument;
    Image_RGB raster;
    raster.attach(view.base, width, height, Image_RGB::kPix);
    // Must follow attach, which sets a stride computed from the width that the record's own value
    // then replaces.
    raster.setPixMapRowBytes(view.rowBytes);
    const short rc = fill(raster);
    raster.detach();
    return rc;
}

}  // namespace imaging
