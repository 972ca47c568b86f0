#pragma once
// What the codec tests share: a JPEG stream written with the codec's writer, the tables of a quality, and a
// scope that runs the plain forms of the codec's loops.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/CodecPaths.h"
#include "imaging/IO_Stream.h"
#include "imaging/JPEG_Encoder.h"

namespace codec {

using Bytes = std::vector<std::uint8_t>;

// Runs the codec's plain forms while it lives.
struct PlainCodec {
    PlainCodec() { imaging::setVectorCodec(false); }
    ~PlainCodec() { imaging::setVectorCodec(true); }
};

// The table of a quality from 1 to 100 (the common scaling of the annex K tables).
inline std::vector<short> tableFor(const short* base, int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<short> table(64);
    for (int k = 0; k < 64; ++k)
        table[std::size_t(k)] = short(std::clamp((base[k] * scale + 50) / 100, 1, 255));
    return table;
}

// The calling order of a whole JPEG stream with the default tables, or the given luma and chroma tables and
// luma Huffman tables.
inline short writeJpeg(const Image_YCC& image, std::uint16_t restart, Bytes& out, bool withDCT = false,
                       std::uint32_t* sizes = nullptr, const short* luma = JPEG_JIFWriter::defaultQuantizeTableForLuma,
                       const short* chroma = JPEG_JIFWriter::defaultQuantizeTableForChroma,
                       const std::uint8_t* lumaDC = JPEG_JIFWriter::defaultHuffmanTableForLumaDC,
                       const std::uint8_t* lumaAC = JPEG_JIFWriter::defaultHuffmanTableForLumaAC)
{
    MemoStream stream;
    stream.initialize(4 << 20);
    JPEG_JIFWriter w(stream);
    w.open();
    w.addQuantizeTable(0, luma);
    w.addQuantizeTable(1, chroma);
    w.selectQuantizeTable(0, 1, 1);
    w.addHuffmanTable(0x00, lumaDC);
    w.addHuffmanTable(0x10, lumaAC);
    w.addHuffmanTable(0x01, JPEG_JIFWriter::defaultHuffmanTableForChromaDC);
    w.addHuffmanTable(0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC);
    w.selectHuffmanTable(0x00, 0x11, 0x11);
    w.setRestartInterval(restart);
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
        rc = w.writeYCCImageWithDCT(&image, coefficients.get());
        for (int c = 0; sizes && c < 3; ++c)
            sizes[c] = w.codedSize(c);
    } else if (!rc) {
        rc = w.writeYCCImage(&image);
    }
    if (!rc)
        rc = w.close();
    out.assign(stream.block(), stream.block() + stream.size());
    return rc;
}

}  // namespace codec
