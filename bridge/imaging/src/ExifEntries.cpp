/*
 * Constant templates for the tag directories of an Exif block: for several kinds of image, which
 * tags a directory may hold, with the type, count and, where there is one, a default value of
 * each. A row is a tag number, a type that may carry a flag, a count of values (not bytes) and a
 * pointer to the default, null where the template supplies none. Rows used by several
 * main-directory tables are macros, so an edit to one reaches each table that names it. The tables
 * carry no length; a reader walks a table from its first row until it meets the all-zero end row.
 */
#include "imaging/ExifEntries.h"

#include "imaging/TIFF_Storage.h"

namespace {

// Stands in the type field of tags for which TIFF accepts more than one integer width, such as
// image sizes and strip offsets. A row with it does not settle how wide the stored number is.
constexpr std::uint16_t ANY = TIFF_AnyInteger;
// TIFF's own type codes, as written in a directory entry. One value takes 1 byte for BYTE, ASCII
// and UNDEFINED, 2 for SHORT, 4 for LONG and 8 for the two rationals, so a row of six RATIONAL
// values describes 48 bytes.
constexpr std::uint16_t BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SRATIONAL = 10, UNDEFINED = 7;
// A flag joined to the type with a bitwise or, also to ANY. Code that compares a row's type with a
// plain code such as ASCII has to take the flag out first, or the comparison fails for the flagged
// rows.
constexpr std::uint16_t VAR = TIFF_VariableCount;

// Values the rows point at.
const std::uint16_t kBitsPerSample[3] = {8, 8, 8};
// Shared by many rows, so changing one of these numbers changes every tag that points at it; a tag
// that needs another default should get its own constant. They are 16 bits wide and fit SHORT rows
// only: a LONG row pointing here would have its reader take two bytes too many.
const std::uint16_t kOne = 1, kTwo = 2, kThree = 3, kZero = 0;
// The largest 32-bit number, 2^32 - 1, which is TIFF's default and means that the whole image is
// one strip. It does not fit in a SHORT, hence the wider constant.
const std::uint32_t kRowsPerStrip = 4294967295u;
// Horizontal factor first, then vertical: one pair of chroma samples serves a block of 2 x 2
// pixels, so 16 x 16 luma samples go with 8 x 8 samples of each chroma component.
const std::uint16_t kSubSampling[2] = {2, 2};
// CIE x, then y, each as numerator and denominator: 2831/10000 is 0.2831 and 2970/10000 is 0.2970.
const TIFF_Rational kWhitePoint[2] = {{2831, 10000}, {2970, 10000}};
// Three x, y pairs in the order red, green, blue. Red is (0.625, 0.340), green (0.280, 0.595) and
// blue (0.155, 0.070); the order is part of the tag's meaning, so the pairs must not be
// rearranged.
const TIFF_Rational kPrimaries[6] = {{625, 1000}, {340, 1000}, {280, 1000}, {595, 1000}, {155, 1000}, {70, 1000}};
// The weights of red, green and blue in luma. Their numerators add up to 299 + 587 + 114 = 1000,
// so white with all components at 255 gives a luma of 255; a changed set has to keep that sum.
const TIFF_Rational kCoefficients[3] = {{299, 1000}, {587, 1000}, {114, 1000}};
// One black and white pair for each of Y, Cb and Cr. Luma runs from 0 to 255, while chroma has its
// neutral point at 128, so the pairs for Cb and Cr start there instead of at 0.
const TIFF_Rational kBlackWhiteYCC[6] = {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}};
// The same layout for red, green and blue, where each component has its black at 0 and its white
// at 255.
const TIFF_Rational kBlackWhiteRGB[6] = {{0, 1}, {255, 1}, {0, 1}, {255, 1}, {0, 1}, {255, 1}};
// 720000/10000 is 72, read together with the inch unit in the mandatory tables as 72 pixels per
// inch.
const TIFF_Rational kResolution = {720000, 10000};

