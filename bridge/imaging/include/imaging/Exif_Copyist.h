#pragma once
// Copyists rewrite an Exif file that an Exif reader has opened into a new stream without decoding the image:
// the directories are copied through the tag templates, thumbnail and image data byte for byte, and between
// openOn and the copy calls the caller may add or change tags in the new directories.
// - Exif_UncompCopyist: an Exif TIFF file from an Exif_UncompReader;
// - Exif_CompCopyist: a JPEG Exif file from an Exif_CompReader, with every tag the templates name;
// - Exif_CompCopyistEx: a JPEG Exif file keeping a small fixed set of tags, a JPEG thumbnail, and the
//   caller's APP2 segments in place of the source's.
// Calling order: openOn, optional tags, copySubfiles, copyThumbnail, copyImage, close (CopyistEx: openOn,
// optional setAPP2 and tags, copyCompThumbnail, copyImage, close).
#include <cstdint>
#include <memory>

#include "imaging/Exif_CompReader.h"
#include "imaging/Exif_UncompReader.h"
#include "imaging/Exif_Writer.h"

// Copies the strip data of one directory into another and records the new strip table there.
class TIFF_Copyist {
public:
    TIFF_Copyist(const TIFF_Subfile& source, TIFF_Subfile& destination) : m_source(&source), m_destination(&destination)
    {
    }

    short copy() const;

private:
    const TIFF_Subfile* m_source;
    TIFF_Subfile* m_destination;
};

class Exif_UncompCopyist : public Exif_Writer {
public:
    explicit Exif_UncompCopyist(IO_Stream& destination);
    ~Exif_UncompCopyist();

    short openOn(Exif_UncompReader& reader);
    short close();
    short copySubfiles();
    short copyThumbnail();
    short copyImage();

private:
    Exif_UncompReader* m_source;
    TIFF_Storage m_storage;
};

class Exif_CompCopyist : public Exif_Writer {
public:
    explicit Exif_CompCopyist(IO_Stream& destination);
    ~Exif_CompCopyist();

    short openOn(Exif_CompReader& reader);
    short close();
    void release();
    short copySubfiles();
    short copyThumbnail();
    short copyImage();
    short closeAPP1();

protected:
    // Stream position of the APP1 length field (the same in the source and the copy).
    std::uint32_t app1LengthPosition() const;
    // Moves the source cursor past its APP1 segment.
    short skipSourceAPP1();
    // Writes the APP1 length for a segment ending at n and returns the cursor there.
    short finishAPP1(std::uint32_t n);
    // Deletes the thumbnail directory and its own sub-directories and unlinks it from IFD0.
    short dropThumbnail();

    std::unique_ptr<IO_Substream> m_window;
    std::unique_ptr<TIFF_Storage> m_storage;  // on m_window
    Exif_CompReader* m_source;
};

class Exif_CompCopyistEx : public Exif_CompCopyist {
public:
    static constexpr int kMaxAPP2 = 512;

    explicit Exif_CompCopyistEx(IO_Stream& destination);

    short setAPP2(void* data, std::uint32_t size);
    short copyCompThumbnail();
    short copyThumbnailTags();
    short copyImageTags();
    short closeAPP1();
    short copyImage();

    static const TIFF_Entry theFixedIFD0Tags[];
    static const TIFF_Entry theFixedExifTags[];
    static const TIFF_Entry theFixedIFD1Tags[];

private:
    struct APP2 {
        const void* data;
        std::uint16_t size;
    };

    std::uint16_t m_app2Count;
    APP2 m_app2[kMaxAPP2];
};
