/*
 * Converts decoded PTP datasets into fixed-size packed records. Each fill function zeroes the
 * record, copies the numbers field by field and leaves texts and code lists to helpers that cut
 * them to the size of the field. Texts end with a zero, and a list count tells how many codes were
 * stored, not how many the dataset held. Two further functions reduce a property value to a 32-bit
 * number or a string and give 0 or an empty string for a value of another type.
 */
#include "engine/RecordFill.h"

#include <cstring>

namespace ktl {

// size includes the terminating zero, so a field of 8 bytes holds up to 7 bytes of text. With size
// 0 nothing is written.
void copyText(char* dst, std::size_t size, const std::string& text)
{
    if (size == 0)
        return;
    // Example for the loop below: the text is abc and a two-byte character, 5 bytes in all, and
    // size is 5. n starts at 4, where text[4] is a continuation byte, and drops to 3, so only abc
    // is copied.
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // Never cut a UTF-8 sequence in two.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

// units counts 16-bit units, terminating zero included, not bytes as in copyText.
void copyUtf16(std::uint16_t* dst, std::size_t units, const std::string& text)
{
    if (units == 0)
        return;
    std::u16string u = ptp::utf8ToUtf16(text);
    std::size_t n = u.size() < units - 1 ? u.size() : units - 1;
    // Unit by unit through memcpy: the field lies in a packed record.
    for (std::size_t i = 0; i <= n; ++i) {
        // The pass with i == n writes the terminating zero: with 4 units and 6 letters, n is 3 and
        // the zero lands in the fourth unit.
        std::uint16_t unit = i < n ? static_cast<std::uint16_t>(u[i]) : 0;
        std::memcpy(dst + i, &unit, sizeof unit);
    }
}

namespace {
// Copies up to capacity codes into a field of a packed record (byte-wise: the field may sit at any address) and
// gives the number copied.
std::uint32_t copyList(void* dst, std::size_t capacity, const std::vector<std::uint16_t>& src)
{
    // capacity counts codes, hence the division by 2 at the calls. Codes beyond it are dropped:
    // 300 codes for a field of 256 give 256.
    std::size_t n = src.size() < capacity ? src.size() : capacity;
    std::memcpy(dst, src.data(), n * sizeof(std::uint16_t));
    return static_cast<std::uint32_t>(n);
}
}  // namespace

void fillDeviceInfo(_KTL_PTP_DEVICE_INFO& out, const ptp::DeviceInfo& in)
{
    // Clears list entries past their count and the bytes behind each text, so nothing from the
    // caller's old memory stays in the record.
    std::memset(&out, 0, sizeof out);
    out.wStandardVersion = in.standardVersion;
    out.dwVendorExtensionID = in.vendorExtensionId;
    out.wVendorExtensionVersion = in.vendorExtensionVersion;
    copyText(out.szVendorExtensionDesc, sizeof out.szVendorExtensionDesc, in.vendorExtensionDesc);
    out.wFunctionalMode = in.functionalMode;
    // The capacity comes from the field itself and so follows a change of the array's length.
    out.dwOperationsSupportedCount = copyList(out.wOperationsSupported, sizeof out.wOperationsSupported / 2,
                                              in.operationsSupported);
    out.dwEventsSupportedCount = copyList(out.wEventsSupported, sizeof out.wEventsSupported / 2, in.eventsSupported);
    out.dwDevicePropertiesSupportedCount = copyList(
        out.wDevicePropertiesSupported, sizeof out.wDevicePropertiesSupported / 2, in.devicePropertiesSupported);
    out.dwCaptureFormatsCount = copyList(out.wCaptureFormats, sizeof out.wCaptureFormats / 2, in.captureFormats);
    out.dwImageFormatsCount = copyList(out.wImageFormats, sizeof out.wImageFormats / 2, in.imageFormats);
    copyText(out.szManufacturer, sizeof out.szManufacturer, in.manufacturer);
    copyText(out.szModel, sizeof out.szModel, in.model);
    copyText(out.szDeviceVersion, sizeof out.szDeviceVersion, in.deviceVersion);
    copyText(out.szSerialNumber, sizeof out.szSerialNumber, in.serialNumber);
}

void fillObjectInfo(_KTL_PTP_OBJECT_INFO& out, const ptp::ObjectInfo& in)
{
    std::memset(&out, 0, sizeof out);
    out.dwStorageID = in.storageId;
    out.wObjectFormat = in.objectFormat;
    out.wProtectionStatus = in.protectionStatus;
    out.dwObjectCompressedSize = in.objectCompressedSize;
    out.wThumbFormat = in.thumbFormat;
    out.dwThumbCompressedSize = in.thumbCompressedSize;
    out.dwThumbPixWidth = in.thumbPixWidth;
    out.dwThumbPixHeight = in.thumbPixHeight;
    out.dwImagePixWidth = in.imagePixWidth;
    out.dwImagePixHeight = in.imagePixHeight;
    out.dwImageBitDepth = in.imageBitDepth;
    out.dwParentObject = in.parentObject;
    out.wAssociationType = in.associationType;
    out.dwAssociationDesc = in.associationDesc;
    out.dwSequenceNumber = in.sequenceNumber;
    copyText(out.szFilename, sizeof out.szFilename, in.filename);
    // Dates stay in the text form of the dataset; nothing is parsed here.
    copyText(out.szCaptureDate, sizeof out.szCaptureDate, in.captureDate);
    copyText(out.szModificationDate, sizeof out.szModificationDate, in.modificationDate);
    copyText(out.szKeywords, sizeof out.szKeywords, in.keywords);
}

void fillStorageInfo(_KTL_PTP_STORAGE_INFO& out, const ptp::StorageInfo& in)
{
    std::memset(&out, 0, sizeof out);
    out.wStorageType = in.storageType;
    out.wFilesystemType = in.filesystemType;
    out.wAccessCapability = in.accessCapability;
    out.qwMaxCapacity = in.maxCapacity;
    out.qwFreeSpaceInBytes = in.freeSpaceInBytes;
    out.dwFreeSpaceInImages = in.freeSpaceInImages;
    copyText(out.szStorageDescription, sizeof out.szStorageDescription, in.storageDescription);
    copyText(out.szVolumeLabel, sizeof out.szVolumeLabel, in.volumeLabel);
}

// Keeps the low 32 bits. An unsigned 0xFFFFFFFF comes out as -1, and a caller that knows the
// property is unsigned can cast it back.
std::int32_t toCell(const ptp::PropValue& v)
{
    if (auto* s = std::get_if<std::int64_t>(&v))
        return static_cast<std::int32_t>(*s);
    if (auto* u = std::get_if<std::uint64_t>(&v))
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(*u));
    return 0;
}

// An empty result can mean an empty text or a value that is not text; telling them apart takes a
// look at the variant itself.
std::string toText(const ptp::PropValue& v)
{
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

}  // namespace ktl
