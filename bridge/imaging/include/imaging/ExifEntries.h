#pragma once
// The library's Exif tag templates, exported from the bridge as read-only data: writers add and fill tags with
// them, copyists use them as filters, readers take expected types, counts and defaults from their rows.
#include <cstdint>

#include "imaging/TIFF_Entry.h"
#include "ravel/RavelExport.h"

extern "C" {

RAVEL_EXPORT extern const std::uint8_t Exif_Version[4];     // "0230", no terminator
RAVEL_EXPORT extern const std::uint8_t FlashPixVersion[4];  // "0100", no terminator

// IFD0 templates.
RAVEL_EXPORT extern const TIFF_Entry Exif_CompEntries[];
RAVEL_EXPORT extern const TIFF_Entry Exif_UncompRGBEntries[];
RAVEL_EXPORT extern const TIFF_Entry Exif_UncompYCCEntries[];
RAVEL_EXPORT extern const TIFF_Entry Exif_CompThumbnailEntries[];
RAVEL_EXPORT extern const TIFF_Entry Exif_CompMandatoryEntries[];
RAVEL_EXPORT extern const TIFF_Entry Exif_RGBMandatoryEntries[];
RAVEL_EXPORT extern const TIFF_Entry Exif_YCCMandatoryEntries[];

// Exif IFD, GPS IFD and interoperability IFD templates.
RAVEL_EXPORT extern const TIFF_Entry Exif_ExifIFDMandatoryEntries[];
RAVEL_EXPORT extern const TIFF_Entry Exif_ExifIFDEntries[];
RAVEL_EXPORT extern const TIFF_Entry GPS_Entries[];
RAVEL_EXPORT extern const TIFF_Entry Exif_InterOperabilityIFDEntries[];

}  // extern "C"

// Tags the readers use.
namespace ExifTag {
constexpr std::uint16_t ImageWidth = 0x0100;
constexpr std::uint16_t ImageLength = 0x0101;
constexpr std::uint16_t PhotometricInterpretation = 0x0106;
constexpr std::uint16_t Orientation = 0x0112;
constexpr std::uint16_t JPEGInterchangeFormat = 0x0201;
constexpr std::uint16_t JPEGInterchangeFormatLength = 0x0202;
constexpr std::uint16_t ExifIFDPointer = 0x8769;
constexpr std::uint16_t GPSIFDPointer = 0x8825;
constexpr std::uint16_t ExifVersion = 0x9000;
constexpr std::uint16_t DateTimeOriginal = 0x9003;
constexpr std::uint16_t MakerNote = 0x927C;
constexpr std::uint16_t PixelXDimension = 0xA002;
constexpr std::uint16_t PixelYDimension = 0xA003;
constexpr std::uint16_t InteroperabilityIFDPointer = 0xA005;
}  // namespace ExifTag
