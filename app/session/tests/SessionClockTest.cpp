// The camera clock and the lens zoom operation against the real stack: the session's calls reach the simulated
// camera through the bridge, the SDK and the model module, on a Q Series and a VLM body.
#include <ctime>
#include <string>

#include "SessionFixture.h"
#include "camsim/VendorCodes.h"

namespace {

class SessionClockTest : public sessiontest::SessionFixture, public ::testing::WithParamInterface<const char*> {};

struct tm Time(int year, int month, int day, int hour, int minute, int second)
{
    struct tm time = {};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST_P(SessionClockTest, TheClockIsSetToTheGivenTimeAndTheSimulatorReportsIt)
{
    camsim::Simulator& sim = UsbCamera(GetParam());
    CKVCamera& camera = OpenConnected();
    const struct tm time = Time(2024, 3, 5, 6, 7, 8);
    EXPECT_EQ(camera.SetCameraDateTime(&time), 0);
    EXPECT_EQ(sim.command("get 0x5011"), "20240305T060708");

    const struct tm leap = Time(2028, 2, 29, 23, 59, 59);
    EXPECT_EQ(camera.SetCameraDateTime(&leap), 0);
    EXPECT_EQ(sim.command("get 0x5011"), "20280229T235959");

    // A day the calendar does not have fails and leaves the camera's clock alone.
    const struct tm impossible = Time(2023, 2, 29, 12, 0, 0);
    EXPECT_EQ(camera.SetCameraDateTime(&impossible), -1);
    EXPECT_EQ(sim.command("get 0x5011"), "20280229T235959");
}

TEST_P(SessionClockTest, ALensZoomOperationReachesTheCameraBetweenItsEvents)
{
    camsim::Simulator& sim = UsbCamera(GetParam());
    CKVCamera& camera = OpenConnected();
    auto operation = [&] { return sim.propertyText(camsim::prop::LensZoomOperation).value_or("?"); };
    auto zoomEvents = [&] {
        std::vector<long> codes;
        for (const auto& e : m_events.entries())
            if (e.code == NOTIFY_LENS_ZOOM_BEGIN || e.code == NOTIFY_LENS_ZOOM_END)
                codes.push_back(e.code);
        return codes;
    };
    m_events.clear();
    EXPECT_TRUE(camera.SetLensZoomOperation(1, 1, 20, false));
    EXPECT_EQ(operation(), "1,1,20");
    EXPECT_TRUE(camera.SetLensZoomOperation(2, 0, 10, true));
    EXPECT_EQ(operation(), "2,0,10");
    EXPECT_EQ(zoomEvents(), (std::vector<long>{NOTIFY_LENS_ZOOM_BEGIN, NOTIFY_LENS_ZOOM_END, NOTIFY_LENS_ZOOM_BEGIN,
                                               NOTIFY_LENS_ZOOM_END}));

    // An operation the camera does not know is refused; the events still pair.
    m_events.clear();
    EXPECT_FALSE(camera.SetLensZoomOperation(9, 0, 0, false));
    EXPECT_EQ(operation(), "2,0,10");
    EXPECT_EQ(zoomEvents(), (std::vector<long>{NOTIFY_LENS_ZOOM_BEGIN, NOTIFY_LENS_ZOOM_END}));
}

INSTANTIATE_TEST_SUITE_P(Bodies, SessionClockTest, ::testing::Values("Q-M5", "VLM 40A"),
                         [](const auto& info) { return std::string(info.param[0] == 'Q' ? "QSeries" : "VLM"); });

}  // namespace
