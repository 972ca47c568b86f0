#pragma once
// Internal error values of the SDK and the transport modules' error numbers.
#include <cstdint>

namespace NsSDK {

// 0 means no error. Raised as an exception inside the SDK; the dispatch turns it into -1 and an error number.
enum SDKErr : std::int32_t {
    SDKErr_OK = 0,
    SDKErr_NOINSTANCE = 1,
    SDKErr_SEQUENCE = 2,
    SDKErr_INVALIDPARAM = 3,
    SDKErr_OUTOFRANGE = 4,
    SDKErr_DATATYPE = 5,
    SDKErr_NOHANDLE = 6,
    SDKErr_ALREADYOPENED = 9,
    SDKErr_TRANSPORT_MINUS2 = 15,
    SDKErr_CREATEFAILED = 16,
    SDKErr_NODEVICE = 17,
    SDKErr_SESSIONLIMIT = 18,
    SDKErr_NOTSUPPORTED = 19,
    SDKErr_NOTFOUND = 21,
    SDKErr_UNKNOWNDEVICE = 22,
    SDKErr_TRANSPORT_1 = 23,
    SDKErr_TRANSPORT_2 = 24,  // also a description whose data type is not the kind asked for
    SDKErr_TRANSPORT_3 = 25,  // also any transport number the table does not list; blocks the session
    SDKErr_TRANSPORT_4 = 26,  // time-out
    SDKErr_DEVICELOST = 31,
    SDKErr_TRANSPORT_FF = 32,  // blocks the session
    SDKErr_PTP_2000 = 35,
    SDKErr_PTP_GENERAL = 36,
    SDKErr_PTP_NOTSUPPORTED = 39,
    SDKErr_PTP_INCOMPLETETRANSFER = 41,
    SDKErr_PTP_INVALIDOBJECTHANDLE = 43,
    SDKErr_PTP_DEVICEPROP_NOTSUPPORTED = 44,
    SDKErr_PTP_STOREFULL = 46,
    SDKErr_PTP_ACCESSDENIED = 49,
    SDKErr_PTP_BUSY = 59,
    SDKErr_PTP_INVALIDVALUE = 62,
    SDKErr_VENDOR_A001 = 67,
    SDKErr_VENDOR_A002 = 68,
    SDKErr_VENDOR_A00A = 69,
    SDKErr_NOMODULE = 72,
    SDKErr_NOAPIINFO = 73,
    SDKErr_PARAMKIND = 74,
    SDKErr_NOTSHOOTINGCAMERA = 75,
    SDKErr_INITFAILED = 0x9002,  // recorded as the number itself when no error-number object exists
    SDKErr_EXITFAILED = 0x1001,
};

}  // namespace NsSDK

namespace NsKTLPTPLib {

// The transport modules' error numbers: their own 0-8, 18 and 255, the PTP response codes 0x2000-0x2020 and the
// vendor responses 0xA001, 0xA002, 0xA00A; the binding adds -1 (entry not bound), 2 (argument refused) and -2
// (module not loaded or not bound).
enum KTLPTPErr : std::int32_t {
    KTLPTPErr_MODULE = -2,
    KTLPTPErr_UNBOUND = -1,
    KTLPTPErr_OK = 0,
    KTLPTPErr_ARGUMENT = 2,
    KTLPTPErr_DEVICELOST = 0x12,
    KTLPTPErr_PTP_DEVICEPROP_NOT_SUPPORTED = 0x200A,
    KTLPTPErr_PTP_ACCESS_DENIED = 0x200F,
    KTLPTPErr_PTP_SESSION_ALREADY_OPEN = 0x201E,
};

}  // namespace NsKTLPTPLib