// Entry i is 65535 x (i / 255)^2.2, to the nearest integer.
const std::uint16_t kTransferCurve[256] = {
    0,     0,     2,     4,     7,     11,    17,    24,    32,    42,    53,    65,    79,    94,    111,   129,
    148,   169,   192,   216,   242,   270,   299,   330,   362,   396,   432,   469,   508,   549,   591,   635,
    681,   729,   779,   830,   883,   938,   995,   1053,  1113,  1175,  1239,  1305,  1373,  1443,  1514,  1587,
    1663,  1740,  1819,  1900,  1983,  2068,  2155,  2243,  2334,  2427,  2521,  2618,  2717,  2817,  2920,  3024,
    3131,  3240,  3350,  3463,  3578,  3694,  3813,  3934,  4057,  4182,  4309,  4438,  4570,  4703,  4838,  4976,
    5115,  5257,  5401,  5547,  5695,  5845,  5998,  6152,  6309,  6468,  6629,  6792,  6957,  7124,  7294,  7466,
    7640,  7816,  7994,  8175,  8358,  8543,  8730,  8919,  9111,  9305,  9501,  9699,  9900,  10102, 10307, 10515,
    10724, 10936, 11150, 11366, 11585, 11806, 12029, 12254, 12482, 12712, 12944, 13179, 13416, 13655, 13896, 14140,
    14386, 14635, 14885, 15138, 15394, 15652, 15912, 16174, 16439, 16706, 16975, 17247, 17521, 17798, 18077, 18358,
    18642, 18928, 19216, 19507, 19800, 20095, 20393, 20694, 20996, 21301, 21609, 21919, 22231, 22546, 22863, 23182,
    23504, 23829, 24156, 24485, 24817, 25151, 25487, 25826, 26168, 26512, 26858, 27207, 27558, 27912, 28268, 28627,
    28988, 29351, 29717, 30086, 30457, 30830, 31206, 31585, 31966, 32349, 32735, 33124, 33514, 33908, 34304, 34702,
    35103, 35507, 35913, 36321, 36732, 37146, 37562, 37981, 38402, 38825, 39252, 39680, 40112, 40546, 40982, 41421,
    41862, 42306, 42753, 43202, 43654, 44108, 44565, 45025, 45487, 45951, 46418, 46888, 47360, 47835, 48313, 48793,
    49275, 49761, 50249, 50739, 51232, 51728, 52226, 52727, 53230, 53736, 54245, 54756, 55270, 55787, 56306, 56828,
    57352, 57879, 58409, 58941, 59476, 60014, 60554, 61097, 61642, 62190, 62741, 63295, 63851, 64410, 64971, 65535,
};

// The order of the channels in the compressed data, by Exif's codes: 1 is Y, 2 is Cb, 3 is Cr, and
// 0 says that there is no fourth component.
const std::uint8_t kComponentsConfiguration[4] = {1, 2, 3, 0};
// Exif's code for a digital still camera. The tag is UNDEFINED with a count of 1, so the value is
// a single byte and not a SHORT.
const std::uint8_t kFileSource = 3;
// Exif's code for a directly photographed image, again a single byte.
const std::uint8_t kSceneType = 1;

