#pragma once
// Error numbers of the transport modules KTLPTP.dylib and KTLPTPIP.dylib, as KTL_GetLastError reports them.
// A failed call leaves one of these numbers or the PTP response code the device answered (0x2002 to 0x2020,
// vendor codes 0xA000 and up) as the last error, never KTL_ERR_NONE. The SDK converts them with its own table:
// 3 and 255 block the session until it is closed, 18 makes the SDK close the camera, 4 is a plain time-out.

enum KTL_ERROR_NUMBER : int {
    KTL_ERR_NONE = 0,              // no error (never reported for a failed call)
    KTL_ERR_NO_RESOURCE = 1,       // memory, a thread, a socket or the USB library could not be had
    KTL_ERR_INVALID_ARGUMENT = 2,  // a NULL pointer, a size or count out of range, an unusable address text
    KTL_ERR_PROTOCOL = 3,          // the device broke the protocol (malformed or unexpected data): the link is out
                                   // of step and is closed
    KTL_ERR_TIMEOUT = 4,           // the device did not answer within the call's time-out
    KTL_ERR_INVALID_HANDLE = 5,    // the device or session handle is not one this module gave out (or is closed)
    KTL_ERR_NOT_SUPPORTED = 6,     // a data type or data direction the module does not carry
    KTL_ERR_REFUSED = 7,           // the device refused the connection (PTP/IP Init Fail, USB interface busy)
    KTL_ERR_BUFFER_TOO_SMALL = 8,  // the device sent more data than the caller's buffer holds; the buffer is filled,
                                   // the rest is read and dropped, and the bytes stored are reported
    KTL_ERR_DEVICE_LOST = 18,      // the device is gone: the connection was closed or reset, or the USB device left
    KTL_ERR_INTERNAL = 255,        // an unexpected failure inside the module
};
