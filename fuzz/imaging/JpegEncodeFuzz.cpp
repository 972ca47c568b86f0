// The JPEG encoder on images and tables taken from the input, through the whole-image entry, the coefficient
// entry and the JPEG Exif writer from an RGB raster, and our decoder on what it wrote: neither may fail other
// than with a result code. Every input is encoded by the vectorised and by the plain forms of the codec's
// loops; they must write the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/CodecPaths.h"
#include "imaging/Exif_CompWriter.h"
#include "imaging/IO_Stream.h"
#include "imaging/JPEG_Encoder.h"
#include "imaging/JPEG_JIFReader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void add(Bytes& out, short rc) { out.insert(out.end(), {std::uint8_t(rc), std::uint8_t(rc >> 8)}); }
void add(Bytes& out, MemoStream& stream) { out.insert(out.end(), stream.block(), stream.block() + stream.size()); }

Bytes encode(const std::uint8_t* data, std::size_t size)
{
    Bytes out;
    const short h = (data[0] & 1) + 1, v = ((data[0] >> 1) & 1) + 1;
    const bool withDCT = data[0] & 4;
    // Sides of whole blocks, not always of whole MCUs (the partial MCUs are coded by repeating edges).
    const int width = 8 * (1 + data[1] % 7), height = 8 * (1 + data[2] % 7);
    const std::uint16_t restart = data[3] % 5;
    data += 4;
    size -= 4;
    Image_YCC image(h, v);
    if (image.create(width, height))
        return out;
    const std::size_t planes = std::size_t(width) * height +
                               2 * std::size_t(image.chromaWidth()) * image.chromaHeight();
    for (std::size_t i = 0; i < planes; ++i)
        image.y()[i] = size ? data[i % size] : 128;
    // A quantisation table from the input when it has 64 more bytes: small entries reach the large categories,
    // entries above 255 the plain division.
    short quantize[64];
    std::memcpy(quantize, JPEG_JIFWriter::defaultQuantizeTableForLuma, sizeof quantize);
    if (size >= 64)
        for (int k = 0; k < 64; ++k)
            quantize[k] = short(data[k] < 200 ? data[k] % 8 : data[k] * 2);  // 0 is refused by the writer
    MemoStream stream;
    if (stream.initialize(1 << 20))
        return out;
    JPEG_JIFWriter w(stream);
    w.open();
    w.addQuantizeTable(0, quantize);
    w.addQuantizeTable(1, JPEG_JIFWriter::defaultQuantizeTableForChroma);
    w.selectQuantizeTable(0, 1, 1);
    w.addHuffmanTable(0x00, JPEG_JIFWriter::defaultHuffmanTableForLumaDC);
    w.addHuffmanTable(0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC);
    w.addHuffmanTable(0x01, JPEG_JIFWriter::defaultHuffmanTableForChromaDC);
    w.addHuffmanTable(0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC);
    w.selectHuffmanTable(0x00, 0x11, 0x11);
    w.setRestartInterval(withDCT ? 0 : restart);
    short rc = w.writeQuantizeTable();
    if (!rc)
        rc = w.writeHuffmanTable();
    if (!rc)
        rc = w.writeInterval();
    if (!rc)
        rc = w.writeFrame(&image);
    if (!rc)
        rc = w.writeScan();
    if (!rc && withDCT) {
        std::unique_ptr<short[]> coefficients(JPEG_Encoder::forwardDCT(&image));
        rc = coefficients ? w.writeYCCImageWithDCT(&image, coefficients.get()) : short(-1);
        for (int c = 0; c < 3; ++c)
            out.push_back(std::uint8_t(w.codedSize(c)));
    } else if (!rc) {
        rc = w.writeYCCImage(&image);
    }
    if (!rc)
        rc = w.close();
    add(out, rc);
    add(out, stream);
    if (!rc) {
        Bytes file(stream.block(), stream.block() + stream.size());
        std::uint32_t n = std::uint32_t(file.size());
        FileStream in;
        in.open(file.data(), &n, false);
        JPEG_JIFReader reader(in);
        if (reader.analyze() == 0) {
            Image_YCC* decoded = nullptr;
            add(out, reader.readYCC(decoded));
            delete decoded;
        }
    }
    // The JPEG Exif writer from the same bytes as an RGB raster, through the colour converters.
    Image_RGB raster;
    if (raster.create(width - h + 1, height - v + 1, Image_RGB::kRGB))
        return out;
    for (std::uint32_t i = 0; i < raster.rowBytes() * std::uint32_t(raster.height()); ++i)
        raster.data()[i] = size ? data[(i * 7) % size] : 0;
    MemoStream exif;
    if (exif.initialize(1 << 20))
        return out;
    Exif_CompWriter writer(exif);
    rc = writer.open();
    if (!rc)
        rc = writer.setYCCParams(h, v, short(1 + (restart & 1)), nullptr);
    if (!rc)
        rc = writer.setPaddingType(short(restart % 3));
    if (!rc)
        rc = writer.writeSubfiles();
    if (!rc)
        rc = writer.writeRGB(&raster);
    const short closed = writer.close();
    add(out, rc);
    add(out, closed);
    add(out, exif);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const Bytes vector = encode(data, size);
    imaging::setVectorCodec(false);
    const Bytes plain = encode(data, size);
    imaging::setVectorCodec(true);
    if (vector != plain)
        std::abort();
    return 0;
}
