// The baseline JPEG decoder: marker analysis, then the scan into YCbCr bands and RGB, and the Exif reader's
// decoding with the Exif colour parameters and its JPEG thumbnail. Every input is decoded by the vectorised and
// by the plain forms of the codec's loops; they must agree on every result, sample and pixel.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/CodecPaths.h"
#include "imaging/Exif_CompReader.h"
#include "imaging/JPEG_JIFReader.h"

namespace {

// Frames beyond this are refused before decoding, so that a 65535 x 65535 header does not hold the fuzzer's
// memory: the decoder's own handling of huge frames is an allocation check.
constexpr std::uint64_t kMaxPixels = 1u << 22;

bool small(std::uint32_t width, std::uint32_t height) { return std::uint64_t(width) * height <= kMaxPixels; }

using Bytes = std::vector<std::uint8_t>;

void add(Bytes& out, short rc) { out.insert(out.end(), {std::uint8_t(rc), std::uint8_t(rc >> 8)}); }
void add(Bytes& out, const Image_YCC* image)
{
    if (image)
        out.insert(out.end(), image->y(),
                   image->y() + std::size_t(image->width()) * image->height() +
                       2 * std::size_t(image->chromaWidth()) * image->chromaHeight());
    delete image;
}
void add(Bytes& out, const Image_RGB* image)
{
    if (image)
        out.insert(out.end(), image->data(), image->data() + std::size_t(image->rowBytes()) * image->height());
    delete image;
}

// Every result, sample and pixel the decoding of the input gives.
Bytes decode(const std::uint8_t* data, std::size_t size)
{
    Bytes out;
    Bytes bytes(data, data + size);
    std::uint32_t n = std::uint32_t(bytes.size());
    FileStream stream;
    stream.open(bytes.data(), &n, false);
    {
        JPEG_JIFReader jif(stream);
        if (jif.analyze() == 0 && small(jif.frameWidth(), jif.frameHeight())) {
            Image_YCC* band = nullptr;
            short rc;
            while ((rc = jif.readYCCLines(band, 16)) == 0) {
                add(out, band);
                if (!jif.decompressing())
                    break;
            }
            add(out, rc);
            Image_RGB* rgb = nullptr;
            add(out, jif.readRGB(rgb));
            add(out, rgb);
        }
    }
    Exif_CompReader reader(stream);
    if (reader.open() == 0 && small(reader.GetSOFWidth(), reader.GetSOFHeight())) {
        Image_YCC* ycc = nullptr;
        add(out, reader.readYCC(ycc));
        add(out, ycc);
        Image_RGB* rgb = nullptr;
        add(out, reader.readThumbnail(rgb));
        add(out, rgb);
        add(out, reader.readThumbnail(ycc, 1));
        add(out, ycc);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes vector = decode(data, size);
    imaging::setVectorCodec(false);
    const Bytes plain = decode(data, size);
    imaging::setVectorCodec(true);
    if (vector != plain)
        std::abort();
    return 0;
}