const std::uint8_t kGPSVersion[4] = {2, 2, 0, 0};
// A separate constant because the altitude reference is a BYTE. Pointing that row at the 16-bit
// zero would tie a one-byte value to a two-byte object.
const std::uint8_t kZeroByte = 0;
// Degrees, minutes and seconds, each a fraction of its own. Here 132/100 gives 1.32 seconds, the
// denominator of 100 keeping two decimals. The hemisphere is not in the numbers but in the
// reference row just before this one in the GPS table.
const TIFF_Rational kLatitude[3] = {{35, 1}, {48, 1}, {132, 100}};
// Same form as the latitude, with 140/100 for 1.40 seconds; its reference row is the one that says
// east.
const TIFF_Rational kLongitude[3] = {{139, 1}, {35, 1}, {140, 100}};
// A zero still needs a nonzero denominator, as 0/0 has no value. The three zero fractions are
// numerically equal and differ only in the precision their denominators express.
const TIFF_Rational kZeroOverOne = {0, 1};
// Hours, minutes and seconds, each a fraction, so this is midnight.
const TIFF_Rational kTimeStamp[3] = {{0, 1}, {0, 1}, {0, 1}};
// Used for both the dilution of precision and the speed, so a new default for one of them needs
// its own constant.
const TIFF_Rational kZeroOverTen = {0, 10};
// Used for both the direction of movement and the direction of the image, in hundredths of a
// degree.
const TIFF_Rational kZeroOverHundred = {0, 100};
// Degrees, minutes and seconds again, but with tenths of a second: 238/10 is 23.8.
const TIFF_Rational kDestLatitude[3] = {{35, 1}, {39, 1}, {238, 10}};
// The last fraction, 208/10, is 20.8 seconds.
const TIFF_Rational kDestLongitude[3] = {{139, 1}, {43, 1}, {208, 10}};
// 15000/100 is 150 degrees. Row 23 of the GPS table, with "M", makes it a bearing from magnetic
// north.
const TIFF_Rational kDestBearing = {15000, 100};
// 178/10 is 17.8, in the unit given by row 25 of the GPS table, where "K" stands for kilometres.
const TIFF_Rational kDestDistance = {178, 10};
const std::uint8_t kInteropVersion[4] = {0, 1, 0, 0};
// The 64-byte rows carry 64 bytes of value, so that storing them never reads past the text.
const char kSatellites[64] = "";
// The initialiser sets five letters and the language fills the other 59 bytes with zeros, so the
// text is terminated inside the 64 bytes that its row declares.
const char kMapDatum[64] = "TOKYO";

}  // namespace

