#pragma once
// The maker's vendor extension as the simulated camera serves it: operation and property codes that tests of the
// transports and the SDK refer to.
#include <cstdint>

namespace camsim {

constexpr std::uint16_t kKorvaluxVendorId = 0xF1C0;  // USB vendor identifier; $KTLPTP_VENDOR_ID overrides
constexpr std::uint16_t kProductId = 0x0200;
constexpr std::uint32_t kStorageId = 0x00010001;                 // the one storage: the tether buffer
constexpr std::uint32_t kSettingsHandle = 0;                     // object handle of the settings blob (never listed)
constexpr std::uint32_t kLiveViewHandleBit = 0x80000000;         // handles with this bit are live-view objects
constexpr std::uint16_t kSettingsFormat = 0x5000;                // ObjectFormat of the settings blob
constexpr std::size_t kMaxChangedEntries = 200;                  // per read of the changed-property list
constexpr std::size_t kRawBlockSize = 625;                       // the RAW conversion block, property 0xD185
constexpr std::size_t kCustomSlots = 7;                          // custom setting slots 1 to 7
constexpr std::size_t kSlotSettings = 23;                        // values per custom setting slot
constexpr std::uint16_t kBufferFrames = 999;                     // frames the tether buffer holds unless told otherwise
constexpr std::size_t kLiveViewFrames = 1;                       // live-view objects kept: the newest; older ones go
constexpr unsigned kLiveViewWidth = 160, kLiveViewHeight = 120;  // the frames that operation 0x9018 gives

namespace vop {
constexpr std::uint16_t SendObjectInfo = 0x900C;  // firmware / RAW upload: object information
constexpr std::uint16_t SendObjectData = 0x900D;  // firmware / RAW upload: the file
constexpr std::uint16_t LiveViewFrame = 0x9018;   // data in: the next live-view frame (a JPEG) while live view runs
// A generic pair for testing transactions with data: EchoStore takes data to the camera and keeps it, EchoFetch
// returns what was kept. Both answer with the operation's parameters as response parameters.
constexpr std::uint16_t EchoStore = 0x9F01;
constexpr std::uint16_t EchoFetch = 0x9F02;
}  // namespace vop

// Object formats of the vendor uploads.
namespace upload {
constexpr std::uint16_t BodyFirmware = 0xB802, LensFirmware = 0xC802, RawForConversion = 0xF802;
}  // namespace upload

namespace prop {
constexpr std::uint16_t ExposureTime = 0x500D, ExposureBias = 0x5010, Iso = 0x500F, FNumber = 0x5007,
                        WhiteBalance = 0x5005, ExposureProgram = 0x500E, Metering = 0x500B, FocusMode = 0x500A;
constexpr std::uint16_t ErrorDetail = 0xD038;    // UINT32
constexpr std::uint16_t ReleaseModeEx = 0xD039;  // UINT32
constexpr std::uint16_t SdkCount = 0xD040;       // UINT32
constexpr std::uint16_t CameraMode = 0xD16E;     // UINT16
constexpr std::uint16_t PowerOff = 0xD17B;       // UINT16
constexpr std::uint16_t BodyFirmware = 0xD153, LensFirmware = 0xD156;
constexpr std::uint16_t PriorityMode = 0xD207;
constexpr std::uint16_t PriorityValue = 0xD33F;     // UINT16 per index 1-2: the value computer priority adjusts
constexpr std::uint16_t MFAssistMode = 0xD026;      // UINT16
constexpr std::uint16_t ThroughImageZoom = 0xD01B;  // UINT16
constexpr std::uint16_t LiveViewState = 0xD23C;     // UINT16: 0 stopped, 1 running, 2 running in the local variant
constexpr std::uint16_t LiveViewMode = 0xD1BC;      // UINT16: 1 frames as objects, 2 through the data export
constexpr std::uint16_t LiveViewSeamless = 0xD1BE;  // UINT16: listed by bodies whose live view keeps running
constexpr std::uint16_t ReleaseMode = 0xD208;       // UINT16
constexpr std::uint16_t AfStatus = 0xD209;
constexpr std::uint16_t CustomWbStatus = 0xD20A;
constexpr std::uint16_t DeviceName = 0xD20B;  // string
constexpr std::uint16_t MediaRecord = 0xD20C;
constexpr std::uint16_t ObjectCounter = 0xD20E;  // listed in the changed list when objects come or go
constexpr std::uint16_t ChangedList = 0xD212;    // raw: u16 count, {u16 code, u32 value}...
constexpr std::uint16_t Status = 0xD21C;         // UINT16 camera error status
constexpr std::uint16_t FirmwareStatus = 0xD21D;
constexpr std::uint16_t ReleaseStatus = 0xD224;
constexpr std::uint16_t MovieShutter = 0xD241;    // string enumeration
constexpr std::uint16_t FocusCondition = 0xD10B;  // UINT16, 2 with single AF: no release without focus
constexpr std::uint16_t DriveMode = 0xD201, ShootingMode = 0xD037;
constexpr std::uint16_t RecordingStatus = 0xD22D;
constexpr std::uint16_t ZoomPosition = 0xD170, LensZoomSelect = 0xD38C;  // UINT16 ranges
constexpr std::uint16_t LensInfo = 0xD36D, LensValue1 = 0xD38A, LensValue2 = 0xD38B;
constexpr std::uint16_t LensFNumbers = 0xD38D, LensFocalLengths = 0xD38E;  // strings for the selected zoom
constexpr std::uint16_t Battery = 0xD36A, BatteryRatios = 0xD36B;
constexpr std::uint16_t RawConvert = 0xD183;  // UINT16 write: develop the uploaded RAW
constexpr std::uint16_t IopCode = 0xD184, TetherRawCondition = 0xD186, TetherRawCompatibility = 0xD187;
constexpr std::uint16_t RawBlock = 0xD185;                      // raw: the 625-byte RAW conversion block
constexpr std::uint16_t SlotSelect = 0xD18C;                    // UINT16 1-7: the slot that 0xD18D-0xD1A4 address
constexpr std::uint16_t SlotName = 0xD18D;                      // string
constexpr std::uint16_t SlotFirst = 0xD18E, SlotLast = 0xD1A4;  // the 23 values of the selected slot
constexpr std::uint16_t PropertyList = 0xD235;                  // raw: selected properties with their values
// Properties of every remaining type and form, for transport tests.
constexpr std::uint16_t TestInt8 = 0xDFF1, TestUInt8 = 0xDFF2, TestInt16 = 0xDFF3, TestInt32 = 0xDFF4,
                        TestUInt32 = 0xDFF5, TestInt64 = 0xDFF6, TestUInt64 = 0xDFF7, TestStringRange = 0xDFF8,
                        TestUInt16Range = 0xDFF9;
constexpr std::uint16_t TestIndexed = 0xDFFA;  // UINT16 with a value per index 1-4
constexpr std::uint16_t TestArray = 0xDFFB;    // AINT32
// Settings carried as records and texts.
constexpr std::uint16_t FrameGuideGrid = 0xD375;         // AUINT8[112] per index 1-2: the halves of the grid record
constexpr std::uint16_t CropAreaFrame = 0xD17E;          // AUINT8[64], read-only
constexpr std::uint16_t FocusLimiterPositions = 0xD226;  // AUINT8[48], read-only
constexpr std::uint16_t FocusLimiterRanges = 0xD227;     // AUINT8[56], read-only: i64 lower position, the ranges
constexpr std::uint16_t CustomWhiteBalance = 0xD18B;     // AUINT8[32] per index 1-5: custom white balances 1-5
constexpr std::uint16_t FileNamePrefix = 0xD365;         // string per index 1 (sRGB) and 2 (Adobe RGB), 4 characters
constexpr std::uint16_t FolderName = 0xD180;             // string: folder number 100-999, then a 5-character suffix
constexpr std::uint16_t FileNumbering = 0xD181;          // AUINT32[4], read-only
// Battery and media cards (the battery itself is Battery and BatteryRatios above).
constexpr std::uint16_t MediaCapacity = 0xD20D;  // AUINT32 of four per card slot 1-3; index 0 the only card
constexpr std::uint16_t MediaStatus = 0xD211;    // UINT16 per card slot 1-3; index 0 the only card
// AF mode and focus area per AF-setting slot (index 0 the current setting, 1-4 the slots).
constexpr std::uint16_t AFMode = 0x501C;            // UINT16
constexpr std::uint16_t FocusArea = 0xD347;         // AINT32 of three: x, y, focus-size code
constexpr std::uint16_t NumberFocusPoint = 0xD025;  // UINT16: the focus-point grid in use
// ValuePair: settings read and written as several values (encodings in ValuePairProperties.cpp).
constexpr std::uint16_t WhiteBalanceShiftRed = 0xD00B, WhiteBalanceShiftBlue = 0xD00C;  // INT16 per WB mode
constexpr std::uint16_t MonochromeColor = 0xD031;       // INT16: warm/cool, index 1 magenta/green
constexpr std::uint16_t CropMode = 0xD16F;              // UINT16 mode, index 1 the crop state word
constexpr std::uint16_t CardCommand = 0xD17F;           // UINT16: settings reset, index 1-3 card format
constexpr std::uint16_t FocusAreaCustom = 0xD1C2;       // AUINT16 {width, height} per custom AF mode 0-2
constexpr std::uint16_t CommandDialStatus = 0xD033;     // AUINT16 of four words
constexpr std::uint16_t FunctionCategoryLock = 0xD36F;  // AUINT32 of two masks
constexpr std::uint16_t FocusLimiterPos = 0xD225;       // AUINT16 {operation, limiter mode}
// Copyright texts.
constexpr std::uint16_t Copyright = 0xD215;  // string per index 1-2: the first and second copyright text
// The camera clock and the lens zoom.
constexpr std::uint16_t DateTime = 0x5011;            // string "YYYYMMDDThhmmss"
constexpr std::uint16_t LensZoomOperations = 0xD1B8;  // AUINT16, read-only: the operations and drive directions
constexpr std::uint16_t LensZoomOperation = 0xD1B9;   // AINT32 {operation, direction, speed}: the last one sent
}  // namespace prop

}  // namespace camsim
