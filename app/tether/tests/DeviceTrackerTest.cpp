// The device-tracking state machine: served, vanished, back, confirmed removed, another camera.
#include "tether/DeviceTracker.h"

#include <gtest/gtest.h>

namespace {

// One call on the tracker and the state expected right after it. serial and connected matter only
// for Check; the two read actions ignore them.
struct Step {
    const char* what;
    enum { Check, BeginRead, EndRead } action;
    const char* serial;
    bool connected;
    // Expected afterwards:
    const char* deviceID;
    const char* lastDeviceID;
    bool served;
};

// One tracker lives through the whole list, so each step starts from the state the previous one
// left, and the order of the rows is part of the test. HasDevice has no column of its own: it is
// expected exactly when deviceID is not empty.
void run(const std::vector<Step>& steps)
{
    DeviceTracker tracker;
    for (const Step& s : steps) {
        if (s.action == Step::Check)
            tracker.CheckDeviceRemoved(s.serial, s.connected);
        else if (s.action == Step::BeginRead)
            tracker.BeginReadingImage();
        else
            tracker.EndReadingImage();
        EXPECT_EQ(tracker.DeviceID(), s.deviceID) << s.what;
        EXPECT_EQ(tracker.LastDeviceID(), s.lastDeviceID) << s.what;
        EXPECT_EQ(tracker.IsConnected(), s.served) << s.what;
        EXPECT_EQ(tracker.HasDevice(), *s.deviceID != 0) << s.what;
    }
}

// While a read is under way, a vanished camera is not dropped at once: S1 moves from DeviceID to
// LastDeviceID and IsConnected stays true. Ending the read changes nothing by itself; the next
// Check clears both.
TEST(DeviceTracking, UnpluggedDuringATransferIsConfirmedAfterThePoll)
{
    run({
        {"nothing", Step::Check, "", false, "", "", false},
        {"camera found", Step::Check, "S1", true, "S1", "", true},
        {"unchanged", Step::Check, "S1", true, "S1", "", true},
        {"poll reads", Step::BeginRead, "", false, "S1", "", true},
        {"unplugged: no more polls", Step::Check, "", false, "", "S1", true},
        {"still reading: waits", Step::Check, "", false, "", "S1", true},
        {"poll ends", Step::EndRead, "", false, "", "S1", true},
        {"confirmed", Step::Check, "", false, "", "", false},
        {"stays removed", Step::Check, "", false, "", "", false},
    });
}

// When S1 returns before the removal is confirmed, it moves back into DeviceID and LastDeviceID
// empties, without IsConnected ever turning false.
TEST(DeviceTracking, ReplugBeforeTheConfirmationServesAgain)
{
    run({
        {"camera found", Step::Check, "S1", true, "S1", "", true},
        {"poll reads", Step::BeginRead, "", false, "S1", "", true},
        {"unplugged", Step::Check, "", false, "", "S1", true},
        {"same camera back", Step::Check, "S1", true, "S1", "", true},
        {"poll ends", Step::EndRead, "", false, "S1", "", true},
        {"unchanged", Step::Check, "S1", true, "S1", "", true},
    });
}

// With no read under way, a new serial takes two checks: the first drops S1, the second serves S2.
// An empty serial counts as no camera even when connected is true.
TEST(DeviceTracking, AnotherCameraReplacesTheServedOne)
{
    run({
        {"camera found", Step::Check, "S1", true, "S1", "", true},
        {"other serial: first removed", Step::Check, "S2", true, "", "", false},
        {"then served", Step::Check, "S2", true, "S2", "", true},
        {"unreadable record counts as gone", Step::Check, "", true, "", "", false},
        {"connected without a serial is not served", Step::Check, "", true, "", "", false},
    });
}

}  // namespace
