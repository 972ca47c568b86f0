/*
 * Reads a written file twice, with exiv2 and with our own Exif reader, and compares the two
 * results tag by tag. expectExiv2ReadsEveryTag loads both, passes each directory to
 * compareDirectory with exiv2's name for that group, and adds up the counts. The walk follows the
 * entries our reader found. Mismatches are gtest expectations, so the walk goes on to the next tag
 * after one fails.
 */
#include "ExifOracle.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Exif_CompReader.h"
#include "imaging/Exif_UncompReader.h"

namespace oracle {

namespace {

int compareDirectory(const TIFF_Subfile* dir, const char* group, const Exiv2::ExifData& exif, const char* name)
{
    // A directory the file does not have adds 0 and raises no failure.
    if (!dir)
        return 0;
    int compared = 0;
    for (std::uint16_t i = 0; i < dir->count(); ++i) {
        const TIFF_DirectoryEntry& e = *dir->indexAt(i);
        // exiv2 reports strip and thumbnail offsets in its own way; the structure is checked by the readers.
        if (e.tag == 273 || e.tag == 279 || e.tag == 513 || e.tag == 514)
            continue;
        const Exiv2::Exifdatum* found = nullptr;
        // There is no break, so if a group holds a tag twice the last match is compared.
        for (const auto& d : exif)
            if (d.tag() == e.tag && d.groupName() == group)
                found = &d;
        EXPECT_NE(found, nullptr) << name << ": " << group << " tag " << e.tag;
        if (!found)
            continue;
        // Counted before the checks below: the total says how many tags both readers found, not
        // how many agreed.
        ++compared;
        EXPECT_EQ(found->typeId(), Exiv2::TypeId(e.type)) << name << ": " << group << " tag " << e.tag;
        EXPECT_EQ(found->count(), e.count) << name << ": " << group << " tag " << e.tag;
        std::vector<std::uint8_t> value(std::max<std::size_t>(4, std::size_t(e.byteSize())));
        if (dir->valueAt(e.tag, value.data()) != 0)
            continue;
        // Bounded by both counts, so a count mismatch reported above cannot index past either
        // side.
        for (std::uint32_t k = 0; k < e.count && k < found->count(); ++k) {
            if (e.type == 3) {
                std::uint16_t v;
                std::memcpy(&v, &value[2 * k], 2);
                EXPECT_EQ(found->toLong(long(k)), v) << name << ": " << group << " tag " << e.tag << " #" << k;
            } else if (e.type == 4) {
                std::uint32_t v;
                std::memcpy(&v, &value[4 * k], 4);
                EXPECT_EQ(found->toLong(long(k)), v) << name << ": " << group << " tag " << e.tag << " #" << k;
            } else if (e.type == 5 || e.type == 10) {
                // Signed and unsigned rationals share this branch because only the bits are
                // compared: -1 is 0xFFFFFFFF on both sides.
                std::uint32_t v[2];
                std::memcpy(v, &value[8 * k], 8);
                const Exiv2::Rational r = found->toRational(long(k));
                EXPECT_EQ(std::uint32_t(r.first), v[0]) << name << ": " << group << " tag " << e.tag;
                EXPECT_EQ(std::uint32_t(r.second), v[1]) << name << ": " << group << " tag " << e.tag;
            } else if (e.type == 1 || e.type == 7) {
                EXPECT_EQ(found->toLong(long(k)), value[k]) << name << ": " << group << " tag " << e.tag << " #" << k;
            }
        }
        if (e.type == 2) {
            EXPECT_EQ(found->toString(), std::string(reinterpret_cast<const char*>(value.data())))
                << name << ": " << group << " tag " << e.tag;
        }
    }
    return compared;
}

}  // namespace

int expectExiv2ReadsEveryTag(const fixtures::Bytes& file, const char* name)
{
    Exiv2::ExifData exif;
    try {
        auto image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
        image->readMetadata();
        exif = image->exifData();
    } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": exiv2 refuses the file: " << e.what();
        return 0;
    }
    // The stream needs a writable buffer and the address of its size. Both are declared before the
    // stream and so outlive it.
    fixtures::Bytes copy = file;
    std::uint32_t size = std::uint32_t(copy.size());
    FileStream stream;
    stream.open(copy.data(), &size, false);
    // The readers have no virtual destructor: each is kept as what it is.
    Exif_CompReader comp(stream);
    Exif_UncompReader uncomp(stream);
    const Exif_Reader* reader = &comp;
    // A JPEG starts with 0xFF, a TIFF with 'I' or 'M', so a TIFF skips comp.open altogether. A
    // JPEG that comp refuses is tried as a TIFF too, and that failure is the one reported.
    if (copy.size() <= 2 || copy[0] != 0xFF || comp.open() != 0) {
        EXPECT_EQ(uncomp.open(), 0) << name;
        reader = &uncomp;
    }
    int compared = compareDirectory(reader->ifd0(), "Image", exif, name);
    compared += compareDirectory(reader->exifIFD(), "Photo", exif, name);
    compared += compareDirectory(reader->gpsIFD(), "GPSInfo", exif, name);
    compared += compareDirectory(reader->interoperabilityIFD(), "Iop", exif, name);
    compared += compareDirectory(reader->ifd1(), "Thumbnail", exif, name);
    return compared;
}

}  // namespace oracle
