#include "PictureDecoder.h"

#include <memory>

#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"
#include "imaging/JPEG_JIFReader.h"
#include "panels/KVTCtrlHistogram.h"

std::optional<DecodedPicture> DecodePicture(const std::uint8_t* bytes, std::size_t size)
{
    if (!bytes || size == 0 || size > UINT32_MAX)
        return std::nullopt;
    // The stream may read its block in place; it gets a copy of its own.
    std::vector<std::uint8_t> copy(bytes, bytes + size);
    std::uint32_t length = static_cast<std::uint32_t>(copy.size());
    FileStream stream;
    if (stream.open(copy.data(), &length, false) != 0)
        return std::nullopt;
    JPEG_JIFReader reader(stream);
    Image_RGB* out = nullptr;
    if (reader.analyze() != 0 || reader.readRGB(out) != 0 || !out)
        return std::nullopt;
    const std::unique_ptr<Image_RGB> raster(out);
    // readRGB gives R, G, B rows top first.
    if (raster->pixelType() != Image_RGB::kRGB || raster->width() <= 0 || raster->height() <= 0)
        return std::nullopt;
    DecodedPicture picture;
    picture.width = static_cast<std::uint64_t>(raster->width());
    picture.height = static_cast<std::uint64_t>(raster->height());
    picture.stride = raster->rowBytes();
    picture.layout = kHistogramRGB;
    picture.pixels.assign(raster->data(), raster->data() + picture.stride * picture.height);
    return picture;
}
