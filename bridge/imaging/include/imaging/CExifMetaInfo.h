#pragma once
// The metadata reader the bridge calls on every image it reads from the camera (a JPEG, the JPEG embedded in
// a RAW file, or a HEIF file with the position of its Exif item). It works on a private copy of the image,
// opens the Exif data, and re-heads the camera's MakerNote as a small TIFF stream of its own so that
// maker-note tags are queried like any other directory. Results are plain ints; nothing throws.
//
// Results: 0 success; -1 a file that could not be opened or read, or a tag query that failed; -2 no memory for
// a copy; -3 no image held; -4 the Exif data could not be opened; -256 an unknown look value.
#include <cstdint>

#include "imaging/IO_Stream.h"

class Exif_CompReader;
class Exif_UncompReader;
class TIFF_Subfile;

class CExifMetaInfo {
public:
    CExifMetaInfo();
    virtual ~CExifMetaInfo();
    CExifMetaInfo(const CExifMetaInfo&) = delete;
    CExifMetaInfo& operator=(const CExifMetaInfo&) = delete;

    int Open(std::uint8_t* data, std::uint32_t size);
    int Open(const char* path);
    int OpenForHeifData(std::uint8_t* data, std::uint32_t size, std::uint64_t exifOffset, std::uint64_t exifLength);
    int Close();

    bool IsExif();
    bool IsExif(int* width, int* height);
    bool IsExifForHeif();
    int Init();
    int InitForHeif();
    int InitExifData(short& code);
    int Exit();

    // Tag queries on IFD0, the Exif IFD and the MakerNote IFD. The integer and rational forms answer only for
    // a tag holding a single value; the text form copies up to and including the first zero byte and fails
    // when the text and its terminator do not fit in size.
    int GetTIFFTagInfo(std::uint16_t tag, int* value);
    int GetTIFFTagInfo(std::uint16_t tag, std::uint16_t* value);
    int GetTIFFTagInfo(std::uint16_t tag, int* numerator, int* denominator);
    int GetTIFFTagInfo(std::uint16_t tag, std::uint32_t size, char* text);
    int GetExifTagInfo(std::uint16_t tag, int* value);
    int GetExifTagInfo(std::uint16_t tag, std::uint16_t* value);
    int GetExifTagInfo(std::uint16_t tag, int* numerator, int* denominator);
    int GetExifTagInfo(std::uint16_t tag, std::uint32_t size, char* text);
    int GetMakerNoteTagInfo(std::uint16_t tag, int* value);
    int GetMakerNoteTagInfo(std::uint16_t tag, std::uint16_t* value);
    int GetMakerNoteTagInfo(std::uint16_t tag, int* numerator, int* denominator);
    int GetMakerNoteTagInfo(std::uint16_t tag, std::uint32_t size, char* text);

    // out must hold 256 bytes.
    int GetCompressionMode(char* out);
    // out must hold 21 bytes.
    int GetLookModeName(char* out);
    // out must hold 18 bytes.
    int GetWBMode(char* out);
    int Yakubun(int numerator, int denominator, int* outNumerator, int* outDenominator);

    int GetTagInfo(TIFF_Subfile* dir, std::uint16_t tag, int* value);
    int GetTagInfo(TIFF_Subfile* dir, std::uint16_t tag, std::uint16_t* value);
    int GetTagInfo(TIFF_Subfile* dir, std::uint16_t tag, int* numerator, int* denominator);
    int GetTagInfo(TIFF_Subfile* dir, std::uint16_t tag, std::uint32_t size, char* text);

    std::uint8_t* m_pData;
    std::uint32_t m_dwDataSize;

    static constexpr const char* kDebugDumpFolder = "/tmp/kvdbg";
    static constexpr const char* kDebugDumpName = "raw.jpg";

private:
    int copyImage(const std::uint8_t* data, std::uint32_t size);
    void releaseReaders();
    int initReader(bool heif);
    bool probe(bool heif, int* width, int* height);

    FileStream m_imageStream;
    std::uint8_t m_imageStreamOpen;
    FileStream m_makerNoteStream;
    std::uint8_t m_makerNoteStreamOpen;
    Exif_CompReader* m_exifReader;
    Exif_UncompReader* m_makerNoteReader;
    TIFF_Subfile* m_ifd0;
    TIFF_Subfile* m_exifIFD;
    TIFF_Subfile* m_makerNoteIFD;
    std::uint64_t m_exifItemOffset;
    std::uint64_t m_exifItemLength;
    std::uint8_t* m_makerNote;
    std::uint32_t m_makerNoteSize;
};
