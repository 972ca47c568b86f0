// Data phases to the camera: SetDevicePropValue on any property, the settings blob of a restore, and the vendor
// upload. The first two bytes choose the property and the path.
#include "Camera.h"
#include "camsim/VendorCodes.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static camsim::Options options;
    camsim::Camera camera(options);
    const camsim::ConnectionId c = camera.newConnectionId();
    std::uint32_t tid = 0;
    camera.execute(c, {ptp::op::OpenSession, tid, {1}}, {});
    const std::uint16_t selector = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    std::span<const std::uint8_t> payload(data + 2, size - 2);

    switch (selector & 3) {
    case 0: {
        // A property code from the camera's own list, so most inputs reach the typed decoders.
        auto reply = camera.execute(c, {ptp::op::GetDeviceInfo, ++tid, {}}, {});
        (void)reply;
        // Raw ones (the RAW block, the property list), the slot selector and a slot value, the zoom selector,
        // and the release modes, whose function InitiateCapture then performs.
        static const std::uint16_t codes[] = {0xD21C, 0x5010, 0x500F, 0xD20B, 0xD241, 0xDFF1, 0xDFF2, 0xDFF6,
                                              0xDFF7, 0xDFF8, 0xD208, 0xD039, 0x500D, 0xD999, 0xD185, 0xD235,
                                              0xD18C, 0xD18D, 0xD193, 0xD38C, 0xD183, 0x5005};
        const std::uint16_t code = codes[(selector >> 2) % (sizeof codes / sizeof codes[0])];
        camera.execute(c, {ptp::op::SetDevicePropValue, ++tid, {code}}, payload);
        camera.execute(c, {ptp::op::GetDevicePropValue, ++tid, {code}}, {});
        if (code == 0xD208 || code == 0xD039)
            camera.execute(c, {ptp::op::InitiateCapture, ++tid, {0, 0}}, {});
        camera.execute(c, {ptp::op::GetDevicePropValue, ++tid, {0xD235}}, {});
        break;
    }
    case 1: {
        // A restore: object information for the blob's size, then the blob.
        ptp::ObjectInfo info;
        info.objectFormat = camsim::kSettingsFormat;
        info.objectCompressedSize = static_cast<std::uint32_t>(payload.size());
        ptp::ByteWriter w;
        info.encode(w);
        camera.execute(c, {ptp::op::SendObjectInfo, ++tid, {0, 0}}, w.buffer());
        camera.execute(c, {ptp::op::SendObject, ++tid, {0}}, payload);
        break;
    }
    case 2:
        // The input itself as object information, then as the object.
        camera.execute(c, {ptp::op::SendObjectInfo, ++tid, {0, 0}}, payload);
        camera.execute(c, {ptp::op::SendObject, ++tid, {0}}, payload);
        camera.execute(c, {camsim::vop::SendObjectInfo, ++tid, {0, 0, 0}}, payload);
        camera.execute(c, {camsim::vop::SendObjectData, ++tid, {}}, payload);
        break;
    default:
        camera.execute(c, {camsim::vop::EchoStore, ++tid, {}}, payload);
        camera.execute(c, {camsim::vop::EchoFetch, ++tid, {}}, {});
        break;
    }
    return 0;
}
