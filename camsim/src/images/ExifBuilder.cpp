// The Exif block of every generated image: IFD0 (make, model, date), the Exif IFD (DateTimeOriginal, pixel
// dimensions, the maker note) and IFD1 describing the JPEG thumbnail that follows the directories.
#include "TiffWriter.h"
#include "camsim/ImageFactory.h"

namespace camsim {

// Returns the identifier, a 4-byte offset and one directory. That offset counts from the note's
// own first byte, so the note does not depend on where buildExif places it. kMakerNoteIdSize has
// to equal the length of the identifier, 8 bytes here.
std::vector<std::uint8_t> buildMakerNote(const ImageSpec& spec)
{
    IfdBuilder ifd;
    ifd.shortValue(kMakerTagFlag, spec.makerFlag)
        .longValue(kMakerTagShotCounter, spec.shot)
        .ascii(kMakerTagMediaPath, imageMediaPath(spec.shot, spec.format));
    std::vector<std::uint8_t> out = {'K', 'O', 'R', 'V', 'A', 'L', 'U', 'X'};
    constexpr std::uint32_t ifdOffset = kMakerNoteIdSize + 4;
    putLe32(out, ifdOffset);
    ifd.write(out, ifdOffset, 0);
    return out;
}

std::vector<std::uint8_t> buildExif(const ImageSpec& spec, std::span<const std::uint8_t> thumbnail)
{
    constexpr std::uint16_t kExifIfdPointer = 0x8769, kJpegOffset = 0x0201, kJpegLength = 0x0202;
    const std::string date = imageDateTime(spec.shot);

    IfdBuilder ifd0;
    ifd0.ascii(0x010F, "KORVALUX")
        .ascii(0x0110, spec.model)
        .shortValue(0x0112, 1)
        .rational(0x011A, 72, 1)
        .rational(0x011B, 72, 1)
        .shortValue(0x0128, 2)
        .ascii(0x0132, date)
        .longValue(kExifIfdPointer, 0);

    IfdBuilder exif;
    exif.undefined(0x9000, {'0', '2', '3', '2'}).ascii(0x9003, date).ascii(0x9004, date);
    if (spec.makerNote)
        exif.undefined(0x927C, buildMakerNote(spec));
    exif.shortValue(0xA001, 1).longValue(0xA002, spec.width).longValue(0xA003, spec.height);

    IfdBuilder ifd1;
    ifd1.shortValue(0x0103, 6)
        .longValue(kJpegOffset, 0)
        .longValue(kJpegLength, static_cast<std::uint32_t>(thumbnail.size()));

    // Positions count from the "II" byte-order mark, six bytes into the output, not from "Exif".
    // The sizes are final only once every entry has been added, which is why the two pointer
    // entries start as 0 and are set here.
    const std::uint32_t ifd0At = 8;
    const std::uint32_t exifAt = ifd0At + ifd0.size();
    const std::uint32_t ifd1At = exifAt + exif.size();
    const std::uint32_t thumbAt = ifd1At + ifd1.size();
    ifd0.setLong(kExifIfdPointer, exifAt);
    ifd1.setLong(kJpegOffset, thumbAt);

    std::vector<std::uint8_t> out = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    putLe32(out, ifd0At);
    // IFD0 links to IFD1 as the next directory; the Exif IFD is reached only through its pointer
    // entry, and 0 ends a chain. The writes must follow the order of the computed positions.
    ifd0.write(out, ifd0At, ifd1At);
    exif.write(out, exifAt, 0);
    ifd1.write(out, ifd1At, 0);
    out.insert(out.end(), thumbnail.begin(), thumbnail.end());
    return out;
}

}  // namespace camsim
