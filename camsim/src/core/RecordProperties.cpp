// The camera's properties for settings carried as records and texts.
//
// Records that the host passes on without reading them travel as AUINT8 arrays of exactly their size, and the
// camera refuses a record of another length:
//   0xD375 the finder's guide grid: one 112-byte half (fourteen 64-bit words) per index 1 and 2; writable.
//   0xD17E the sports-finder crop frame: 64 bytes; read-only.
//   0xD226 the focus limiter's positions: 48 bytes; read-only.
//   0xD227 the focus limiter's ranges: the lower position as a signed 64-bit little-endian word, then the three
//          16-byte ranges (56 bytes); read-only.
//   0xD18B the custom white balances 1 to 5 by index: four 64-bit little-endian words (the measuring area's
//          position, its size code 1 to 6, a fourth word); writable.
// The names are texts of DCF file and folder names, so only the characters a DCF name may hold (A-Z, 0-9, '_'):
//   0xD365 the file-name prefix by colour space, index 1 sRGB and 2 Adobe RGB: four characters.
//   0xD180 the recording folder's name: the folder number 100 to 999 in three digits, then the five-character
//          suffix the user chooses ("100KRVLX").
// And the file numbering as an AUINT32 array, read-only:
//   0xD181 {numbering 1 continuous or 2 renewed per card, next file number 1 to 9999, folders on the card,
//          pictures in the recording folder}.
#include "PropertyGroups.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "PropertyDescriptions.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

using ptp::DevicePropDesc;
using ptp::PropValue;
namespace dt = ptp::dt;

constexpr std::size_t kFrameGuideHalfSize = 112, kCropAreaFrameSize = 64, kFocusLimiterAreaSize = 48,
                      kCustomWhiteBalanceSize = 32;
constexpr std::size_t kFileNamePrefixLength = 4, kFolderSuffixLength = 5;

// A record of size bytes, its little-endian 64-bit words given from the start (the rest zero).
std::vector<std::int64_t> recordBytes(std::size_t size, std::initializer_list<std::int64_t> words)
{
    std::vector<std::int64_t> bytes(size, 0);
    std::size_t at = 0;
    for (std::int64_t word : words) {
        const auto u = static_cast<std::uint64_t>(word);
        for (std::size_t i = 0; i < 8 && at < size; ++i, ++at)
            bytes[at] = static_cast<std::int64_t>((u >> (8 * i)) & 0xFF);
    }
    return bytes;
}

DevicePropDesc record(std::uint16_t code, bool writable, std::vector<std::int64_t> bytes)
{
    return array(code, dt::UInt8, writable, std::move(bytes));
}

std::function<bool(const PropValue&)> recordOfSize(std::size_t size)
{
    return [size](const PropValue& v) {
        auto* bytes = std::get_if<std::vector<std::int64_t>>(&v);
        return bytes && bytes->size() == size;
    };
}

bool dcfCharacters(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool validPrefix(const PropValue& v)
{
    auto* text = std::get_if<std::string>(&v);
    return text && text->size() == kFileNamePrefixLength && dcfCharacters(*text);
}

bool validFolderName(const PropValue& v)
{
    auto* text = std::get_if<std::string>(&v);
    if (!text || text->size() != 3 + kFolderSuffixLength)
        return false;
    const std::string number = text->substr(0, 3);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) && number >= "100" &&
           dcfCharacters(text->substr(3));
}

// A custom white balance: 32 bytes whose third word, the measuring area's size code, is 1 to 6.
bool validCustomWhiteBalance(const PropValue& v)
{
    if (!recordOfSize(kCustomWhiteBalanceSize)(v))
        return false;
    const auto& bytes = std::get<std::vector<std::int64_t>>(v);
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < 8; ++i)
        size |= static_cast<std::uint64_t>(bytes[16 + i]) << (8 * i);
    return size >= 1 && size <= 6;
}

}  // namespace

PropertyGroup recordProperties()
{
    using namespace prop;
    PropertyGroup g;
    g.properties = {
        record(FrameGuideGrid, true, recordBytes(kFrameGuideHalfSize, {})),
        record(CropAreaFrame, false, recordBytes(kCropAreaFrameSize, {})),
        record(FocusLimiterPositions, false, recordBytes(kFocusLimiterAreaSize, {})),
        record(FocusLimiterRanges, false, recordBytes(8 + kFocusLimiterAreaSize, {})),
        record(CustomWhiteBalance, true, recordBytes(kCustomWhiteBalanceSize, {0, 0, 3, 0})),
        text(FileNamePrefix, true, "KRVX"),
        text(FolderName, true, "100KRVLX"),
        array(FileNumbering, dt::UInt32, false, {1, 1, 1, 0}),
    };
    g.indexed = {{FrameGuideGrid, 2}, {CustomWhiteBalance, 5}, {FileNamePrefix, 2}};
    g.accepts.emplace_back(FrameGuideGrid, recordOfSize(kFrameGuideHalfSize));
    g.accepts.emplace_back(CustomWhiteBalance, validCustomWhiteBalance);
    g.accepts.emplace_back(FileNamePrefix, validPrefix);
    g.accepts.emplace_back(FolderName, validFolderName);
    return g;
}

}  // namespace camsim
