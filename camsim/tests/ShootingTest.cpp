// Releases as the host drives them: a capture function written to 0xD208 or 0xD039, then InitiateCapture.
#include "LinkFixture.h"

namespace camsim {
namespace {

class Shooting : public SimulatorLink {
protected:
    void SetUp() override
    {
        SimulatorLink::SetUp();
        i = session();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use i
        // without checking it first.
        ASSERT_TRUE(i);
    }
    // Writes a capture function and starts it; the InitiateCapture response.
    std::uint16_t release(std::uint32_t code, bool extended = false)
    {
        // The extended property is four bytes wide and the plain one two, so a code such as
        // 0x20003 fits only the extended one.
        const std::uint16_t set = extended ? setInt(*i, prop::ReleaseModeEx, code, 4)
                                           : setInt(*i, prop::ReleaseMode, code, 2);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. InitiateCapture is therefore sent even after a refused write, and both results
        // show up in the test output.
        EXPECT_EQ(set, rc::OK) << std::hex << code;
        return i->transact(op::InitiateCapture, {0, 0}).code;
    }
    // A read that yields no value becomes 0xFFFF, which is none of the states 0 to 4 the tests
    // compare with.
    std::uint64_t af() { return getInt(*i, prop::AfStatus, 2).value_or(0xFFFF); }
    std::uint64_t releaseStatus() { return getInt(*i, prop::ReleaseStatus, 2).value_or(0xFFFF); }
    std::uint64_t freeFrames() { return getInt(*i, prop::ObjectCounter, 2).value_or(0xFFFF); }

    // Resetting the pointer runs the Initiator destructor, which closes the socket. A test can so
    // cut the link without a CloseSession.
    std::unique_ptr<Initiator> i;
};

// One row of the focus test: the outcome to set up, the AfStatus value it must end in, the
// function that starts it and the property that function is written to.
struct FocusCase {
    AfOutcome outcome;
    std::uint16_t status;
    std::uint32_t halfPress;
    bool extended;
};

TEST_P(Shooting, HalfPressFocusesAfterAMomentWithTheChosenOutcome)
{
    const FocusCase cases[] = {
        {AfOutcome::Success, 2, 0x200, false},
        {AfOutcome::Failure, 3, 0x200, false},
        {AfOutcome::LensDidNotMove, 4, 0x10000, true},
        {AfOutcome::Success, 2, 0xA000, false},  // one-push AF: focus without holding the shutter
        {AfOutcome::Failure, 3, 0x08000005, true},
    };
    for (const auto& c : cases) {
        // The trace prints the code in decimal, so a failing 0x200 row is reported as 512.
        SCOPED_TRACE(c.halfPress);
        sim->setAfOutcome(c.outcome);
        ASSERT_EQ(release(c.halfPress, c.extended), rc::OK);
        // This has to be read while the run is still going on, so it relies on a run outlasting
        // one property read.
        EXPECT_EQ(af(), 1u);  // running
        // Only the two half presses hold the shutter and raise bit 0x200 of the release status.
        // The 0xA000 and 0x08000005 rows must leave it clear while they focus.
        const bool held = c.halfPress == 0x200 || c.halfPress == 0x10000;
        EXPECT_EQ((releaseStatus() & 0x200) != 0, held);
        EXPECT_TRUE(eventually([&] { return af() == c.status; }));
        // Each row is cancelled through the property that started it: code 1 for the extended one,
        // 4 for the plain one.
        ASSERT_EQ(release(c.extended ? 1 : 4, c.extended), rc::OK);  // the cancel lets the shutter go
        EXPECT_EQ(af(), 0u);
        EXPECT_EQ(releaseStatus() & 0x200, 0u);
    }
    EXPECT_TRUE(sim->objectHandles().empty());

    // Continuous AF keeps running for as long as the shutter is held.
    ASSERT_EQ(setInt(*i, prop::FocusMode, 0x8002, 2), rc::OK);
    ASSERT_EQ(release(0x200), rc::OK);
    // The wait must be longer than a single focus run. If it were shorter, status 1 here and
    // status 0 after the cancel below would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(af(), 1u);
    // A cancel ends a run before its result: the stale result never lands.
    ASSERT_EQ(setInt(*i, prop::FocusMode, 0x8001, 2), rc::OK);
    // The shutter is still held from the continuous run, so a second half press without a cancel
    // in between must be accepted too.
    ASSERT_EQ(release(0x200), rc::OK);
    ASSERT_EQ(release(4), rc::OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(af(), 0u);
}

TEST_P(Shooting, FullPressAndBulbTakePicturesAnnouncedInTheChangedList)
{
    Options o;
    // With this kind a shot adds two objects, which is why the counts below go 2, 4, 6, 8, 10.
    o.kind = ImageKind::RawHeif;
    startSimulator(o);
    i = session();
    ASSERT_TRUE(i);
    // Read and dropped, so that the check after the shot sees only the changes the shot made.
    changedList(*i);

    ASSERT_EQ(release(0x200), rc::OK);
    ASSERT_EQ(release(0x304), rc::OK);  // full press: the half press ends with it
    auto handles = u32s(i->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, 0}).data);
    // ASSERT, because the lines below index both handles.
    ASSERT_EQ(handles.size(), 2u);  // one shot, two objects
    EXPECT_TRUE(sawLine("object-added " + std::to_string(handles[0]) + " KRVL0001.RQX"));
    EXPECT_TRUE(sawLine("object-added " + std::to_string(handles[1]) + " KRVL0001.HEIC"));
    EXPECT_TRUE(lists(changedList(*i), prop::ObjectCounter));
    EXPECT_EQ(releaseStatus(), 0x0001u);

