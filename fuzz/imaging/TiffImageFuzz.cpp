// The TIFF image readers and the Exif TIFF reader's image forms on hostile TIFF data: strip tables, sampling
// factors, coefficients and sizes straight from the input. Also the Exif information summary over it.
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/Exif_Information.h"
#include "imaging/Exif_UncompReader.h"
#include "imaging/Image_PlatformRecords.h"
#include "imaging/TIFF_Reader.h"

namespace {

// Images larger than this are analysed but not read: their pixel buffers alone would pass the fuzzer's
// memory limit.
constexpr std::uint64_t kMaxPixels = 1u << 22;

// The product is taken in 64 bits, as 65536 x 65536 would wrap to 0 in 32 and pass. 2048 x 2048 is
// just accepted, 2048 x 2049 is not.
bool small(std::uint32_t w, std::uint32_t h) { return std::uint64_t(w) * h <= kMaxPixels; }

// Tries the directory both as RGB and as YCC, whatever its tags say; analyze decides which reader
// goes on.
void readDirectory(TIFF_Subfile& dir)
{
    TIFF_RGBReader rgb(dir);
    if (rgb.analyze() == 0 && small(rgb.width(), rgb.height())) {
        Image_RGB* image = nullptr;
        rgb.readRGB(image);
        delete image;
        // The whole-image read has already used this reader, so it is analysed again before the
        // same image is read in bands of 5 lines. The loop ends when the reader reports completion
        // or a band fails.
        rgb.analyze();
        while (!rgb.isCompleted()) {
            Image_RGB* band = nullptr;
            if (rgb.readRGBLines(band, 5) != 0)
                break;
            delete band;
        }
    }
    TIFF_YCCReader ycc(dir);
    if (ycc.analyze() == 0 && small(ycc.width(), ycc.height())) {
        Image_YCC* image = nullptr;
        ycc.readYCC(image);
        delete image;
        Image_RGB* rgbImage = nullptr;
        ycc.readRGB(rgbImage);
        delete rgbImage;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    std::uint32_t n = std::uint32_t(bytes.size());
    FileStream stream;
    stream.open(bytes.data(), &n, false);

    // The first directory is read straight from the container, so TIFF data that the Exif reader
    // below refuses still reaches the image readers.
    TIFF_Storage storage(stream);
    if (storage.open() == 0) {
        TIFF_Subfile dir(storage);
        if (dir.read(storage.firstIFDOffset()) == 0)
            readDirectory(dir);
    }

    Exif_UncompReader reader(stream);
    if (reader.open() == 0) {
        if (reader.ifd1()) {
            readDirectory(*reader.ifd1());
            const int tw = reader.thumbnailWidth(), th = reader.thumbnailHeight();
            // The signs are checked before the casts: -1 would otherwise become 4294967295.
            if (tw > 0 && th > 0 && small(std::uint32_t(tw), std::uint32_t(th))) {
                Image_RGB* thumbnail = nullptr;
                reader.readThumbnail(thumbnail);
                delete thumbnail;
            }
        }
        const int w = reader.imageWidth(), h = reader.imageHeight();
        if (w > 0 && h > 0 && small(std::uint32_t(w), std::uint32_t(h))) {
            Image_RGB* image = nullptr;
            reader.readRGB(image);
            delete image;
            // Exactly 40 bytes plus h rows, with the same size passed on, so that a write past the
            // image leaves the vector.
            const std::uint32_t dibSize = 40 + Image_RGB::rowBytesFor(w, Image_RGB::kDIB) * std::uint32_t(h);
            std::vector<std::uint8_t> dib(dibSize);
            reader.readImageDIB(dib.data(), dibSize);
            std::vector<std::uint8_t> pixels(std::size_t(w) * 4 * std::size_t(h));
            Image_PixMapRecord pix = {};
            pix.baseAddr = pixels.data();
            // Rows are packed at 4 bytes a pixel, matching the buffer above. The largest row
            // passed on is 0x3FFF bytes: a width of 4095 gives 16380, while 4096 would give 16384
            // and is sent as 0.
            pix.rowBytes = std::uint16_t(w * 4 > 0x3FFF ? 0 : w * 4);
            pix.bottom = std::int16_t(h);
            pix.right = std::int16_t(w);
            pix.pixelType = 16;
            pix.pixelSize = 32;
            pix.cmpCount = 3;
            pix.cmpSize = 8;
            reader.readImagePixMap(&pix);
            // At most 64 bands of 16 lines, so 1024 lines, are asked for; a shorter image ends the
            // loop earlier through a nonzero result.
            for (int band = 0; band < 64; ++band) {
                Image_YCC* lines = nullptr;
                if (reader.readYCCLines(lines, 16) != 0)
                    break;
                delete lines;
            }
        }
    }

    // Runs on the same stream whether or not the readers above accepted it.
    Exif_Information info(stream);
    if (info.open() == 0) {
        std::uint8_t text[64];
        int r[2];
        short s;
        info.imageMake(text, sizeof text);
        info.imageDateTimeOriginal(text, sizeof text);
        info.imageExposureTime(r);
        info.imageFlash(s);
    }
    return 0;
}
