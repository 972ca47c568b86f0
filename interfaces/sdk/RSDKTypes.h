#pragma once
// Records and handle types that cross the SDK's exported interface. Packed, little-endian, 64-bit long.
#include <cstddef>
#include <cstdint>

// The camera handle returned by an open; it points at the SDK's handle object and is opaque to the caller.
typedef char** RSDK_HANDLE;

// The error number that RSDK_GetErrorNumber reports.
typedef std::int32_t RSDK_ERRCODE;

// The user event callback of RSDK_Open: (camera handle, event code, the caller's context). Codes: 1 new still
// object, 2 camera settings changed, 3 new object with the high handle bit, 7 camera lost.
typedef long (*RSDK_CALLBACK)(RSDK_HANDLE hCamera, long lEventCode, unsigned long dwUserParam);

// One entry of the detected-device list as RSDK_Append writes it into the caller's array.
#pragma pack(push, 1)
struct RSDK_DeviceListEntry {
    char strModelName[256];
    char strSerialNo[256];   // USB devices only
    char strIPAddress[256];  // network devices: "%03d.%03d.%03d.%03d"
    char strInterface[256];  // "USB", "IP(Wi-Fi)", "ETHER(Ethernet)" or empty
    std::uint8_t bValid;
};
#pragma pack(pop)
static_assert(sizeof(RSDK_DeviceListEntry) == 1025);
static_assert(offsetof(RSDK_DeviceListEntry, strSerialNo) == 256);
static_assert(offsetof(RSDK_DeviceListEntry, strIPAddress) == 512);
static_assert(offsetof(RSDK_DeviceListEntry, strInterface) == 768);
static_assert(offsetof(RSDK_DeviceListEntry, bValid) == 1024);

// Interface bits of RSDK_Detect and RSDK_Append.
enum : long {
    RSDK_INTERFACE_USB = 0x01,
    RSDK_INTERFACE_IP_DETECT = 0x10,   // network cameras found by the IP transport's own discovery
    RSDK_INTERFACE_IP_ADDRESS = 0x20,  // the network camera at the given IPv4 address text
};

// One recorded property change: the device property code and its value (the third word is always 0 when the SDK
// makes the entry). Shared with the model-dependent modules.
struct PropData {
    std::uint16_t wPropCode;
    std::int32_t lValue;
    std::uint32_t dwReserved;
};
static_assert(sizeof(PropData) == 12);

// RSDK_GetChangedProperty's record: a count and up to 200 entries, each the API code of the RSDK_Get... export
// that reads the setting and up to ten values (unused ones 0).
constexpr std::size_t RSDK_CHANGEDPROPERTY_MAX = 200;
#pragma pack(push, 1)
struct RSDK_PROPERTY {
    std::int64_t llApiCode;
    std::int64_t llValue[10];
};
struct RSDK_CHANGEDPROPERTY {
    std::uint16_t wCount;
    RSDK_PROPERTY Property[RSDK_CHANGEDPROPERTY_MAX];
};
#pragma pack(pop)
static_assert(sizeof(RSDK_PROPERTY) == 88);
static_assert(sizeof(RSDK_CHANGEDPROPERTY) == 17602);