    ASSERT_EQ(release(0x20003, true), rc::OK);  // the extended full press
    EXPECT_EQ(sim->objectHandles().size(), 4u);
    EXPECT_EQ(i->transact(op::InitiateCapture, {0, 0}).code, rc::OK);  // nothing written: a plain capture
    EXPECT_EQ(sim->objectHandles().size(), 6u);

    // A bulb exposure: open, busy, and the picture when it ends (by either generation's end code).
    changedList(*i);
    ASSERT_EQ(release(0x500), rc::OK);
    // 0x0101 is 0x0001, present while a shot can be taken, plus 0x0100 for the open exposure.
    EXPECT_EQ(releaseStatus(), 0x0101u);
    EXPECT_EQ(sim->objectHandles().size(), 6u);
    EXPECT_FALSE(lists(changedList(*i), prop::ObjectCounter));
    ASSERT_EQ(release(0x0C), rc::OK);
    EXPECT_EQ(sim->objectHandles().size(), 8u);
    EXPECT_EQ(releaseStatus(), 0x0001u);
    ASSERT_EQ(release(0x500), rc::OK);
    ASSERT_EQ(release(3, true), rc::OK);
    EXPECT_EQ(sim->objectHandles().size(), 10u);
    // Ending an exposure that is not open is refused, and takes nothing.
    EXPECT_EQ(release(8), 0x2018);
    EXPECT_EQ(sim->objectHandles().size(), 10u);

