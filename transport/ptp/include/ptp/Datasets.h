#pragma once
// PTP datasets, encoded by the responder and decoded by the initiator. decode() returns nullopt for data that
// does not hold a whole dataset; it never reads outside the bytes given.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ptp {

class ByteReader;
class ByteWriter;

struct DeviceInfo {
    std::uint16_t standardVersion = 100;
    std::uint32_t vendorExtensionId = 0;
    std::uint16_t vendorExtensionVersion = 0;
    std::string vendorExtensionDesc;
    std::uint16_t functionalMode = 0;
    std::vector<std::uint16_t> operationsSupported;
    std::vector<std::uint16_t> eventsSupported;
    std::vector<std::uint16_t> devicePropertiesSupported;
    std::vector<std::uint16_t> captureFormats;
    std::vector<std::uint16_t> imageFormats;
    std::string manufacturer;
    std::string model;
    std::string deviceVersion;
    std::string serialNumber;

    void encode(ByteWriter& w) const;
    static std::optional<DeviceInfo> decode(std::span<const std::uint8_t> data);
};

struct StorageInfo {
    std::uint16_t storageType = 0;
    std::uint16_t filesystemType = 0;
    std::uint16_t accessCapability = 0;
    std::uint64_t maxCapacity = 0;
    std::uint64_t freeSpaceInBytes = 0;
    std::uint32_t freeSpaceInImages = 0;
    std::string storageDescription;
    std::string volumeLabel;

    void encode(ByteWriter& w) const;
    static std::optional<StorageInfo> decode(std::span<const std::uint8_t> data);
};

struct ObjectInfo {
    std::uint32_t storageId = 0;
    std::uint16_t objectFormat = 0;
    std::uint16_t protectionStatus = 0;
    std::uint32_t objectCompressedSize = 0;
    std::uint16_t thumbFormat = 0;
    std::uint32_t thumbCompressedSize = 0;
    std::uint32_t thumbPixWidth = 0;
    std::uint32_t thumbPixHeight = 0;
    std::uint32_t imagePixWidth = 0;
    std::uint32_t imagePixHeight = 0;
    std::uint32_t imageBitDepth = 0;
    std::uint32_t parentObject = 0;
    std::uint16_t associationType = 0;
    std::uint32_t associationDesc = 0;
    std::uint32_t sequenceNumber = 0;
    std::string filename;
    std::string captureDate;
    std::string modificationDate;
    std::string keywords;

    void encode(ByteWriter& w) const;
    static std::optional<ObjectInfo> decode(std::span<const std::uint8_t> data);
};

// A property value of any PTP type: integers widened (signed or unsigned by type), strings as UTF-8, arrays as
// their elements widened.
using PropValue = std::variant<std::int64_t, std::uint64_t, std::string, std::vector<std::int64_t>>;

// Reads or writes one value of a data type code; false / nullopt for an unknown type or short data.
std::optional<PropValue> readValue(ByteReader& r, std::uint16_t dataType);
bool writeValue(ByteWriter& w, std::uint16_t dataType, const PropValue& value);

struct DevicePropDesc {
    enum Form : std::uint8_t { None = 0, Range = 1, Enumeration = 2 };

    std::uint16_t propertyCode = 0;
    std::uint16_t dataType = 0;
    std::uint8_t getSet = 0;
    PropValue factoryDefault = std::int64_t{0};
    PropValue current = std::int64_t{0};
    Form form = None;
    PropValue minimum = std::int64_t{0}, maximum = std::int64_t{0}, step = std::int64_t{0};
    std::vector<PropValue> enumeration;

    void encode(ByteWriter& w) const;
    static std::optional<DevicePropDesc> decode(std::span<const std::uint8_t> data);
};

// Text helpers shared by the codecs.
std::u16string utf8ToUtf16(const std::string& s);
std::string utf16ToUtf8(const std::u16string& s);

}  // namespace ptp
