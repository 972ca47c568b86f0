#pragma once
// The maker's vendor extension as the simulated camera serves it: operation and property codes that tests of the
// transports and the SDK refer to.
#include <cstdint>

namespace camsim {

constexpr std::uint16_t kKorvaluxVendorId = 0xF1C0;  // USB vendor identifier; $KTLPTP_VENDOR_ID overrides
constexpr std::uint16_t kProductId = 0x0200;
constexpr std::uint32_t kStorageId = 0x00010001;     // the one storage: the tether buffer
constexpr std::uint32_t kSettingsHandle = 0;         // object handle of the settings blob (never listed)
constexpr std::uint32_t kLiveViewHandleBit = 0x80000000;  // handles with this bit are live-view objects
constexpr std::uint16_t kSettingsFormat = 0x5000;    // ObjectFormat of the settings blob
constexpr std::size_t kMaxChangedEntries = 200;      // per read of the changed-property list

namespace vop {
constexpr std::uint16_t SendObjectInfo = 0x900C;  // firmware / RAW upload: object information
constexpr std::uint16_t SendObjectData = 0x900D;  // firmware / RAW upload: the file
constexpr std::uint16_t ListedOnly = 0x9018;      // listed in the device information, answers OK
// A generic pair for testing transactions with data: EchoStore takes data to the camera and keeps it, EchoFetch
// returns what was kept. Both answer with the operation's parameters as response parameters.
constexpr std::uint16_t EchoStore = 0x9F01;
constexpr std::uint16_t EchoFetch = 0x9F02;
} // namespace vop

namespace prop {
constexpr std::uint16_t ExposureTime = 0x500D, ExposureBias = 0x5010, Iso = 0x500F, FNumber = 0x5007,
    WhiteBalance = 0x5005, ExposureProgram = 0x500E, Metering = 0x500B, FocusMode = 0x500A;
constexpr std::uint16_t ErrorDetail = 0xD038;        // UINT32
constexpr std::uint16_t ReleaseModeEx = 0xD039;      // UINT32
constexpr std::uint16_t SdkCount = 0xD040;           // UINT32
constexpr std::uint16_t CameraMode = 0xD16E;         // UINT16
constexpr std::uint16_t PowerOff = 0xD17B;           // UINT16
constexpr std::uint16_t BodyFirmware = 0xD153, LensFirmware = 0xD156;
constexpr std::uint16_t PriorityMode = 0xD207;
constexpr std::uint16_t ReleaseMode = 0xD208;        // UINT16
constexpr std::uint16_t AfStatus = 0xD209;
constexpr std::uint16_t CustomWbStatus = 0xD20A;
constexpr std::uint16_t DeviceName = 0xD20B;         // string
constexpr std::uint16_t MediaRecord = 0xD20C;
constexpr std::uint16_t ObjectCounter = 0xD20E;      // listed in the changed list when objects come or go
constexpr std::uint16_t ChangedList = 0xD212;        // raw: u16 count, {u16 code, u32 value}...
constexpr std::uint16_t Status = 0xD21C;             // UINT16 camera error status
constexpr std::uint16_t FirmwareStatus = 0xD21D;
constexpr std::uint16_t ReleaseStatus = 0xD224;
constexpr std::uint16_t MovieShutter = 0xD241;       // string enumeration
// Properties of every remaining type and form, for transport tests.
constexpr std::uint16_t TestInt8 = 0xDFF1, TestUInt8 = 0xDFF2, TestInt16 = 0xDFF3, TestInt32 = 0xDFF4,
    TestUInt32 = 0xDFF5, TestInt64 = 0xDFF6, TestUInt64 = 0xDFF7, TestStringRange = 0xDFF8,
    TestUInt16Range = 0xDFF9;
} // namespace prop

} // namespace camsim
