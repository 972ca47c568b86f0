// The JPEG encoder on images and tables taken from the input, and our decoder on what it wrote: neither may
// fail other than with a result code.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/IO_Stream.h"
#include "imaging/JPEG_Encoder.h"
#include "imaging/JPEG_JIFReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const short h = (data[0] & 1) + 1, v = ((data[0] >> 1) & 1) + 1;
    const int width = 8 * h * (1 + data[1] % 4), height = 8 * v * (1 + data[2] % 4);
    const std::uint16_t restart = data[3] % 5;
    data += 4;
    size -= 4;
    Image_YCC image(h, v);
    if (image.create(width, height))
        return 0;
    const std::size_t planes = std::size_t(width) * height + 2 * std::size_t(image.chromaWidth()) * image.chromaHeight();
    for (std::size_t i = 0; i < planes; ++i)
        image.y()[i] = size ? data[i % size] : 128;
    // A quantisation table from the input when it has 64 more bytes: small entries reach the large categories.
    short quantize[64];
    std::memcpy(quantize, JPEG_JIFWriter::defaultQuantizeTableForLuma, sizeof quantize);
    if (size >= 64)
        for (int k = 0; k < 64; ++k)
            quantize[k] = short(data[k] % 8);  // 0 is refused by the writer
    MemoStream stream;
    if (stream.initialize(1 << 20))
        return 0;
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
    w.setRestartInterval(restart);
    if (w.writeQuantizeTable() || w.writeHuffmanTable() || w.writeInterval() || w.writeFrame(&image) ||
        w.writeScan() || w.writeYCCImage(&image) || w.close())
        return 0;
    std::vector<std::uint8_t> file(stream.block(), stream.block() + stream.size());
    std::uint32_t n = std::uint32_t(file.size());
    FileStream in;
    in.open(file.data(), &n, false);
    JPEG_JIFReader reader(in);
    if (reader.analyze() == 0) {
        Image_YCC* decoded = nullptr;
        if (reader.readYCC(decoded) == 0)
            delete decoded;
    }
    return 0;
}
