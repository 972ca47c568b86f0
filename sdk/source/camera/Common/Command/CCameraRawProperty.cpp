/*
 * Reads and writes camera properties as plain bytes, without a data type or a command object. Get
 * and Set differ in opcode and data direction and share transact for the exchange.
 */
#include "camera/Common/Command/CCameraRawProperty.h"

#include "Framework/Common/CPTPCommand.h"

using NsSDK::SDKErr;

namespace {

constexpr unsigned short OP_GET_DEVICE_PROP_VALUE = 0x1015;
constexpr unsigned short OP_SET_DEVICE_PROP_VALUE = 0x1016;

SDKErr transact(CPTPCommand& ptp, const void* session, unsigned short opcode, KTL_PTP_DATA_DIR dir,
                unsigned short property, unsigned char* data, int* size, unsigned int timeout)
{
    // The property code is the operation's one parameter. The response details land in locals that
    // are dropped; the caller gets the call's return value.
    unsigned int params[1] = {property};
    unsigned short response = 0;
    unsigned int responseParams[3] = {};
    int responseCount = 0;
    return static_cast<SDKErr>(ptp.VendorExtensionOperation(session, opcode, dir, params, 1, data, size, &response,
                                                            responseParams, &responseCount, timeout));
}

}  // namespace

SDKErr CCameraRawProperty::Get(CPTPCommand& ptp, const void* session, unsigned short property, unsigned char* data,
                               int* size, unsigned int timeout)
{
    return transact(ptp, session, OP_GET_DEVICE_PROP_VALUE, KTL_PTP_DATA_DIR_IN, property, data, size, timeout);
}

SDKErr CCameraRawProperty::Set(CPTPCommand& ptp, const void* session, unsigned short property, unsigned char* data,
                               int size, unsigned int timeout)
{
    // Passes the address of the by-value size, so a changed length does not reach the caller,
    // unlike in Get.
    return transact(ptp, session, OP_SET_DEVICE_PROP_VALUE, KTL_PTP_DATA_DIR_OUT, property, data, &size, timeout);
}
