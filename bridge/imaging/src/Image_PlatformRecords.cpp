/*
 * Identifies an untyped image pointer as a DIB or a pixel map, wraps its pixels without copying,
 * and converts either kind into a packed RGB raster with the top row first. Both attach and toRGB
 * rely on recognise for the kind and the size.
 */
#include "imaging/Image_PlatformRecords.h"

#include <cstring>
#include <memory>
#include <new>

#include "imaging/Image_Layouts.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

namespace Image_Platform {

// Tries the DIB header first, then the pixel map. The pointer must have enough readable bytes for
// either record, as both are copied out whole. The size stays 0 x 0 when neither matches.
Kind recognise(const void* image, int& width, int& height)
{
    width = height = 0;
    if (!image)
        return kNeither;
    Image_DIBHeader dib;
    std::memcpy(&dib, image, sizeof dib);
    if (dib.size == 40 && dib.planes == 1 && dib.bitCount == 24) {
        // Heights below 1 are refused, so an accepted DIB has its rows stored bottom first, as
        // toRGB assumes.
        if (dib.width < 1 || dib.height < 1)
            return kNeither;
        width = dib.width;
        height = dib.height;
        return kDIB;
    }
    Image_PixMapRecord pix;
    std::memcpy(&pix, image, sizeof pix);
    const int w = pix.right - pix.left, h = pix.bottom - pix.top;
    imaging::PixMapView view;
    if (w >= 1 && h >= 1 && imaging::pixMapFor(image, w, h, view)) {
        width = w;
        height = h;
        return kPixMap;
    }
    return kNeither;
}

// The raster borrows the pixels, so the image must outlive its use.
short attach(Image_RGB& raster, void* image)
{
    int w = 0, h = 0;
    switch (recognise(image, w, h)) {
    case kDIB: return raster.attach(static_cast<std::uint8_t*>(image) + sizeof(Image_DIBHeader), w, h, Image_RGB::kDIB);
    case kPixMap: {
        const auto* pix = static_cast<const Image_PixMapRecord*>(image);
        if (short rc = raster.attach(pix->baseAddr, w, h, Image_RGB::kPix))
            return rc;
        raster.setPixMapRowBytes(pix->rowBytes);
        return kOK;
    }
    default: return kBadArgument;
    }
}

// On success the caller owns out; on failure it is null.
short toRGB(void* image, Image_RGB*& out)
{
    out = nullptr;
    Image_RGB source;
    if (short rc = attach(source, image))
        return rc;
    std::unique_ptr<Image_RGB> raster(new (std::nothrow) Image_RGB);
    if (!raster)
        return kNoRoom;
    if (short rc = raster->create(source.width(), source.height(), Image_RGB::kRGB)) {
        source.detach();
        return rc;
    }
    const bool dib = source.pixelType() == Image_RGB::kDIB;
    for (int y = 0; y < source.height(); ++y) {
        // A DIB is read from its last row upwards: with 10 rows, output row 0 comes from row 9.
        const std::uint8_t* in = source.row(dib ? source.height() - 1 - y : y);
        std::uint8_t* o = raster->row(y);
        for (int x = 0; x < source.width(); ++x, o += 3) {
            if (dib) {
                // DIB pixels are stored blue, green, red, so the outer two bytes swap places.
                o[0] = in[3 * x + 2];
                o[1] = in[3 * x + 1];
                o[2] = in[3 * x];
            } else {
                // The colour bytes follow one leading byte in each 4-byte pixel, which is dropped.
                std::memcpy(o, in + 4 * x + 1, 3);
            }
        }
    }
    source.detach();
    out = raster.release();
    return kOK;
}

}  // namespace Image_Platform
