// CExifMetaInfo with the bridge's calls on a JPEG (or the JPEG inside a RAW file), plus the name queries.
#include <cstdint>
#include <vector>

#include "imaging/CExifMetaInfo.h"
#include "imaging/RawEmbeddedJpeg.h"

namespace {

// Runs once on the whole input and, when a JPEG is found inside it, again on that part.
void query(std::uint8_t* data, std::uint32_t size)
{
    CExifMetaInfo info;
    if (info.Open(data, size))
        return;
    int w = 0, h = 0;
    info.IsExif(&w, &h);
    if (info.Init() != 0)
        return;
    // One byte more than the 260 asked for below, zeroed, so that a text of full length still ends
    // in a zero.
    char text[261] = {};
    info.GetMakerNoteTagInfo(0x1439, 260, text);
    int value = 0, num = 0, den = 0;
    std::uint16_t small = 0;
    info.GetMakerNoteTagInfo(0x1100, &value);
    info.GetExifTagInfo(0x9003, 20, text);
    info.GetMakerNoteTagInfo(0x1438, &value);
    info.GetExifTagInfo(0x829A, &num, &den);
    info.GetTIFFTagInfo(0x0112, &small);
    char name[256] = {};
    info.GetCompressionMode(name);
    info.GetLookModeName(name);
    info.GetWBMode(name);
    info.Exit();
    info.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    query(bytes.data(), std::uint32_t(bytes.size()));
    std::uint32_t offset = 0, length = 0;
    // The second query works in place on a slice of the same vector: offset 512 and length 1000
    // give it bytes 512 to 1511. Offset and length are used as found, so findRawEmbeddedJpeg must
    // return true only for a range inside the data.
    if (imaging::findRawEmbeddedJpeg(bytes.data(), bytes.size(), offset, length))
        query(bytes.data() + offset, length);
    return 0;
}