extern "C" {

// Four digit characters without a terminating NUL, as the UNDEFINED type with a count of 4
// expects, so this must not be handed to string functions. The extern "C" braces alone do not
// export a const array: it keeps internal linkage unless an earlier declaration of it says extern.
const std::uint8_t Exif_Version[4] = {'0', '2', '3', '0'};
// Characters again, for version 1.0, and also without a NUL. Both the mandatory and the full Exif
// directory tables point at it.
const std::uint8_t FlashPixVersion[4] = {'0', '1', '0', '0'};

// Rows shared by the IFD0 templates, by name.
#define ROW_ImageWidth                                                                                                 \
    {                                                                                                                  \
        256, ANY, 1, nullptr                                                                                           \
    }
// Height and width come from the image at hand, so their rows have no default. TIFF lets either be
// SHORT or LONG, which is why the type is left open.
#define ROW_ImageLength                                                                                                \
    {                                                                                                                  \
        257, ANY, 1, nullptr                                                                                           \
    }
// One depth for each component. The count of 3 has to agree with SamplesPerPixel, so a template
// for a single-channel image would need other rows for both.
#define ROW_BitsPerSample                                                                                              \
    {                                                                                                                  \
        258, SHORT, 3, kBitsPerSample                                                                                  \
    }
// In the uncompressed templates the value 1 is TIFF's code for no compression.
#define ROW_Compression                                                                                                \
    {                                                                                                                  \
        259, SHORT, 1, &kOne                                                                                           \
    }
// No default, because the RGB and the YCbCr template share this row and the tag is what tells the
// two apart: TIFF uses 2 for RGB and 6 for YCbCr.
#define ROW_Photometric                                                                                                \
    {                                                                                                                  \
        262, SHORT, 1, nullptr                                                                                         \
    }
// For a text row the count of 1 is only a placeholder, and the flag says that the real count
// varies. TIFF counts the terminating NUL, so a text of 10 letters has a count of 11.
#define ROW_ImageDescription                                                                                           \
    {                                                                                                                  \
        270, ASCII | VAR, 1, nullptr                                                                                   \
    }
#define ROW_Make                                                                                                       \
    {                                                                                                                  \
        271, ASCII | VAR, 1, nullptr                                                                                   \
    }
#define ROW_Model                                                                                                      \
    {                                                                                                                  \
        272, ASCII | VAR, 1, nullptr                                                                                   \
    }
// One offset for each strip, so the count depends on how the image is cut up; with the default
// RowsPerStrip it is 1. The offsets are known only once the layout of the output is settled, hence
// the null value.
#define ROW_StripOffsets                                                                                               \
    {                                                                                                                  \
        273, ANY | VAR, 1, nullptr                                                                                     \
    }
// The value 1 means that the first row is the top of the picture and the first column its left
// side, so a viewer shows the pixels as stored, without turning or mirroring them.
#define ROW_Orientation                                                                                                \
    {                                                                                                                  \
        274, SHORT, 1, &kOne                                                                                           \
    }
// Three components per pixel, for RGB and YCbCr alike. It goes with the three depths in
// BitsPerSample.
#define ROW_SamplesPerPixel                                                                                            \
    {                                                                                                                  \
        277, SHORT, 1, &kThree                                                                                         \
    }
// The type is open because TIFF allows SHORT or LONG here, but this default can only be stored as
// LONG.
#define ROW_RowsPerStrip                                                                                               \
    {                                                                                                                  \
        278, ANY, 1, &kRowsPerStrip                                                                                    \
    }
// Runs parallel to StripOffsets: entry n is the size in bytes of the strip that starts at offset
// n, so both tags must end up with the same count.
#define ROW_StripByteCounts                                                                                            \
    {                                                                                                                  \
        279, ANY | VAR, 1, nullptr                                                                                     \
    }
// Has no default here, whereas the mandatory tables for compressed and RGB images list the same
// tag with 72. That is why those tables spell the row out instead of using this macro.
#define ROW_XResolution                                                                                                \
    {                                                                                                                  \
        282, RATIONAL, 1, nullptr                                                                                      \
    }
// Shares its unit with XResolution, since there is only one ResolutionUnit tag for both.
#define ROW_YResolution                                                                                                \
    {                                                                                                                  \
        283, RATIONAL, 1, nullptr                                                                                      \
    }
// The value 1 means interleaved components, stored pixel by pixel as R, G, B, R, G, B. Storing
// each component as a plane of its own would take the value 2 and separate strips for each
// component.
#define ROW_Planar                                                                                                     \
    {                                                                                                                  \
        284, SHORT, 1, &kOne                                                                                           \
    }
// The value 2 is the inch. Changing it to 3, the centimetre, without converting the resolutions
// would turn 72 per inch into 72 per centimetre, about 183 per inch.
#define ROW_ResolutionUnit                                                                                             \
    {                                                                                                                  \
        296, SHORT, 1, &kTwo                                                                                           \
    }
// With 8 bits per sample a curve has 2^8 = 256 entries, and one curve serves all three components;
// three separate curves would need a count of 768, which the flag leaves room for. For a sample of
// 128 the entry is 14386, as 65535 x (128 / 255)^2.2 is about 14386.
#define ROW_TransferFunction                                                                                           \
    {                                                                                                                  \
        301, SHORT | VAR, 256, kTransferCurve                                                                          \
    }
#define ROW_Software                                                                                                   \
    {                                                                                                                  \
        305, ASCII | VAR, 1, nullptr                                                                                   \
    }
// Exif writes the time as "YYYY:MM:DD HH:MM:SS", which is 19 characters and a NUL, so a complete
// value has a count of 20. The 1 in the row is the placeholder used for all varying texts.
#define ROW_DateTime                                                                                                   \
    {                                                                                                                  \
        306, ASCII | VAR, 1, nullptr                                                                                   \
    }
#define ROW_Artist                                                                                                     \
    {                                                                                                                  \
        315, ASCII | VAR, 1, nullptr                                                                                   \
    }
// The count is in rationals: 2 values of 8 bytes each make 16 bytes. That is more than the 4 bytes
// a directory entry can hold itself, so in a file the values lie elsewhere and the entry holds
// their offset.
#define ROW_WhitePoint                                                                                                 \
    {                                                                                                                  \
        318, RATIONAL, 2, kWhitePoint                                                                                  \
    }
// Six rationals, two for each primary, 48 bytes in all. They describe the same colour space as the
// white point, so the two defaults belong together and should be changed together.
#define ROW_Primaries                                                                                                  \
    {                                                                                                                  \
        319, RATIONAL, 6, kPrimaries                                                                                   \
    }
// Where the JPEG data of the thumbnail starts. It is an offset, known only when the directories
// before it have their final size, so the template can give no value.
#define ROW_JPEGFormat                                                                                                 \
    {                                                                                                                  \
        513, LONG, 1, nullptr                                                                                          \
    }
// The size in bytes of that JPEG data. It is meaningful only together with the offset, and the
// thumbnail table is the one that lists the pair.
#define ROW_JPEGFormatLength                                                                                           \
    {                                                                                                                  \
        514, LONG, 1, nullptr                                                                                          \
    }
// Needed to turn YCbCr back into RGB, so the row is in the tables for compressed and YCbCr images
// and absent from the RGB one.
#define ROW_Coefficients                                                                                               \
    {                                                                                                                  \
        529, RATIONAL, 3, kCoefficients                                                                                \
    }
// Used by the uncompressed YCbCr template alone. In a JPEG image the sampling factors are in the
// frame header, so the compressed templates leave the tag out.
#define ROW_SubSampling                                                                                                \
    {                                                                                                                  \
        530, SHORT, 2, kSubSampling                                                                                    \
    }
// The value 1 puts each chroma sample in the centre of the block of luma samples it covers; 2
// would place it level with the first of them. It makes sense only where there is chroma, so the
// RGB table omits it.
#define ROW_Positioning                                                                                                \
    {                                                                                                                  \
        531, SHORT, 1, &kOne                                                                                           \
    }
// This row and the next have the same tag, 532, and differ only in their defaults. A table takes
// the one for its colour model and must not list both, or the tag would occur twice.
#define ROW_BlackWhiteYCC                                                                                              \
    {                                                                                                                  \
        532, RATIONAL, 6, kBlackWhiteYCC                                                                               \
    }
#define ROW_BlackWhiteRGB                                                                                              \
    {                                                                                                                  \
        532, RATIONAL, 6, kBlackWhiteRGB                                                                               \
    }
// The tag is above 32767, the largest signed 16-bit number, so tags must be kept and compared as
// unsigned. The same goes for the two pointer rows below.
#define ROW_Copyright                                                                                                  \
    {                                                                                                                  \
        33432, ASCII | VAR, 1, nullptr                                                                                 \
    }
// Holds the offset of the Exif directory, whose rows are templated further down. The offset
// depends on the space taken by what comes before it, so there is no default.
#define ROW_ExifPointer                                                                                                \
    {                                                                                                                  \
        34665, LONG, 1, nullptr                                                                                        \
    }
// The offset of the GPS directory, which GPS_Entries describes. It too exists only after layout.
#define ROW_GPSPointer                                                                                                 \
    {                                                                                                                  \
        34853, LONG, 1, nullptr                                                                                        \
    }
// Ends every table. The tag alone cannot mark the end, since GPS_Entries starts with a real tag 0;
// a reader has to look at the type or the count, neither of which is zero in a genuine row.
// Leaving this row out of a table would let a walk run past the array.
#define ROW_End                                                                                                        \
    {                                                                                                                  \
        0, 0, 0, nullptr                                                                                               \
    }

// For the main image of a JPEG file. Size, sample depth, compression and strips have no rows here,
// because the JPEG stream itself describes them. The remaining colour rows are the YCbCr ones.
const TIFF_Entry Exif_CompEntries[] = {ROW_ImageDescription, ROW_Make,         ROW_Model,          ROW_Orientation,
                                       ROW_XResolution,      ROW_YResolution,  ROW_ResolutionUnit, ROW_TransferFunction,
                                       ROW_Software,         ROW_DateTime,     ROW_Artist,         ROW_WhitePoint,
                                       ROW_Primaries,        ROW_Coefficients, ROW_Positioning,    ROW_BlackWhiteYCC,
                                       ROW_Copyright,        ROW_ExifPointer,  ROW_GPSPointer,     ROW_End};

// For uncompressed RGB pixels, so it includes what a JPEG stream would otherwise tell: dimensions,
// depth, compression and strips. There are no chroma rows, and black and white take the 0 to 255
// range for each component.
const TIFF_Entry Exif_UncompRGBEntries[] = {ROW_ImageWidth,
                                            ROW_ImageLength,
                                            ROW_BitsPerSample,
                                            ROW_Compression,
                                            ROW_Photometric,
                                            ROW_ImageDescription,
                                            ROW_Make,
                                            ROW_Model,
                                            ROW_StripOffsets,
                                            ROW_Orientation,
                                            ROW_SamplesPerPixel,
                                            ROW_RowsPerStrip,
                                            ROW_StripByteCounts,
                                            ROW_XResolution,
                                            ROW_YResolution,
                                            ROW_Planar,
                                            ROW_ResolutionUnit,
                                            ROW_TransferFunction,
                                            ROW_Software,
                                            ROW_DateTime,
                                            ROW_Artist,
                                            ROW_WhitePoint,
                                            ROW_Primaries,
                                            ROW_BlackWhiteRGB,
                                            ROW_Copyright,
                                            ROW_ExifPointer,
                                            ROW_GPSPointer,
                                            ROW_End};

// The RGB list with three rows added, for the conversion weights, the subsampling and the chroma
// position, and with tag 532 taking the YCbCr defaults. A row meant for all uncompressed images
// has to be added to both lists.
const TIFF_Entry Exif_UncompYCCEntries[] = {ROW_ImageWidth,
                                            ROW_ImageLength,
                                            ROW_BitsPerSample,
                                            ROW_Compression,
                                            ROW_Photometric,
                                            ROW_ImageDescription,
                                            ROW_Make,
                                            ROW_Model,
                                            ROW_StripOffsets,
                                            ROW_Orientation,
                                            ROW_SamplesPerPixel,
                                            ROW_RowsPerStrip,
                                            ROW_StripByteCounts,
                                            ROW_XResolution,
                                            ROW_YResolution,
                                            ROW_Planar,
                                            ROW_ResolutionUnit,
                                            ROW_TransferFunction,
                                            ROW_Software,
                                            ROW_DateTime,
                                            ROW_Artist,
                                            ROW_WhitePoint,
                                            ROW_Primaries,
                                            ROW_Coefficients,
                                            ROW_SubSampling,
                                            ROW_Positioning,
                                            ROW_BlackWhiteYCC,
                                            ROW_Copyright,
                                            ROW_ExifPointer,
                                            ROW_GPSPointer,
                                            ROW_End};

// The compressed list with three rows added: Compression, and the offset and length that locate
// the thumbnail's JPEG data. A change to the rows the two have in common has to be made in each of
// them.
const TIFF_Entry Exif_CompThumbnailEntries[] = {ROW_Compression,
                                                ROW_ImageDescription,
                                                ROW_Make,
                                                ROW_Model,
                                                ROW_Orientation,
                                                ROW_XResolution,
                                                ROW_YResolution,
                                                ROW_ResolutionUnit,
                                                ROW_TransferFunction,
                                                ROW_Software,
                                                ROW_DateTime,
                                                ROW_Artist,
                                                ROW_WhitePoint,
                                                ROW_Primaries,
                                                ROW_JPEGFormat,
                                                ROW_JPEGFormatLength,
                                                ROW_Coefficients,
                                                ROW_Positioning,
                                                ROW_BlackWhiteYCC,
                                                ROW_Copyright,
                                                ROW_ExifPointer,
                                                ROW_GPSPointer,
                                                ROW_End};

// The first two rows are written out because the shared resolution macros have null values, while
// here a default is needed. Together the rows say 72 pixels per inch in both directions.
const TIFF_Entry Exif_CompMandatoryEntries[] = {
    {282, RATIONAL, 1, &kResolution}, {283, RATIONAL, 1, &kResolution}, {296, SHORT, 1, &kTwo}, ROW_End};
// Has the same three rows as the compressed list but is an array of its own, so a new mandatory
// tag for RGB images does not affect compressed ones, and the other way round.
const TIFF_Entry Exif_RGBMandatoryEntries[] = {
    {282, RATIONAL, 1, &kResolution}, {283, RATIONAL, 1, &kResolution}, {296, SHORT, 1, &kTwo}, ROW_End};
// Contains nothing but the end row, so a walk stops at once and yields no tags. The row is still
// needed, both as the terminator and because C++ has no arrays without elements.
const TIFF_Entry Exif_YCCMandatoryEntries[] = {ROW_End};

// The ExifVersion row, 36864, has a null value, so a reader of this table finds the tag and its
// size but not the version itself. FlashPixVersion and ColorSpace do have defaults; for ColorSpace
// the value 1 means sRGB.
const TIFF_Entry Exif_ExifIFDMandatoryEntries[] = {
    {36864, UNDEFINED, 4, nullptr}, {40960, UNDEFINED, 4, FlashPixVersion}, {40961, SHORT, 1, &kOne}, ROW_End};

// Tags of the Exif directory, most of them about how the picture was taken and therefore without a
// default. Exposure program, metering mode, light source and flash default to 0, which Exif reads
// as unknown or not defined for the first three and as not fired for flash. Shutter speed,
// brightness and exposure bias are signed rationals, as they can be negative: a bias of -1/3 could
// not be stored as RATIONAL. Code that walks the table should not count on rising tag numbers, as
// 37396 stands after 41733.
const TIFF_Entry Exif_ExifIFDEntries[] = {{33434, RATIONAL, 1, nullptr},         // ExposureTime
                                          {33437, RATIONAL, 1, nullptr},         // FNumber
                                          {34850, SHORT, 1, &kZero},             // ExposureProgram
                                          {34852, ASCII | VAR, 1, nullptr},      // SpectralSensitivity
                                          {34855, SHORT | VAR, 1, nullptr},      // ISOSpeedRatings
                                          {34856, UNDEFINED | VAR, 1, nullptr},  // OECF
                                          {36864, UNDEFINED, 4, nullptr},        // ExifVersion
                                          {36867, ASCII | VAR, 1, nullptr},      // DateTimeOriginal
                                          {36868, ASCII | VAR, 1, nullptr},      // DateTimeDigitized
                                          {37121, UNDEFINED, 4, kComponentsConfiguration},
                                          {37122, RATIONAL, 1, nullptr},         // CompressedBitsPerPixel
                                          {37377, SRATIONAL, 1, nullptr},        // ShutterSpeedValue
                                          {37378, RATIONAL, 1, nullptr},         // ApertureValue
                                          {37379, SRATIONAL, 1, nullptr},        // BrightnessValue
                                          {37380, SRATIONAL, 1, nullptr},        // ExposureBiasValue
                                          {37381, RATIONAL, 1, nullptr},         // MaxApertureValue
                                          {37382, RATIONAL, 1, nullptr},         // SubjectDistance
                                          {37383, SHORT, 1, &kZero},             // MeteringMode
                                          {37384, SHORT, 1, &kZero},             // LightSource
                                          {37385, SHORT, 1, &kZero},             // Flash
                                          {37386, RATIONAL, 1, nullptr},         // FocalLength
                                          {37500, UNDEFINED | VAR, 1, nullptr},  // MakerNote
                                          {37510, UNDEFINED | VAR, 1, nullptr},  // UserComment
                                          {37520, ASCII | VAR, 1, nullptr},      // SubSecTime
                                          {37521, ASCII | VAR, 1, nullptr},      // SubSecTimeOriginal
                                          {37522, ASCII | VAR, 1, nullptr},      // SubSecTimeDigitized
                                          {40960, UNDEFINED, 4, FlashPixVersion},
                                          {40961, SHORT, 1, &kOne},              // ColorSpace
                                          {40962, LONG, 1, nullptr},             // PixelXDimension
                                          {40963, LONG, 1, nullptr},             // PixelYDimension
                                          {40964, ASCII, 13, nullptr},           // RelatedSoundFile
                                          {40965, LONG, 1, nullptr},             // Interoperability IFD pointer
                                          {41483, RATIONAL, 1, nullptr},         // FlashEnergy
                                          {41484, UNDEFINED | VAR, 1, nullptr},  // SpatialFrequencyResponse
                                          {41486, RATIONAL, 1, nullptr},         // FocalPlaneXResolution
                                          {41487, RATIONAL, 1, nullptr},         // FocalPlaneYResolution
                                          {41488, SHORT, 1, &kTwo},              // FocalPlaneResolutionUnit
                                          {41492, SHORT, 2, nullptr},            // SubjectLocation
                                          {41493, RATIONAL, 1, nullptr},         // ExposureIndex
                                          {41495, SHORT, 1, nullptr},            // SensingMethod
                                          {41728, UNDEFINED, 1, &kFileSource},
                                          {41729, UNDEFINED, 1, &kSceneType},
                                          {41730, UNDEFINED | VAR, 1, nullptr},  // CFAPattern
                                          {41731, RATIONAL, 1, nullptr},
                                          {41732, RATIONAL, 1, nullptr},
                                          {41733, SHORT, 1, &kTwo},
                                          {37396, SHORT, 4, nullptr},      // SubjectArea
                                          {41985, SHORT, 1, nullptr},      // CustomRendered
                                          {41986, SHORT, 1, nullptr},      // ExposureMode
                                          {41987, SHORT, 1, nullptr},      // WhiteBalance
                                          {41988, RATIONAL, 1, nullptr},   // DigitalZoomRatio
                                          {41989, SHORT, 1, nullptr},      // focal length in 35 mm equivalent
                                          {41990, SHORT, 1, nullptr},      // SceneCaptureType
                                          {41991, SHORT, 1, nullptr},      // GainControl
                                          {41992, SHORT, 1, nullptr},      // Contrast
                                          {41993, SHORT, 1, nullptr},      // Saturation
                                          {41994, SHORT, 1, nullptr},      // Sharpness
                                          {41995, UNDEFINED, 1, nullptr},  // DeviceSettingDescription
                                          {41996, SHORT, 1, nullptr},      // SubjectDistanceRange
                                          {42016, ASCII, 33, nullptr},     // ImageUniqueID
                                          ROW_End};

// The one-letter texts are stored with their NUL (count 2), as TIFF counts ASCII values: readers such as
// libtiff ignore a reference tag of count 1.
const TIFF_Entry GPS_Entries[] = {{0, BYTE, 4, kGPSVersion},
                                  {1, ASCII | VAR, 2, "N"},
                                  {2, RATIONAL, 3, kLatitude},
                                  {3, ASCII | VAR, 2, "E"},
                                  {4, RATIONAL, 3, kLongitude},
                                  {5, BYTE, 1, &kZeroByte},
                                  {6, RATIONAL, 1, &kZeroOverOne},
                                  {7, RATIONAL, 3, kTimeStamp},
                                  {8, ASCII | VAR, 64, kSatellites},
                                  {9, ASCII | VAR, 2, "V"},
                                  {10, ASCII | VAR, 2, "2"},
                                  {11, RATIONAL, 1, &kZeroOverTen},
                                  {12, ASCII | VAR, 2, "K"},
                                  {13, RATIONAL, 1, &kZeroOverTen},
                                  {14, ASCII | VAR, 2, "M"},
                                  {15, RATIONAL, 1, &kZeroOverHundred},
                                  {16, ASCII | VAR, 2, "M"},
                                  {17, RATIONAL, 1, &kZeroOverHundred},
                                  {18, ASCII | VAR, 64, kMapDatum},
                                  {19, ASCII | VAR, 2, "N"},
                                  {20, RATIONAL, 3, kDestLatitude},
                                  {21, ASCII | VAR, 2, "E"},
                                  {22, RATIONAL, 3, kDestLongitude},
                                  {23, ASCII | VAR, 2, "M"},
                                  {24, RATIONAL, 1, &kDestBearing},
                                  {25, ASCII | VAR, 2, "K"},
                                  {26, RATIONAL, 1, &kDestDistance},
                                  {27, UNDEFINED, 64, nullptr},
                                  {28, UNDEFINED, 64, nullptr},
                                  {29, ASCII, 11, nullptr},
                                  {30, SHORT, 1, &kZero},
                                  ROW_End};

// Tags of the interoperability directory, to which tag 40965 of the Exif directory points. Its tag
// numbers are a separate set: 1 and 2 here have nothing to do with 1 and 2 in GPS_Entries, so a
// tag can be looked up only together with its directory. The last three rows describe the format,
// width and height of a related image, which no template can know, so they have no default.
const TIFF_Entry Exif_InterOperabilityIFDEntries[] = {
    {1, ASCII | VAR, 1, "SEG"},      {2, UNDEFINED, 4, kInteropVersion},
    {4096, ASCII | VAR, 1, nullptr}, {4097, ANY, 1, nullptr},
    {4098, ANY, 1, nullptr},         ROW_End};

}  // extern "C"
