#pragma once
// Records and handle types that cross the SDK's exported interface. Packed, little-endian, 64-bit long.
#include <cstddef>
#include <cstdint>

// The camera handle returned by an open; it points at the SDK's handle object and is opaque to the caller.
typedef char** RSDK_HANDLE;

// The error number that RSDK_GetErrorNumber reports.
typedef std::int32_t RSDK_ERRCODE;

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
