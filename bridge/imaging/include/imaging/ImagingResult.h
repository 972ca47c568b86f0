#pragma once
// Result codes of the image file library. Every fallible operation returns one of these as a 16-bit signed
// integer; 0 is success and nothing throws.
#include <cstdint>

namespace imaging {

constexpr short kOK = 0;
constexpr short kBadArgument = 1000;       // a request outside the data, a caller's buffer too small
constexpr short kWrongState = 1001;        // not open, already open, already read or placed
constexpr short kNoRoom = 1002;            // stream capacity, directory size or memory exhausted
constexpr short kUnsupported = 1003;       // an image kind or parameter the reader does not handle
constexpr short kZeroDenominator = 1004;   // a rational with a zero denominator (image coefficients)
constexpr short kThumbnailTooLong = 1007;  // a compressed thumbnail longer than 65,535 bytes
constexpr short kNoExif = 1100;            // no APP1 Exif segment or no Exif item
constexpr short kJpegWithoutExif = 1102;   // the information summary: a JPEG file without Exif data
constexpr short kTiffWithoutExif = 1103;   // the information summary: a TIFF file without Exif data
constexpr short kTiffStructure = 1200;     // header, byte order, magic, directory offset or size
constexpr short kWrongPhotometric = 1201;
constexpr short kTiffParameter = 1202;  // a tag of the wrong type or count, a value outside the data
constexpr short kTagAbsent = 1203;
constexpr short kTagPresent = 1204;
constexpr short kTagType = 1205;
constexpr short kTagCount = 1206;
constexpr short kNotBaselineJpeg = 1300;
constexpr short kBadJpegSegment = 1301;
constexpr short kBadHuffmanCode = 1302;  // an invalid code, a run beyond the block, or data that ended
constexpr short kBadHuffmanTable = 1303;
constexpr short kRestartOrder = 1304;  // a restart marker out of sequence
constexpr short kDataEnded = 1305;     // the compressed data ended (seen only inside the bit reader)

}  // namespace imaging
