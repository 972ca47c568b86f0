#include "ImageContainers.h"
#include "TiffWriter.h"

#include <cstring>

namespace camsim {
namespace {

constexpr std::uint16_t kJpegItem = 1, kExifItem = 2;

// Appends with resize and memcpy: vector::insert of short ranges trips false overflow warnings in g++ 12.
void append(std::vector<std::uint8_t>& out, const void* data, std::size_t n)
{
    if (n == 0)
        return;
    const std::size_t old = out.size();
    out.resize(old + n);
    std::memcpy(out.data() + old, data, n);
}
void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> more)
{
    append(out, more.data(), more.size());
}
void putType(std::vector<std::uint8_t>& out, const char* fourcc) { append(out, fourcc, 4); }

std::vector<std::uint8_t> box(const char* type, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> out;
    putBe32(out, static_cast<std::uint32_t>(8 + payload.size()));
    putType(out, type);
    append(out, payload);
    return out;
}

std::vector<std::uint8_t> fullBox(const char* type, std::uint8_t version, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> p = {version, 0, 0, 0};
    append(p, payload);
    return box(type, p);
}

std::vector<std::uint8_t> infe(std::uint16_t id, const char* type)
{
    std::vector<std::uint8_t> p;
    putBe16(p, id);
    putBe16(p, 0);  // protection index
    putType(p, type);
    p.push_back(0);  // empty item name
    return fullBox("infe", 2, p);
}

// iloc version 0 with 4-byte offsets and lengths and no base offset; one extent per item.
std::vector<std::uint8_t> iloc(std::uint32_t exifAt, std::uint32_t exifLen, std::uint32_t jpegAt, std::uint32_t jpegLen)
{
    std::vector<std::uint8_t> p;
    putBe16(p, 0x4400);
    putBe16(p, 2);
    struct Extent {
        std::uint16_t id;
        std::uint32_t at, len;
    };
    for (const Extent& e : {Extent{kJpegItem, jpegAt, jpegLen}, Extent{kExifItem, exifAt, exifLen}}) {
        const auto [id, at, len] = e;
        putBe16(p, id);
        putBe16(p, 0);  // data reference index: this file
        putBe16(p, 1);  // one extent
        putBe32(p, at);
        putBe32(p, len);
    }
    return fullBox("iloc", 0, p);
}

std::vector<std::uint8_t> meta(const ImageSpec& spec, std::uint32_t exifAt, std::uint32_t exifLen, std::uint32_t jpegAt,
                               std::uint32_t jpegLen)
{
    std::vector<std::uint8_t> hdlr(4, 0);
    putType(hdlr, "pict");
    hdlr.resize(hdlr.size() + 13, 0);  // reserved words and an empty name
    std::vector<std::uint8_t> pitm;
    putBe16(pitm, kJpegItem);
    std::vector<std::uint8_t> iinf;
    putBe16(iinf, 2);
    append(iinf, infe(kJpegItem, "jpeg"));
    append(iinf, infe(kExifItem, "Exif"));
    std::vector<std::uint8_t> cdsc;  // the Exif item describes the JPEG item
    putBe16(cdsc, kExifItem);
    putBe16(cdsc, 1);
    putBe16(cdsc, kJpegItem);
    std::vector<std::uint8_t> ispe;
    putBe32(ispe, spec.width);
    putBe32(ispe, spec.height);
    std::vector<std::uint8_t> ipma;
    putBe32(ipma, 1);
    putBe16(ipma, kJpegItem);
    ipma.push_back(1);
    ipma.push_back(0x81);  // essential, property 1
    std::vector<std::uint8_t> iprp = box("ipco", fullBox("ispe", 0, ispe));
    append(iprp, fullBox("ipma", 0, ipma));

    std::vector<std::uint8_t> p;
    append(p, fullBox("hdlr", 0, hdlr));
    append(p, fullBox("pitm", 0, pitm));
    append(p, iloc(exifAt, exifLen, jpegAt, jpegLen));
    append(p, fullBox("iinf", 0, iinf));
    append(p, fullBox("iref", 0, box("cdsc", cdsc)));
    append(p, box("iprp", iprp));
    return fullBox("meta", 0, p);
}

}  // namespace

std::vector<std::uint8_t> buildHeif(const ImageSpec& spec, std::span<const std::uint8_t> exif,
                                    std::span<const std::uint8_t> jpeg, std::uint64_t extraMdat)
{
    std::vector<std::uint8_t> ftyp;
    putType(ftyp, "heic");
    putBe32(ftyp, 0);
    putType(ftyp, "mif1");
    putType(ftyp, "heic");
    std::vector<std::uint8_t> out = box("ftyp", ftyp);

    // The Exif item: a 4-byte offset to the TIFF header (6, past "Exif\0\0"), then the APP1 payload.
    std::vector<std::uint8_t> exifItem;
    putBe32(exifItem, 6);
    append(exifItem, exif);

    // The meta box has the same size whatever the offsets, so lay it out once to learn where mdat starts.
    const std::size_t metaSize = meta(spec, 0, 0, 0, 0).size();
    const auto mdatAt = static_cast<std::uint32_t>(out.size() + metaSize);
    const std::uint32_t exifAt = mdatAt + 8;
    const auto exifLen = static_cast<std::uint32_t>(exifItem.size());
    const std::uint32_t jpegAt = exifAt + exifLen;
    append(out, meta(spec, exifAt, exifLen, jpegAt, static_cast<std::uint32_t>(jpeg.size())));
    putBe32(out, static_cast<std::uint32_t>(8 + exifItem.size() + jpeg.size() + extraMdat));
    putType(out, "mdat");
    append(out, exifItem);
    append(out, jpeg);
    return out;
}

}  // namespace camsim
