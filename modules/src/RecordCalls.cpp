#include "RecordCalls.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "PropertyCalls.h"
#include "PropertyValue.h"
#include "ptp/ByteReader.h"
#include "ptp/Codes.h"

namespace ombrix::module {

namespace {

// How the camera carries these settings:
//   guide grid       AUINT8[112] at index 1 and 2, one half each
//   crop frame       AUINT8[64]
//   limiter          AUINT8[48] positions; the ranges property AUINT8[56]: the lower position as a signed 64-bit
//                    little-endian word, then the 48 bytes of the ranges
//   custom WB        AUINT8[32] at index 1 to 5 for the white-balance modes 0x8008 to 0x800C
//   file-name prefix text at index 1 (sRGB) and 2 (Adobe RGB)
//   folder name      text of the DCF folder name: the folder number in three digits, then the suffix
//   file numbering   AUINT32[4], the four values of the call in its order (read as the array words of
//                    ValuePairCalls)

constexpr std::size_t kGuideGridHalfSize = 112, kCropAreaFrameSize = 64, kFocusLimiterAreaSize = 48,
                      kLowerPositionSize = 8, kCustomWhiteBalanceSize = 32;
// The callers' text buffers: the prefix's 8 bytes and the folder suffix's 6 (five characters), terminator included.
constexpr std::size_t kPrefixBufferSize = 8, kSuffixBufferSize = 6;
// The folder name's number: three digits before the suffix.
constexpr std::size_t kFolderNumberDigits = 3;
constexpr long kHighestFolderNumber = 999;
constexpr long kFirstCustomWhiteBalanceMode = 0x8008, kLastCustomWhiteBalanceMode = 0x800C;

constexpr std::uint16_t kByteRecord = ptp::dt::Array | ptp::dt::UInt8;

// A record of exactly size bytes from the camera.
std::optional<std::vector<std::uint8_t>> readRecord(RSDK_HANDLE camera, std::uint16_t property, std::size_t size,
                                                    std::uint32_t index = 0)
{
    const auto elements = readArray(camera, property, kByteRecord, index);
    if (!elements || elements->size() != size)
        return std::nullopt;
    return std::vector<std::uint8_t>(elements->begin(), elements->end());
}

long copyRecord(long apiCode, RSDK_HANDLE camera, std::uint8_t* out, std::size_t size, std::uint32_t index = 0)
{
    const auto property = propertyOfCall(apiCode, camera);
    if (out == nullptr || !property)
        return -1;
    const auto bytes = readRecord(camera, *property, size, index);
    if (!bytes)
        return -1;
    std::memcpy(out, bytes->data(), size);
    return 0;
}

long storeRecord(long apiCode, RSDK_HANDLE camera, const std::uint8_t* in, std::size_t size, std::uint32_t index)
{
    const auto property = propertyOfCall(apiCode, camera);
    if (in == nullptr || !property)
        return -1;
    return writeArray(camera, *property, kByteRecord, std::vector<std::int64_t>(in, in + size), index) ? 0 : -1;
}

// The camera's index for a call's selector: 1 to count, or nullopt for a selector outside first .. first+count-1.
std::optional<std::uint32_t> indexOf(long selector, long first, long count)
{
    if (selector < first || selector >= first + count)
        return std::nullopt;
    return static_cast<std::uint32_t>(selector - first + 1);
}

std::optional<std::uint32_t> halfIndex(long half) { return indexOf(half, 1, 2); }
std::optional<std::uint32_t> prefixIndex(long kind) { return indexOf(kind, 1, 2); }
std::optional<std::uint32_t> customWhiteBalanceIndex(long mode)
{
    return indexOf(mode, kFirstCustomWhiteBalanceMode, kLastCustomWhiteBalanceMode - kFirstCustomWhiteBalanceMode + 1);
}

// A text into a caller's buffer of size bytes with its terminator; one that does not fit is refused.
long copyText(const std::string& text, char* out, std::size_t size)
{
    if (out == nullptr || text.size() >= size || text.find('\0') != std::string::npos)
        return -1;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

// A caller's text that a buffer of size bytes could hold back; nullopt when it is longer.
std::optional<std::string> boundedText(const char* in, std::size_t size)
{
    if (in == nullptr)
        return std::nullopt;
    const std::size_t length = strnlen(in, size);
    if (length == size)
        return std::nullopt;
    return std::string(in, length);
}

// The folder number and suffix of a DCF folder name; nullopt when the camera's text is not one.
struct FolderName {
    long number;
    std::string suffix;
};

std::optional<FolderName> parseFolderName(const std::string& text)
{
    if (text.size() < kFolderNumberDigits)
        return std::nullopt;
    for (std::size_t i = 0; i < kFolderNumberDigits; ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    FolderName name{0, text.substr(kFolderNumberDigits)};
    std::from_chars(text.data(), text.data() + kFolderNumberDigits, name.number);
    return name;
}

}  // namespace

long getGuideGridHalf(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto index = halfIndex(args.value(0));
    return index ? copyRecord(apiCode, camera, args.pointer<std::uint8_t>(1), kGuideGridHalfSize, *index) : -1;
}

long setGuideGridHalf(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto index = halfIndex(args.value(0));
    return index ? storeRecord(apiCode, camera, args.pointer<const std::uint8_t>(1), kGuideGridHalfSize, *index) : -1;
}

long getCropAreaFrame(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    return copyRecord(apiCode, camera, args.pointer<std::uint8_t>(0), kCropAreaFrameSize);
}

long getFocusLimiterPositions(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    return copyRecord(apiCode, camera, args.pointer<std::uint8_t>(0), kFocusLimiterAreaSize);
}

long getFocusLimiterRanges(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    long* lower = args.pointer<long>(0);
    auto* ranges = args.pointer<std::uint8_t>(1);
    const auto property = propertyOfCall(apiCode, camera);
    if (lower == nullptr || ranges == nullptr || !property)
        return -1;
    const auto bytes = readRecord(camera, *property, kLowerPositionSize + kFocusLimiterAreaSize);
    if (!bytes)
        return -1;
    ptp::ByteReader reader(bytes->data(), bytes->size());
    const auto position = static_cast<std::int64_t>(reader.u64());
    if (!reader.bytes(ranges, kFocusLimiterAreaSize))
        return -1;
    *lower = static_cast<long>(position);
    return 0;
}

long getCustomWhiteBalance(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto index = customWhiteBalanceIndex(args.value(0));
    return index ? copyRecord(apiCode, camera, args.pointer<std::uint8_t>(1), kCustomWhiteBalanceSize, *index) : -1;
}

long setCustomWhiteBalance(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto index = customWhiteBalanceIndex(args.value(0));
    return index ? storeRecord(apiCode, camera, args.pointer<const std::uint8_t>(1), kCustomWhiteBalanceSize, *index)
                 : -1;
}

long getFileNamePrefix(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto index = prefixIndex(args.value(0));
    const auto property = propertyOfCall(apiCode, camera);
    char* out = args.pointer<char>(1);
    if (!index || !property || out == nullptr)
        return -1;
    const auto text = readText(camera, *property, *index);
    return text ? copyText(*text, out, kPrefixBufferSize) : -1;
}

long setFileNamePrefix(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto index = prefixIndex(args.value(0));
    const auto property = propertyOfCall(apiCode, camera);
    // A prefix the 8-byte buffer of the read could not give back is refused; the camera judges the rest.
    const auto text = boundedText(args.pointer<const char>(1), kPrefixBufferSize);
    if (!index || !property || !text)
        return -1;
    return writeText(camera, *property, *text, *index) ? 0 : -1;
}

long getFolderNameSuffix(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    char* suffixOut = args.pointer<char>(1);
    long* numberOut = args.pointer<long>(2);
    const auto property = propertyOfCall(apiCode, camera);
    if (args.value(0) != 1 || suffixOut == nullptr || numberOut == nullptr || !property)
        return -1;
    const auto text = readText(camera, *property);
    const auto name = text ? parseFolderName(*text) : std::nullopt;
    if (!name || copyText(name->suffix, suffixOut, kSuffixBufferSize) != 0)
        return -1;
    *numberOut = name->number;
    return 0;
}

long setFolderNameSuffix(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    const auto suffix = boundedText(args.pointer<const char>(1), kSuffixBufferSize);
    long number = args.value(2);
    if (args.value(0) != 1 || !property || !suffix || number < 0 || number > kHighestFolderNumber)
        return -1;
    if (number == 0) {
        // No number given: the folder keeps the one it has.
        const auto text = readText(camera, *property);
        const auto current = text ? parseFolderName(*text) : std::nullopt;
        if (!current)
            return -1;
        number = current->number;
    }
    std::string name = std::to_string(number);
    name.insert(0, kFolderNumberDigits - name.size(), '0');
    return writeText(camera, *property, name + *suffix) ? 0 : -1;
}

}  // namespace ombrix::module
