#pragma once
// Reads an Exif TIFF file, or any TIFF stream (such as a re-headed maker note), held in a stream.
#include <cstdint>

#include "imaging/Exif_Reader.h"

class Exif_UncompReader : public Exif_Reader {
public:
    explicit Exif_UncompReader(IO_Stream& stream);

    short open();      // an Exif TIFF file: IFD0 must point at an Exif IFD
    short openTiff();  // any TIFF stream: IFD0 and its chain, no Exif IFD
    void close();

    // The TIFF header is at the start of the stream.
    std::uint32_t tiffHeaderPosition() const { return 0; }
    // "II" or "MM"; 0 while not open.
    std::uint16_t byteOrder() const { return m_storage.fileByteOrder(); }

    bool hasRGB() const;
    bool hasYCC() const;
    short imageWidth() const;
    short imageHeight() const;
    short imageOrientation() const;

private:
    short openAs(bool tiffOnly);
    bool photometricIs(std::uint32_t value) const;
    short dimension(std::uint16_t tag) const;

    TIFF_Storage m_storage;
};
