#pragma once
// Lookup tables of the ITU-R BT.601 full-range conversion (luma weights 0.299, 0.587, 0.114) used by JFIF and
// Exif, for the table variants of the colour converters. The pointers stay null until makeTables has run; until
// then the converter factories hand out the computed converters. makeTables must return before any converter
// is made (each pointer is stored before its table is filled).
#include <cstdint>

#include "ravel/RavelExport.h"

extern "C" {

RAVEL_EXPORT extern std::uint8_t* TR_RGB_TABLE;    // [Y x 256 + Cr]: R
RAVEL_EXPORT extern std::uint8_t* TB_RGB_TABLE;    // [Y x 256 + Cb]: B
RAVEL_EXPORT extern std::uint16_t* TRB_RGB_TABLE;  // [Cr x 256 + Cb]: t, the green offset 0..269
RAVEL_EXPORT extern std::uint8_t* TG_RGB_TABLE;    // [t x 256 + Y]: G
RAVEL_EXPORT extern std::uint8_t* TRGB_YCC_TABLE;  // YR, YG, YB (u16 x 256 each), CB, CR (u8 x 511 each)

}  // extern "C"

class Exif_MakeTable {
public:
    static constexpr int kYROffset = 0, kYGOffset = 512, kYBOffset = 1024, kCBOffset = 1536, kCROffset = 2047;
    static constexpr int kRGBToYCCBytes = 2558;

    void makeTables();
};