    // Refusals are injectable per operation.
    sim->failNext(op::InitiateCapture, 0xA001);
    // The write of 0x300 still succeeds, as release() checks. The injected code answers the
    // InitiateCapture that follows, and no picture is added.
    EXPECT_EQ(release(0x300), 0xA001);
    EXPECT_EQ(sim->objectHandles().size(), 10u);
}

TEST_P(Shooting, ReleaseModesTakeTheFunctionsTheCameraKnows)
{
    struct Code {
        bool extended;
        std::uint32_t code;
        bool known;
    };
    // The two properties know different sets: 3 is refused here in the plain one, while the bulb
    // test ends an exposure with 3 in the extended one. Neighbours of valid codes are refused as
    // well, such as 0x0201 beside 0x200 and 0x10001 beside 0x10000.
    const Code codes[] = {
        {false, 0x0301, true},    {false, 0x0104, true},  {false, 0x0840, true},  {false, 0x9312, true},
        {false, 14, true},        {false, 0x8000, true},  {false, 0x0600, false}, {false, 0x0201, false},
        {false, 3, false},        {false, 0x0700, false}, {true, 0x2FFFF, true},  {true, 0x80000, true},
        {true, 0x10000000, true}, {true, 0x1000, true},   {true, 5, false},       {true, 0x50000, false},
        {true, 0x10001, false},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.code);
        const std::uint16_t r = c.extended ? setInt(*i, prop::ReleaseModeEx, c.code, 4)
                                           : setInt(*i, prop::ReleaseMode, c.code, 2);
        EXPECT_EQ(r, c.known ? rc::OK : rc::InvalidDevicePropValue);
    }
    // The status description: a range whose maximum is the mask of the bits the camera reports.
    auto desc = ptp::DevicePropDesc::decode(i->transact(op::GetDevicePropDesc, {prop::ReleaseStatus}).data);
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->form, ptp::DevicePropDesc::Range);
    // 0x0301 is the sum of the bits seen in the other tests: 0x200 for the held shutter, 0x100 for
    // busy and 0x001 for ready to shoot.
    EXPECT_EQ(desc->maximum, ptp::PropValue{std::uint64_t{0x0301}});
}

TEST_P(Shooting, CustomWhiteBalanceMeasuresIntoACustomSlotAndReportsTheEnd)
{
    EXPECT_EQ(release(0x8000), rc::GeneralError);  // white balance 2 is not a custom slot
    ASSERT_EQ(setInt(*i, prop::WhiteBalance, 0x8009, 2), rc::OK);
    changedList(*i);
    for (bool extended : {false, true}) {
        // The two rounds expect different results, 7 and then 2, so a value left over from the
        // first round cannot pass for the second.
        const std::uint16_t status = extended ? 2 : 7;
        sim->setWhiteBalanceOutcome(status);
        ASSERT_EQ(release(extended ? 0x80000 : 0x8000, extended), rc::OK);
        EXPECT_EQ(releaseStatus() & 0x100, 0x100u);
        // The second start goes through the plain property in both rounds, so a measurement begun
        // through the extended one must block it too.
        EXPECT_EQ(release(0x8000), rc::DeviceBusy);  // one measurement at a time
        // The ObjectCounter entry is the signal that the measurement ended. The status is read
        // right after it without waiting, so the camera must have stored the result by the time it
        // lists the entry.
        EXPECT_TRUE(eventually([&] { return lists(changedList(*i), prop::ObjectCounter); }));
        EXPECT_EQ(getInt(*i, prop::CustomWbStatus, 2), status);
        EXPECT_EQ(releaseStatus() & 0x100, 0u);
    }
    EXPECT_TRUE(sim->objectHandles().empty());
}

