// The Exif JPEG reader: marker walk, APP1 Exif directories, APP2 records, thumbnail queries, frame analysis.
#include <cstdint>
#include <vector>

#include "imaging/Exif_CompReader.h"
#include "imaging/JPEG_JIFReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is copied because open takes a mutable pointer to the data and a 32-bit size by
    // address; the stream reads from this vector, so it has to outlive both readers.
    std::vector<std::uint8_t> bytes(data, data + size);
    std::uint32_t n = std::uint32_t(bytes.size());
    FileStream stream;
    stream.open(bytes.data(), &n, false);
    Exif_CompReader reader(stream);
    if (reader.open() == 0) {
        reader.imageWidth();
        reader.imageHeight();
        reader.imageOrientation();
        reader.thumbnailWidth();
        reader.thumbnailHeight();
        std::uint8_t buffer[256];
        reader.getCompThumbnail(buffer, sizeof buffer);
        // Records share the 256-byte buffer, each overwriting the last, since only the reading
        // matters here and not the bytes.
        for (short i = 0; i < short(reader.app2Count()); ++i)
            reader.readAPP2(i, buffer, sizeof buffer);
        reader.close();
    }
    JPEG_JIFReader jif(stream);
    if (jif.analyze() == 0) {
        // startOfScan works from the stream's position, so the stream is first placed where
        // analyze found the scan.
        stream.movePosition(jif.scanPosition());
        jif.startOfScan();
    }
    return 0;
}
