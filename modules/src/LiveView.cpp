/*
 * Switches live view by writing a state property through the SDK's exports, and fetches single
 * frames with a vendor operation into the caller's buffer.
 */
#include "LiveView.h"

#include <climits>
#include <cstdint>

#include "CameraRegistry.h"
#include "SdkPropertyExports.h"
#include "VendorOperation.h"

namespace ombrix::module {

namespace {

constexpr long kUInt16 = 4;  // PTP data type of the live-view state

}  // namespace

long liveViewAction(long apiCode, RSDK_HANDLE camera)
{
    long state = 0;
    // The API code alone picks the value written: 0x3334 sends 2, for example, and an unlisted
    // code fails before the registry or the SDK is consulted.
    switch (apiCode) {
    case 0x3301: state = 1; break;
    case 0x3334: state = 2; break;
    case 0x3302: state = 0; break;
    default: return -1;
    }
    if (camera == nullptr || !CameraRegistry::instance().contains(camera))
        return -1;
    const SdkPropertyFunctions* sdk = SdkPropertyExports::instance().functions();
    if (sdk == nullptr)
        return -1;
    return sdk->setPropertyValue(camera, kLiveViewStateProperty, kUInt16, &state) == 0 ? 0 : -1;
}

long readLiveViewFrame(RSDK_HANDLE camera, long sizeInOut, long buffer)
{
    auto* size = reinterpret_cast<long*>(static_cast<std::intptr_t>(sizeInOut));
    auto* data = reinterpret_cast<unsigned char*>(static_cast<std::intptr_t>(buffer));
    if (size == nullptr || data == nullptr || *size <= 0)
        return -1;
    // The room as the transport counts it; a frame never needs more than an int's worth.
    int room = *size > INT_MAX ? INT_MAX : static_cast<int>(*size);
    // room goes in as the buffer's capacity, capped at INT_MAX (a *size of 3000000000 offers
    // 2147483647), and comes back as the frame's length. A negative length or one above *size
    // fails, leaving *size unchanged.
    if (vendorOperationIn(camera, kLiveViewFrameOperation, data, &room) != 0 || room < 0 || room > *size)
        return -1;
    *size = room;
    return 0;
}

}  // namespace ombrix::module