TEST_P(Shooting, ObjectCounterCountsTheFreeFramesOfTheBuffer)
{
    EXPECT_EQ(freeFrames(), kBufferFrames);
    EXPECT_EQ(sim->command("buffer-frames 2"), "ok");
    EXPECT_EQ(freeFrames(), 2u);
    const auto first = sim->shoot(ImageKind::RawJpeg);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(freeFrames(), 1u);  // a shot takes one frame whatever its objects
    ASSERT_EQ(release(0x300), rc::OK);
    EXPECT_EQ(freeFrames(), 0u);
    EXPECT_EQ(releaseStatus() & 0x0001, 0u);
    EXPECT_EQ(release(0x300), rc::StoreFull);
    // A bulb exposure is refused when it is opened, not when its picture would be stored.
    EXPECT_EQ(release(0x500), rc::StoreFull);
    EXPECT_EQ(sim->command("shoot"), "error: buffer full");
    sim->liveView();  // live view needs no frame
    // Two objects from the shoot call and two from the 0x300 release. The live view frame is not
    // in this list, and the refused shots added nothing.
    EXPECT_EQ(sim->objectHandles().size(), 4u);
    auto info = ptp::StorageInfo::decode(i->transact(op::GetStorageInfo, {kStorageId}).data);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->freeSpaceInImages, 0u);

    // The frame comes back when the shot's last object is gone.
    changedList(*i);
    ASSERT_EQ(i->transact(op::DeleteObject, {first[0]}).code, rc::OK);
    // The second object of the shot still holds the frame, so the count stays at 0 until that one
    // is deleted as well.
    EXPECT_EQ(freeFrames(), 0u);
    ASSERT_EQ(i->transact(op::DeleteObject, {first[1]}).code, rc::OK);
    EXPECT_EQ(freeFrames(), 1u);
    EXPECT_EQ(releaseStatus() & 0x0001, 1u);
    auto changes = changedList(*i);
    auto counter = std::find_if(changes.begin(), changes.end(), [](auto& e) { return e.first == prop::ObjectCounter; });
    ASSERT_NE(counter, changes.end());
    EXPECT_EQ(counter->second, 1u);
    EXPECT_EQ(release(0x300), rc::OK);
}

TEST_P(Shooting, LiveViewFramesCarryTheTopBitAndOnlyTheLatestStay)
{
    changedList(*i);
    const std::uint32_t first = sim->liveView();
    EXPECT_NE(first & kLiveViewHandleBit, 0u);
    EXPECT_TRUE(sawLine("object-added " + std::to_string(first) + " LIVE0001.JPG"));
    EXPECT_TRUE(lists(changedList(*i), prop::ObjectCounter));
    EXPECT_EQ(freeFrames(), kBufferFrames);
    auto oi = ptp::ObjectInfo::decode(i->transact(op::GetObjectInfo, {first}).data);
    ASSERT_TRUE(oi);
    EXPECT_EQ(oi->filename, "LIVE0001.JPG");
    auto data = i->transact(op::GetObject, {first}).data;
    ASSERT_EQ(data.size(), oi->objectCompressedSize);
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xD8);

    std::vector<std::uint32_t> later;
    // Together with the first frame this makes one more than kLiveViewFrames, so exactly the first
    // must be dropped. The command answers with the handle in decimal, and std::stoul is used
    // because a handle with the top bit set does not fit a signed 32-bit int.
    for (std::size_t n = 0; n < kLiveViewFrames; ++n)
        later.push_back(static_cast<std::uint32_t>(std::stoul(sim->command("live-view"))));
    EXPECT_TRUE(sawLine("object-deleted " + std::to_string(first)));
    // The host's list does contain live view frames, unlike sim->objectHandles(), and must give
    // the remaining ones in the order they were made.
    EXPECT_EQ(u32s(i->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, 0}).data), later);
    EXPECT_EQ(i->transact(op::GetObject, {first}).code, rc::InvalidObjectHandle);
    EXPECT_EQ(i->transact(op::DeleteObject, {later[0]}).code, rc::OK);
}

TEST_P(Shooting, ADroppedLinkLetsTheShutterGo)
{
    ASSERT_EQ(release(0x200), rc::OK);
    // The half press and the open exposure are both active when the link goes, so both have to be
    // undone.
    ASSERT_EQ(release(0x500), rc::OK);
    i.reset();
    // The camera notices the closed socket in its own time, so the new session has to wait until
    // the old one has ended.
    ASSERT_TRUE(waitForLine("session-closed"));
    i = session();
    ASSERT_TRUE(i);
    EXPECT_EQ(releaseStatus(), 0x0001u);
    // The same refusal as for ending an exposure that was never opened, so the bulb did not
    // outlive its session.
    EXPECT_EQ(release(8), 0x2018);
}

INSTANTIATE_TEST_SUITE_P(Links, Shooting, testing::Values(Link::PtpIp, Link::Usb), linkName);

}  // namespace
}  // namespace camsim
