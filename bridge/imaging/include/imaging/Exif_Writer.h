#pragma once
// The common base of the Exif writers and copyists: the seven image file directories of an Exif structure,
// written in a fixed order with the pointer tags that link them, and the thumbnails in IFD1. A caller fills the
// directories between open and the write calls; the GPS, interoperability and thumbnail Exif and GPS
// directories are written only when they hold at least one tag.
#include <cstdint>

#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"
#include "imaging/TIFF_Entry.h"
#include "imaging/TIFF_Storage.h"
#include "imaging/TIFF_Subfile.h"

class Exif_Writer {
public:
    // Thumbnail kinds of writeThumbnail(image, type).
    static constexpr std::uint16_t kThumbnailRGB = 1, kThumbnailYCC422 = 2, kThumbnailYCC420 = 3, kThumbnailJPEG422 = 4,
                                   kThumbnailJPEG420 = 5;

    explicit Exif_Writer(IO_Stream& stream);
    ~Exif_Writer();
    Exif_Writer(const Exif_Writer&) = delete;
    Exif_Writer& operator=(const Exif_Writer&) = delete;

    short initializeSubfiles(TIFF_Storage& storage);
    void releaseSubfiles();
    short addImageEntries();
    short putImageEntries(TIFF_Storage& storage);
    short writeExifSubfile();
    short writeGPSSubfile();
    short addGPSEntries();
    short putGPSEntries(TIFF_Storage& storage);
    short writeThumbnail(const Image_RGB* thumbnail);
    short writeThumbnail(const Image_YCC* thumbnail);
    short writeThumbnailExifSubfile();
    short writeThumbnailGPSSubfile();
    short flushSubfile(TIFF_Subfile* subfile);
    short flushSubfiles();

    // The thumbnail family shared by every writer (types above).
    short setThumbnailScaleFactor(int scale);
    short writeThumbnail(const Image_RGB* thumbnail, std::uint16_t type);
    short writeThumbnail(const Image_YCC* thumbnail, std::uint16_t type);
    short writeThumbnail(void* dibOrPixMap, std::uint16_t type);
    short writeCompThumbnail(const Image_YCC* thumbnail);

    TIFF_Subfile* ifd0() const { return m_ifd0; }
    TIFF_Subfile* ifd1() const { return m_ifd1; }
    TIFF_Subfile* exifIFD() const { return m_exif; }
    TIFF_Subfile* gpsIFD() const { return m_gps; }
    TIFF_Subfile* ifd1ExifIFD() const { return m_ifd1Exif; }
    TIFF_Subfile* ifd1GpsIFD() const { return m_ifd1Gps; }
    TIFF_Subfile* interoperabilityIFD() const { return m_interop; }
    std::uint32_t thumbnailScaleFactor() const { return m_thumbnailScale; }

    static const TIFF_Entry theExifPointer[];
    static const TIFF_Entry theGPSPointer[];
    static const TIFF_Entry theInteroperabilityPointer[];
    static const TIFF_Entry thePixelDimensions[];

    static bool holdsTags(const TIFF_Subfile* subfile) { return subfile && subfile->count() > 0; }
    // Each entry q of table as q x scale / 1024, rounded half up and held to 1..255.
    static void scaleQuantizeTable(const short* table, std::uint32_t scale, short* out);

protected:
    // Writes dir (placed at the end) and points tag of `from` at it.
    static short writeLinked(TIFF_Subfile& dir, TIFF_Subfile& from, std::uint16_t tag);
    // An Image_YCC of layout (2, v) made from an RGB raster of the given type, width rounded up to even and
    // height up to a multiple of v; positioning 1 for v = 2.
    static short yccThumbnailOf(const Image_RGB& raster, short v, Image_YCC*& out);
    short writeYCCThumbnailOfType(const Image_YCC* thumbnail, std::uint16_t type);

    IO_Stream* m_stream;
    TIFF_Subfile* m_ifd0;
    TIFF_Subfile* m_ifd1;
    TIFF_Subfile* m_exif;
    TIFF_Subfile* m_gps;
    TIFF_Subfile* m_ifd1Exif;
    TIFF_Subfile* m_ifd1Gps;
    TIFF_Subfile* m_interop;
    const TIFF_Entry* m_imageTemplate;
    const TIFF_Entry* m_exifTemplate;
    std::uint32_t m_thumbnailScale;
    // The scaled tables of the last compressed thumbnail (luma, chroma), kept per writer so that writers on
    // different threads do not share them.
    short m_thumbnailTables[2][64];
};
