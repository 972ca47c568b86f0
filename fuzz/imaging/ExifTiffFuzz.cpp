// The Exif TIFF reader and the TIFF container: directories, typed values, template lookups.
#include <cstdint>
#include <vector>

#include "imaging/ExifEntries.h"
#include "imaging/Exif_UncompReader.h"

namespace {

// Callers may pass null for a directory the file does not have; it is skipped.
void readEvery(const TIFF_Subfile* dir)
{
    if (!dir)
        return;
    std::vector<std::uint8_t> buffer;
    for (std::uint16_t i = 0; i < dir->count(); ++i) {
        const TIFF_DirectoryEntry* e = dir->indexAt(i);
        // Values are read only when the stream holds them, so the buffer stays bounded by the input.
        if (!dir->valueInStream(*e) || e->byteSize() > (1u << 20))
            continue;
        // Both reads below fill this one buffer, so it is sized for the larger form: an entry of 6
        // bytes gets 20. With the 1 MiB limit above, it never passes 2 MiB and 8 bytes.
        buffer.resize(std::size_t(e->byteSize()) * 2 + 8);
        dir->valueAt(e->tag, buffer.data());
        dir->intValueAt(e->tag, buffer.data());
    }
    std::uint8_t out[1024];
    // The template table has no count and ends at its terminator entry. The limit of 32 is on the
    // template's own count: 32 values of 8 bytes, TIFF's widest type, take 256 of the 1024 bytes.
    for (const TIFF_Entry* t = Exif_ExifIFDEntries; !t->terminator(); ++t)
        if (t->count <= 32)
            t->get(out, *dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    // Each way of opening gets a fresh stream and reader, so input that open refuses still has its
    // chance with openTiff.
    for (bool tiffOnly : {false, true}) {
        std::uint32_t n = std::uint32_t(bytes.size());
        FileStream stream;
        stream.open(bytes.data(), &n, false);
        Exif_UncompReader reader(stream);
        if ((tiffOnly ? reader.openTiff() : reader.open()) != 0)
            continue;
        for (const TIFF_Subfile* dir : {reader.ifd0(), reader.ifd1(), reader.exifIFD(), reader.gpsIFD(),
                                        reader.interoperabilityIFD(), reader.ifd1ExifIFD(), reader.ifd1GpsIFD()})
            readEvery(dir);
        reader.hasRGB();
        reader.imageWidth();
        reader.thumbnailWidth();
        std::uint8_t thumb[512];
        reader.getCompThumbnail(thumb, sizeof thumb);
    }
    return 0;
}
