#pragma once
// What the tests read of a JPEG's Exif block: the numeric entries of its Exif directory and of the maker note the
// simulator writes (little-endian TIFF, "KORVALUX" maker note). Every offset is checked against the bytes held;
// anything malformed gives no answer.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace testsupport {

struct ExifNumber {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;  // 1 for SHORT and LONG entries
    double value() const { return denominator == 0 ? 0 : static_cast<double>(numerator) / denominator; }
};

struct ExifTags {
    std::map<std::uint16_t, ExifNumber> exif;       // the Exif directory's SHORT, LONG, RATIONAL and SRATIONAL
    std::map<std::uint16_t, ExifNumber> makerNote;  // the same of the maker note's directory
};

namespace exifdetail {

class Reader {
public:
    Reader(const std::vector<std::uint8_t>& bytes, std::size_t origin) : m_bytes(bytes), m_origin(origin) {}
    bool has(std::size_t at, std::size_t n) const { return at <= m_bytes.size() && n <= m_bytes.size() - at; }
    std::optional<std::uint32_t> u16(std::size_t at) const
    {
        if (!has(at, 2))
            return std::nullopt;
        return std::uint32_t(m_bytes[at]) | std::uint32_t(m_bytes[at + 1]) << 8;
    }
    std::optional<std::uint32_t> u32(std::size_t at) const
    {
        const auto low = u16(at), high = u16(at + 2);
        if (!low || !high)
            return std::nullopt;
        return *low | *high << 16;
    }
    // The numeric entries of the directory at offset (from the origin); with pointers, the LONG entries' values
    // (for the Exif pointer and the maker note's place).
    std::optional<std::map<std::uint16_t, ExifNumber>> directory(std::uint32_t offset,
                                                                 std::map<std::uint16_t, std::uint32_t>* places) const
    {
        const std::size_t at = m_origin + offset;
        const auto count = u16(at);
        if (!count)
            return std::nullopt;
        std::map<std::uint16_t, ExifNumber> out;
        for (std::uint32_t i = 0; i < *count; ++i) {
            const std::size_t entry = at + 2 + 12 * std::size_t(i);
            const auto tag = u16(entry), type = u16(entry + 2), n = u32(entry + 4), field = u32(entry + 8);
            if (!tag || !type || !n || !field)
                return std::nullopt;
            if (places)
                (*places)[static_cast<std::uint16_t>(*tag)] = *field;
            if (*n != 1)
                continue;
            if (*type == 3) {
                out[static_cast<std::uint16_t>(*tag)] = {*u16(entry + 8), 1};
            } else if (*type == 4) {
                out[static_cast<std::uint16_t>(*tag)] = {*field, 1};
            } else if (*type == 5 || *type == 10) {
                const auto num = u32(m_origin + *field), den = u32(m_origin + *field + 4);
                if (!num || !den)
                    return std::nullopt;
                if (*type == 5)
                    out[static_cast<std::uint16_t>(*tag)] = {*num, *den};
                else
                    out[static_cast<std::uint16_t>(*tag)] = {static_cast<std::int32_t>(*num),
                                                             static_cast<std::int32_t>(*den)};
            }
        }
        return out;
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_origin;
};

}  // namespace exifdetail

inline std::optional<ExifTags> readExifTags(const std::vector<std::uint8_t>& jpeg)
{
    static const std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    // The APP1 segment right after SOI.
    if (jpeg.size() < 4 + 2 + sizeof kExifHeader || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF ||
        jpeg[3] != 0xE1 || std::memcmp(&jpeg[6], kExifHeader, sizeof kExifHeader) != 0)
        return std::nullopt;
    const std::size_t tiff = 6 + 6;
    exifdetail::Reader reader(jpeg, tiff);
    const auto ifd0At = reader.u32(tiff + 4);
    std::map<std::uint16_t, std::uint32_t> places;
    if (!ifd0At || !reader.directory(*ifd0At, &places) || !places.count(0x8769))
        return std::nullopt;
    std::map<std::uint16_t, std::uint32_t> exifPlaces;
    auto exif = reader.directory(places[0x8769], &exifPlaces);
    if (!exif || !exifPlaces.count(0x927C))
        return std::nullopt;
    ExifTags tags;
    tags.exif = *exif;
    // The maker note: "KORVALUX", the LE offset of its directory, offsets from its own first byte.
    const std::size_t note = tiff + exifPlaces[0x927C];
    if (!reader.has(note, 12) || std::memcmp(&jpeg[note], "KORVALUX", 8) != 0)
        return std::nullopt;
    exifdetail::Reader noteReader(jpeg, note);
    const auto noteAt = noteReader.u32(note + 8);
    auto maker = noteAt ? noteReader.directory(*noteAt, nullptr) : std::nullopt;
    if (!maker)
        return std::nullopt;
    tags.makerNote = *maker;
    return tags;
}

// The maker note's numeric entry of that tag in a picture, or -1 when it has none.
inline std::int64_t makerNoteValue(const std::vector<std::uint8_t>& jpeg, std::uint16_t tag)
{
    const auto tags = readExifTags(jpeg);
    return tags && tags->makerNote.count(tag) ? tags->makerNote.at(tag).numerator : -1;
}

}  // namespace testsupport
