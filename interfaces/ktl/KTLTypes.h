#pragma once
// The records, enumerations and unions that cross the transport interface between the SDK and the transport
// modules. All records are packed and little-endian; the offsets below are part of the interface.
#include <cstddef>
#include <cstdint>

enum KTL_PTP_DATA_TYPE : std::uint32_t {
    KTL_PTP_DATA_TYPE_UNDEF = 0x0000,  // in a description query: the module reports the type
    KTL_PTP_DATA_TYPE_INT8 = 0x0001,
    KTL_PTP_DATA_TYPE_UINT8 = 0x0002,
    KTL_PTP_DATA_TYPE_INT16 = 0x0003,
    KTL_PTP_DATA_TYPE_UINT16 = 0x0004,
    KTL_PTP_DATA_TYPE_INT32 = 0x0005,
    KTL_PTP_DATA_TYPE_UINT32 = 0x0006,
    KTL_PTP_DATA_TYPE_STR = 0xFFFF,
};

enum KTL_PTP_PROP_GET_SET : std::uint32_t {
    KTL_PTP_PROP_READ_ONLY = 0,
    KTL_PTP_PROP_READ_WRITE = 1,
};

enum KTL_PTP_PROP_FORM_FLAG : std::uint32_t {
    KTL_PTP_PROP_FORM_NONE = 0,
    KTL_PTP_PROP_FORM_RANGE = 1,
    KTL_PTP_PROP_FORM_ENUM = 2,
};

enum KTL_PTP_DATA_DIR : std::uint32_t {
    KTL_PTP_DATA_DIR_NONE = 0,  // no data phase
    KTL_PTP_DATA_DIR_IN = 1,    // data from the camera (or none)
    KTL_PTP_DATA_DIR_OUT = 2,   // data to the camera
};

// Destination of a property read, passed by value: for integer types a 32-bit cell that receives the value
// sign-extended (signed types) or zero-extended (unsigned types); for strings a character buffer.
union GET_DEVICE_PROP_DATA {
    void* pData;
    std::int32_t* pInt;
    char* pString;
};

// Value of a property write, passed by value: the integer in its low 32 bits for types 1 to 6, the address of a
// NUL-terminated text for strings.
union SET_DEVICE_PROP_DATA {
    std::int32_t lValue;
    std::uint32_t dwValue;
    const char* pString;
    std::uint64_t raw;
};

static_assert(sizeof(KTL_PTP_DATA_TYPE) == 4 && sizeof(KTL_PTP_PROP_GET_SET) == 4);
static_assert(sizeof(KTL_PTP_PROP_FORM_FLAG) == 4 && sizeof(KTL_PTP_DATA_DIR) == 4);
static_assert(sizeof(GET_DEVICE_PROP_DATA) == 8 && sizeof(SET_DEVICE_PROP_DATA) == 8);

#pragma pack(push, 1)

// Enumeration descriptor (540 bytes).
struct _KTL_ENUM_PARAM {
    std::uint32_t dwUsbEnumMode;       // 0x80000000
    std::uint32_t dwUsbVendorID;       // vendor identifier to match
    std::uint32_t dwUsbProductID;      // product identifier, 0 = any
    std::uint32_t dwUsbProductID2;     // second product identifier, 0 = any
    char szReserved[256];              // all zero
    char szModelName[256];             // model-name filter, empty = any
    char* pszNetworkAddress;           // IPv4 dotted text when the interface bits hold 0x20, else NULL
    std::uint32_t dwNetworkInterface;  // the caller's interface bits AND 0x30
};

// Identity of a found device (the SDK passes a 4096-byte buffer and reads only these fields).
struct _KTL_DEVICEINFO {
    std::uint32_t dwConnectKind;            // 0 USB, 1 IP over Wi-Fi, 2 IP over Ethernet
    std::uint8_t byIPAddress[4];            // network devices: IPv4 address, first octet first
    char szNetworkModelName[256];           // network devices: model name, NUL-terminated
    std::uint16_t wszUsbModelName[256];     // USB devices: model name, UTF-16, 0-terminated
    std::uint16_t wszUsbSerialNumber[256];  // USB devices: serial number, UTF-16, 0-terminated
};

