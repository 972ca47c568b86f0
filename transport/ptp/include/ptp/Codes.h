/*
 * Names the 16-bit numbers that PTP messages carry, with one namespace for each kind of number.
 * The top hex digit tells operations (1), responses (2), formats (3) and events (4) apart, but
 * data types overlap other kinds, so the namespace has to be right: 0x4002 is ObjectAdded as an
 * event and an array of UInt8 as a data type.
 */
#pragma once
// Standard PTP codes (ISO 15740) used by the transports and the simulator.
#include <cstdint>

namespace ptp {

namespace op {
// InitiateOpenCapture starts a capture that TerminateOpenCapture ends, although the starting code
// is the higher number.
constexpr std::uint16_t GetDeviceInfo = 0x1001, OpenSession = 0x1002, CloseSession = 0x1003, GetStorageIDs = 0x1004,
                        GetStorageInfo = 0x1005, GetNumObjects = 0x1006, GetObjectHandles = 0x1007,
                        GetObjectInfo = 0x1008, GetObject = 0x1009, GetThumb = 0x100A, DeleteObject = 0x100B,
                        SendObjectInfo = 0x100C, SendObject = 0x100D, InitiateCapture = 0x100E, PowerDown = 0x1013,
                        GetDevicePropDesc = 0x1014, GetDevicePropValue = 0x1015, SetDevicePropValue = 0x1016,
                        ResetDevicePropValue = 0x1017, TerminateOpenCapture = 0x1018, GetPartialObject = 0x101B,
                        InitiateOpenCapture = 0x101C;
}

namespace rc {
// Success is 0x2001 and not zero, so a response has to be compared with OK.
constexpr std::uint16_t Undefined = 0x2000, OK = 0x2001, GeneralError = 0x2002, SessionNotOpen = 0x2003,
                        InvalidTransactionID = 0x2004, OperationNotSupported = 0x2005, ParameterNotSupported = 0x2006,
                        IncompleteTransfer = 0x2007, InvalidStorageID = 0x2008, InvalidObjectHandle = 0x2009,
                        DevicePropNotSupported = 0x200A, InvalidObjectFormatCode = 0x200B, StoreFull = 0x200C,
                        ObjectWriteProtected = 0x200D, StoreReadOnly = 0x200E, AccessDenied = 0x200F,
                        NoThumbnailPresent = 0x2010, DeviceBusy = 0x2019, InvalidDevicePropFormat = 0x201B,
                        InvalidDevicePropValue = 0x201C, InvalidParameter = 0x201D, SessionAlreadyOpen = 0x201E,
                        TransactionCancelled = 0x201F;
}

namespace ev {
constexpr std::uint16_t CancelTransaction = 0x4001, ObjectAdded = 0x4002, ObjectRemoved = 0x4003,
                        DevicePropChanged = 0x4006, DeviceInfoChanged = 0x4008, CaptureComplete = 0x400D;
}

namespace fmt {
constexpr std::uint16_t Undefined = 0x3000, Association = 0x3001, ExifJpeg = 0x3801, TiffEp = 0x3802, Jfif = 0x3808,
                        Tiff = 0x380D;
}

// Data type codes of property values.
namespace dt {
// Array is a flag combined with an integer code: 0x4000 | 0x0004 = 0x4004 is an array of UInt16.
// Str has that bit set too, so it is matched as a whole value.
constexpr std::uint16_t Undef = 0x0000, Int8 = 0x0001, UInt8 = 0x0002, Int16 = 0x0003, UInt16 = 0x0004, Int32 = 0x0005,
                        UInt32 = 0x0006, Int64 = 0x0007, UInt64 = 0x0008, Array = 0x4000, Str = 0xFFFF;
}

}  // namespace ptp
