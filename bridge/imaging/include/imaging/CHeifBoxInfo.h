#pragma once
// Walks the box structure of a HEIF file held in memory, copies the data of its first JPEG item and reports
// where its Exif item lies. It reads only the boxes it needs and never decodes image data.
#include <cstdint>
#include <map>

#include "imaging/IO_Stream.h"

namespace Pelagon::Heif {

class CHeifBoxInfo {
public:
    CHeifBoxInfo();
    virtual ~CHeifBoxInfo();
    CHeifBoxInfo(const CHeifBoxInfo&) = delete;
    CHeifBoxInfo& operator=(const CHeifBoxInfo&) = delete;

    // 0; -1 the data cannot be read as a stream; -4 no JPEG item; -5 its location is missing or its data
    // cannot be copied.
    int Analyze(char* data, std::uint64_t size);

    std::uint8_t* m_pJpegData;
    std::uint64_t m_nJpegSize;
    bool m_bHasExif;
    std::uint64_t m_nExifOffset;
    std::uint64_t m_nExifLength;

    // Each returns 0 or -2.
    int analyzeBoxData(std::uint64_t& boxSize);
    int readBoxHeader(std::uint64_t& size, std::uint32_t& type, bool& largeSize);
    int readFullBoxAdditionalData(short& version, std::uint32_t& flags);
    int readFileTypeBox(std::uint64_t payload);
    int readMetaBox(std::uint64_t payload);
    int readItemInfoBox();
    int readItemInfoEntryBox(std::uint64_t payload);
    int readItemReferenceBox(std::uint64_t payload);
    int readItemLocationBox();
    int readVariableLengthData(std::uint32_t byteCount, std::uint64_t& value);

private:
    struct Extent {
        std::uint64_t offset;
        std::uint64_t length;
    };

    int walk();
    bool skipTo(std::uint64_t position);
    // The first extent of item; false when none is recorded or it does not lie inside the file.
    bool firstExtentInFile(std::uint32_t item, Extent& extent) const;

    FileStream m_stream;
    std::uint64_t m_size;
    std::uint32_t m_jpegItemId;
    std::uint32_t m_exifItemId;
    // Only the first extent of each item is ever used, so only the first is kept.
    std::map<std::uint32_t, Extent> m_locations;
    int m_depth;
};

}  // namespace Pelagon::Heif