// The PTP DeviceInfo dataset with fixed-size fields (4382 bytes).
struct _KTL_PTP_DEVICE_INFO {
    std::uint16_t wStandardVersion;
    std::uint32_t dwVendorExtensionID;
    std::uint16_t wVendorExtensionVersion;
    char szVendorExtensionDesc[256];
    std::uint16_t wFunctionalMode;
    std::uint32_t dwOperationsSupportedCount;
    std::uint16_t wOperationsSupported[256];
    std::uint32_t dwEventsSupportedCount;
    std::uint16_t wEventsSupported[256];
    std::uint32_t dwDevicePropertiesSupportedCount;
    std::uint16_t wDevicePropertiesSupported[256];
    std::uint32_t dwCaptureFormatsCount;
    std::uint16_t wCaptureFormats[384];
    std::uint32_t dwImageFormatsCount;
    std::uint16_t wImageFormats[384];
    char szManufacturer[256];
    char szModel[256];
    char szDeviceVersion[256];
    char szSerialNumber[256];
};

// The PTP ObjectInfo dataset in dataset order, texts in fixed fields (1076 bytes).
struct _KTL_PTP_OBJECT_INFO {
    std::uint32_t dwStorageID;
    std::uint16_t wObjectFormat;
    std::uint16_t wProtectionStatus;
    std::uint32_t dwObjectCompressedSize;
    std::uint16_t wThumbFormat;
    std::uint32_t dwThumbCompressedSize;
    std::uint32_t dwThumbPixWidth;
    std::uint32_t dwThumbPixHeight;
    std::uint32_t dwImagePixWidth;
    std::uint32_t dwImagePixHeight;
    std::uint32_t dwImageBitDepth;
    std::uint32_t dwParentObject;
    std::uint16_t wAssociationType;
    std::uint32_t dwAssociationDesc;
    std::uint32_t dwSequenceNumber;
    char szFilename[256];
    char szCaptureDate[256];
    char szModificationDate[256];
    char szKeywords[256];
};

// Description of an integer property (46 bytes). The caller fills code, data type (0: report it), GetSet,
// NumberOfValues (room in pValues) and pValues; the module fills the rest, writes at most the room of values into
// pValues and sets NumberOfValues to the number of values the camera listed.
struct _KTL_PTP_DEVICE_PROP_DESC_INT {
    std::uint16_t DevicePropertyCode;
    KTL_PTP_DATA_TYPE DataType;
    KTL_PTP_PROP_GET_SET GetSet;
    std::int32_t FactoryDefaultValue;
    std::int32_t CurrentValue;
    KTL_PTP_PROP_FORM_FLAG FormFlag;
    std::int32_t MinimumValue;
    std::int32_t MaximumValue;
    std::int32_t StepSize;
    std::uint32_t NumberOfValues;
    std::int32_t* pValues;
};

// Description of a string property (1306 bytes); pValues holds 256-byte entries.
struct _KTL_PTP_DEVICE_PROP_DESC_STR {
    std::uint16_t DevicePropertyCode;
    KTL_PTP_DATA_TYPE DataType;
    KTL_PTP_PROP_GET_SET GetSet;
    char FactoryDefaultValue[256];
    char CurrentValue[256];
    KTL_PTP_PROP_FORM_FLAG FormFlag;
    char MinimumValue[256];
    char MaximumValue[256];
    char StepSize[256];
    std::uint32_t NumberOfValues;
    char* pValues;
};

// The PTP StorageInfo dataset with fixed-size texts (538 bytes).
struct _KTL_PTP_STORAGE_INFO {
    std::uint16_t wStorageType;
    std::uint16_t wFilesystemType;
    std::uint16_t wAccessCapability;
    std::uint64_t qwMaxCapacity;
    std::uint64_t qwFreeSpaceInBytes;
    std::uint32_t dwFreeSpaceInImages;
    char szStorageDescription[256];
    char szVolumeLabel[256];
};

#pragma pack(pop)

constexpr std::size_t KTL_TEXT_ENTRY_SIZE = 256;  // one string value in _KTL_PTP_DEVICE_PROP_DESC_STR::pValues

