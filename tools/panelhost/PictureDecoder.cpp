#include "PictureDecoder.h"

#include <memory>

#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"
#include "imaging/Image_ColorConverter.h"
#include "imaging/JPEG_JIFReader.h"
#include "panels/aids/KVTCtrlHistogram.h"

std::optional<DecodedPicture> DecodePicture(const std::uint8_t* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return std::nullopt;
    // The decoder reads its block in place; it gets a copy of its own.
    std::vector<std::uint8_t> copy(bytes, bytes + size);
    DecodedPicture picture;
    if (!DecodePictureInto(copy.data(), copy.size(), picture))
        return std::nullopt;
    return picture;
}

bool DecodePictureInto(std::uint8_t* bytes, std::size_t size, DecodedPicture& picture)
{
    picture.width = picture.height = picture.stride = 0;
    picture.layout = 0;
    picture.pixels.clear();
    if (!bytes || size == 0 || size > UINT32_MAX)
        return false;
    std::uint32_t length = static_cast<std::uint32_t>(size);
    FileStream stream;
    if (stream.open(bytes, &length, false) != 0)
        return false;
    JPEG_JIFReader reader(stream);
    if (reader.analyze() != 0 || reader.frameWidth() == 0 || reader.frameHeight() == 0)
        return false;
    // The picture's own buffer is the raster the decoder writes: R, G, B rows, top first, as readRGB gives them.
    const int width = reader.frameWidth(), height = reader.frameHeight();
    const std::uint32_t stride = Image_RGB::rowBytesFor(width, Image_RGB::kRGB);
    // The sizes come from the file: a raster larger than the library makes for readRGB is refused too.
    const std::uint64_t rasterBytes = std::uint64_t{stride} * static_cast<std::uint64_t>(height);
    if (rasterBytes > UINT32_MAX)
        return false;
    picture.pixels.resize(static_cast<std::size_t>(rasterBytes));
    Image_RGB raster;
    const std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::ycc2rgb(kImageBT601Coefficients));
    const bool decoded = raster.attach(picture.pixels.data(), width, height, Image_RGB::kRGB) == 0 && converter &&
                         converter->initialize(&raster, 0, 0, width, height) == 0 &&
                         reader.convertBands(*converter, 1, nullptr) == 0;
    raster.detach();
    if (!decoded) {
        picture.pixels.clear();
        return false;
    }
    picture.width = static_cast<std::uint64_t>(width);
    picture.height = static_cast<std::uint64_t>(height);
    picture.stride = stride;
    picture.layout = kHistogramRGB;
    return true;
}
