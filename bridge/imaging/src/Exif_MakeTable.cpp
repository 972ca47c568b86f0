/*
 * Fills the lookup tables for converting YCbCr to RGB and back, and publishes them through global
 * pointers. The pointers are null until makeTables has run, so it must come before a lookup
 * through them. Chroma indexes are biased by 128. Red and blue take one lookup each; green takes
 * two, as TRB_RGB_TABLE turns both chromas into a row number of TG_RGB_TABLE, which luma then
 * indexes.
 */
#include "imaging/Exif_MakeTable.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint8_t rTable[256 * 256];
std::uint8_t bTable[256 * 256];
std::uint16_t rbTable[256 * 256];
std::uint8_t gTable[270 * 256];
// The u16 luma parts come first, so the block is aligned for them.
alignas(2) std::uint8_t yccTable[Exif_MakeTable::kRGBToYCCBytes];

std::uint8_t roundClamp(double value)
{
    const int v = int(value + 0.5);
    return std::uint8_t(std::clamp(v, 0, 255));
}

}  // namespace

std::uint8_t* TR_RGB_TABLE = nullptr;
std::uint8_t* TB_RGB_TABLE = nullptr;
std::uint16_t* TRB_RGB_TABLE = nullptr;
std::uint8_t* TG_RGB_TABLE = nullptr;
std::uint8_t* TRGB_YCC_TABLE = nullptr;

void Exif_MakeTable::makeTables()
{
    const double kCr = 2 * (1 - 0.299), kCb = 2 * (1 - 0.114);
    const double kGb = 0.114 * kCb / 0.587, kGr = 0.299 * kCr / 0.587;

    TR_RGB_TABLE = rTable;
    for (int y = 0; y < 256; ++y)
        for (int c = 0; c < 256; ++c)
            rTable[y * 256 + c] = roundClamp(y + kCr * (c - 128));

    TG_RGB_TABLE = gTable;
    for (int t = 0; t < 270; ++t)
        for (int y = 0; y < 256; ++y)
            gTable[t * 256 + y] = std::uint8_t(std::clamp(y + 135 - t, 0, 255));

    TB_RGB_TABLE = bTable;
    for (int y = 0; y < 256; ++y)
        for (int c = 0; c < 256; ++c)
            bTable[y * 256 + c] = roundClamp(y + kCb * (c - 128));

    TRB_RGB_TABLE = rbTable;
    for (int cr = -128; cr < 128; ++cr)
        for (int cb = -128; cb < 128; ++cb) {
            // With both chromas 0, t is 135 and green equals luma. The sum runs from 0.04 at -128,
            // -128 to 269.9 at 127, 127, hence the 270 rows of gTable.
            const int t = int(kGb * cb + kGr * cr + 135.5);
            rbTable[(cr + 128) * 256 + (cb + 128)] = std::uint16_t(std::clamp(t, 0, 269));
        }

    TRGB_YCC_TABLE = yccTable;
    std::uint16_t luma[3][256];
    const double weights[3] = {0.299, 0.587, 0.114};
    // The parts are scaled by 256: 255 in all three gives 19519 + 38319 + 7442 = 65280, so a sum
    // still fits 16 bits.
    for (int part = 0; part < 3; ++part)
        for (int v = 0; v < 256; ++v)
            luma[part][v] = std::uint16_t(v * weights[part] * 256 + 0.5);
    std::memcpy(yccTable + kYROffset, luma, sizeof luma);
    for (int d = -255; d <= 255; ++d) {
        yccTable[kCBOffset + d + 255] = roundClamp(d / kCb + 128);
        yccTable[kCROffset + d + 255] = roundClamp(d / kCr + 128);
    }
}