static_assert(sizeof(_KTL_ENUM_PARAM) == 540);
static_assert(offsetof(_KTL_ENUM_PARAM, dwUsbVendorID) == 4 && offsetof(_KTL_ENUM_PARAM, dwUsbProductID) == 8);
static_assert(offsetof(_KTL_ENUM_PARAM, dwUsbProductID2) == 12 && offsetof(_KTL_ENUM_PARAM, szReserved) == 16);
static_assert(offsetof(_KTL_ENUM_PARAM, szModelName) == 272 && offsetof(_KTL_ENUM_PARAM, pszNetworkAddress) == 528);
static_assert(offsetof(_KTL_ENUM_PARAM, dwNetworkInterface) == 536);

static_assert(offsetof(_KTL_DEVICEINFO, byIPAddress) == 4 && offsetof(_KTL_DEVICEINFO, szNetworkModelName) == 8);
static_assert(offsetof(_KTL_DEVICEINFO, wszUsbModelName) == 264);
static_assert(offsetof(_KTL_DEVICEINFO, wszUsbSerialNumber) == 776 && sizeof(_KTL_DEVICEINFO) <= 4096);

static_assert(sizeof(_KTL_PTP_DEVICE_INFO) == 4382);
static_assert(offsetof(_KTL_PTP_DEVICE_INFO, dwOperationsSupportedCount) == 266);
static_assert(offsetof(_KTL_PTP_DEVICE_INFO, wOperationsSupported) == 270);
static_assert(offsetof(_KTL_PTP_DEVICE_INFO, dwDevicePropertiesSupportedCount) == 1298);
static_assert(offsetof(_KTL_PTP_DEVICE_INFO, wDevicePropertiesSupported) == 1302);
static_assert(offsetof(_KTL_PTP_DEVICE_INFO, szManufacturer) == 3358 &&
              offsetof(_KTL_PTP_DEVICE_INFO, szModel) == 3614);
static_assert(offsetof(_KTL_PTP_DEVICE_INFO, szDeviceVersion) == 3870);
static_assert(offsetof(_KTL_PTP_DEVICE_INFO, szSerialNumber) == 4126);

static_assert(sizeof(_KTL_PTP_OBJECT_INFO) == 1076);
static_assert(offsetof(_KTL_PTP_OBJECT_INFO, dwObjectCompressedSize) == 8);
static_assert(offsetof(_KTL_PTP_OBJECT_INFO, dwThumbCompressedSize) == 14);
static_assert(offsetof(_KTL_PTP_OBJECT_INFO, dwImagePixWidth) == 26 &&
              offsetof(_KTL_PTP_OBJECT_INFO, dwImagePixHeight) == 30);
static_assert(offsetof(_KTL_PTP_OBJECT_INFO, dwImageBitDepth) == 34 &&
              offsetof(_KTL_PTP_OBJECT_INFO, wAssociationType) == 42);
static_assert(offsetof(_KTL_PTP_OBJECT_INFO, szFilename) == 52 && offsetof(_KTL_PTP_OBJECT_INFO, szCaptureDate) == 308);
static_assert(offsetof(_KTL_PTP_OBJECT_INFO, szModificationDate) == 564);
static_assert(offsetof(_KTL_PTP_OBJECT_INFO, szKeywords) == 820);

static_assert(sizeof(_KTL_PTP_DEVICE_PROP_DESC_INT) == 46);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, DataType) == 2 &&
              offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, GetSet) == 6);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, FactoryDefaultValue) == 10);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, CurrentValue) == 14);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, FormFlag) == 18);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, MinimumValue) == 22);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, MaximumValue) == 26);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, StepSize) == 30);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, NumberOfValues) == 34);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_INT, pValues) == 38);

static_assert(sizeof(_KTL_PTP_DEVICE_PROP_DESC_STR) == 1306);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, DataType) == 2 &&
              offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, GetSet) == 6);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, FactoryDefaultValue) == 10);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, CurrentValue) == 266);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, FormFlag) == 522);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, MinimumValue) == 526);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, MaximumValue) == 782);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, StepSize) == 1038);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, NumberOfValues) == 1294);
static_assert(offsetof(_KTL_PTP_DEVICE_PROP_DESC_STR, pValues) == 1298);

static_assert(sizeof(_KTL_PTP_STORAGE_INFO) == 538);
