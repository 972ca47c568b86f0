// A transfer that goes wrong on a USB camera: the transport gives the transaction up so that the camera is left
// ready, and the picture is read whole on the next connection; a pause the camera recovers from costs nothing.
#include <gtest/gtest.h>

#include "CameraRig.h"

using namespace ktltest;

namespace {

struct Case {
    const char* what;
    bool stall;          // else a pause
    unsigned pauseMs;    // 0: until the host cancels
    unsigned timeoutMs;  // of the read
    int error;           // of the first read; 0: it succeeds
};

}  // namespace

TEST(UsbRecovery, AHaltedOrSilentDataPhaseIsReadAgainAndAShortPauseIsReadThrough)
{
    const Case cases[] = {
        {"the camera halts the bulk-in pipe", true, 0, 10000, KTL_ERR_PROTOCOL},
        {"the camera goes silent until the host cancels", false, 0, 1000, KTL_ERR_TIMEOUT},
        {"the camera pauses longer than a transfer waits", false, 700, 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionRig rig(LinkKind::LibUsb, 3u << 20);
        auto shot = rig.sim().shoot();
        ASSERT_EQ(shot.size(), 1u);
        const std::vector<std::uint8_t> picture = *rig.sim().objectData(shot[0]);
        if (c.stall)
            rig.sim().stallUsbData(1u << 20);
        else
            rig.sim().pauseUsbData(1u << 20, c.pauseMs);

        std::vector<std::uint8_t> buffer(picture.size());
        unsigned size = static_cast<unsigned>(buffer.size());
        const int first = rig.m.GetObject(rig.session, shot[0], buffer.data(), &size, c.timeoutMs);
        if (c.error == 0) {
            ASSERT_EQ(first, 0);
            EXPECT_TRUE(buffer == picture);
            continue;
        }
        EXPECT_NE(first, 0);
        EXPECT_EQ(rig.m.GetLastError(rig.session), c.error);
        EXPECT_EQ(rig.m.Close(rig.session), 0);

        // The camera was left idle and without a session: the next connection opens one and reads the picture.
        rig.session = rig.m.Open(rig.device);
        ASSERT_NE(rig.session, nullptr);
        ASSERT_EQ(rig.m.OpenSession(rig.session, 5000), 0) << "the camera still held the old session";
        std::fill(buffer.begin(), buffer.end(), 0);
        size = static_cast<unsigned>(buffer.size());
        ASSERT_EQ(rig.m.GetObject(rig.session, shot[0], buffer.data(), &size, 10000), 0);
        EXPECT_EQ(size, picture.size());
        EXPECT_TRUE(buffer == picture);
    }
}
