// The release functions beyond a plain capture as the host drives them: the locks and their status bits, bulb
// exposures and bursts of both release generations, what each picture records, focus runs, the lens and the lens
// zoom drive.
#include "LinkFixture.h"
#include "camsim/ImageFactory.h"
#include "testsupport/ExifTags.h"

namespace camsim {
namespace {

// The tests here drive the shutter as a host does: write a release code to a property, start it
// with InitiateCapture, then watch the status bits, the object handles and the Exif data of the
// newest picture. Codes come in two generations with a property each, and an exposure opened by
// one generation shows a different status bit from the other. Focus and zoom take time to move, so
// those tests poll for an end position or allow a range. Commands such as "bulb-end" or
// "subject-focus" act on the camera's side.
constexpr std::uint16_t kFocusPosition = 0xD171;
constexpr std::uint64_t kBulb = 0xFFFFFFFF;
constexpr std::uint16_t kExposureTimeTag = 0x829A, kFNumberTag = 0x829D, kIsoTag = 0x8827, kBiasTag = 0x9204;

// Adds the steps these tests share to a fixture whose i is ready for use. The readers return
// 0xFFFF when a property cannot be read, a value that no equality check below expects, so a failed
// read also fails the check.
class Releases : public SessionLink {
protected:
    // Writing the code only selects the action, and InitiateCapture carries it out, so the order
    // matters. Extended codes such as 0x20000 need four bytes and go to their own property. A
    // refused write is recorded as a failure, but the capture is still sent and its answer
    // returned.
    std::uint16_t release(std::uint32_t code, bool extended = false)
    {
        const std::uint16_t set = extended ? setInt(*i, prop::ReleaseModeEx, code, 4)
                                           : setInt(*i, prop::ReleaseMode, code, 2);
        EXPECT_EQ(set, rc::OK) << std::hex << code;
        return i->transact(op::InitiateCapture, {0, 0}).code;
    }
    std::uint64_t releaseStatus() { return getInt(*i, prop::ReleaseStatus, 2).value_or(0xFFFF); }
    std::uint64_t focusPosition() { return getInt(*i, kFocusPosition, 2).value_or(0xFFFF); }
    // The operation travels as an array: the count 3, then three 4-byte numbers. (1, 1, 40) gives
    // 16 bytes, the last four being 28 00 00 00.
    std::uint16_t writeZoomOperation(std::int32_t operation, std::int32_t direction, std::int32_t speed)
    {
        Bytes d = le(3, 4);
        for (std::int32_t v : {operation, direction, speed}) {
            const Bytes word = le(static_cast<std::uint32_t>(v), 4);
            d.insert(d.end(), word.begin(), word.end());
        }
        return i->transact(op::SetDevicePropValue, {prop::LensZoomOperation}, &d).code;
    }
    // The Exif entries of the newest picture.
    testsupport::ExifTags newestPicture()
    {
        const auto handles = sim->objectHandles();
        EXPECT_FALSE(handles.empty());
        const auto tags = handles.empty() ? std::nullopt : testsupport::readExifTags(*sim->objectData(handles.back()));
        EXPECT_TRUE(tags);
        return tags.value_or(testsupport::ExifTags{});
    }
};

TEST_P(Releases, EachLockSetsItsStatusBitAndItsReleaseClearsIt)
{
    const struct {
        std::uint32_t lock, unlock;
        std::uint64_t bit;
    } locks[] = {{0x9100, 1, 0x8000}, {0x9000, 2, 0x4000}, {0x9200, 0x40, 0x2000}};
    for (const auto& l : locks) {
        SCOPED_TRACE(l.lock);
        ASSERT_EQ(release(l.lock), rc::OK);
        // 0x0001 is the status at rest, and each lock adds its bit: 0x9100 gives 0x8001.
        EXPECT_EQ(releaseStatus(), 0x0001u | l.bit);
        ASSERT_EQ(release(l.unlock), rc::OK);
        EXPECT_EQ(releaseStatus(), 0x0001u);
    }
    for (const auto& l : locks)
        ASSERT_EQ(release(l.lock), rc::OK);
    // The locks do not replace each other: 0x8000, 0x4000, 0x2000 and the resting 1 add up to
    // 0xE001. None of them takes a picture.
    EXPECT_EQ(releaseStatus(), 0xE001u);
    EXPECT_TRUE(sim->objectHandles().empty());
}

TEST_P(Releases, AnExposureShowsItsGenerationsBitWhileOpenAndItsPictureRecordsTheTimeOpen)
{
    // With this exposure time the shutter stays open until a close code arrives, so the length is
    // set by the test itself.
    ASSERT_EQ(setInt(*i, prop::ExposureTime, kBulb, 4), rc::OK);
    const struct {
        bool extended;
        std::uint32_t halfPress, open;
        std::vector<std::uint32_t> close;
        std::uint64_t bit;
    } exposures[] = {
        {false, 0x200, 0x500, {12}, 0x400},
        {true, 0x10000, 0x20000, {2, 1}, 0x100},  // the extended close as the bridge sends it
    };
    std::size_t pictures = 0;
    for (const auto& e : exposures) {
        SCOPED_TRACE(e.bit);
        ASSERT_EQ(release(e.halfPress, e.extended), rc::OK);
        ASSERT_EQ(release(e.open, e.extended), rc::OK);
        EXPECT_EQ(releaseStatus(), 0x0001u | e.bit);
        // The 400 ms are the lower bound for the recorded time of 0.4 s. The upper bound of 1.5 s
        // leaves room for a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(sim->objectHandles().size(), pictures);
        for (std::uint32_t code : e.close)
            ASSERT_EQ(release(code, e.extended), rc::OK);
        EXPECT_EQ(releaseStatus(), 0x0001u);
        // The picture appears only on closing, and the count goes up inside the check, once for
        // each exposure.
        ASSERT_EQ(sim->objectHandles().size(), ++pictures);
        const double open = newestPicture().exif[kExposureTimeTag].value();
        EXPECT_GE(open, 0.4);
        EXPECT_LT(open, 1.5);
    }

    // Backing out of an opening takes no picture; the camera's own end of an exposure gives its picture.
    ASSERT_EQ(release(0x500), rc::OK);
    // Code 4 abandons the exposure where 12 would finish it. Of the two openings here only the
    // second adds a picture, hence pictures + 1 below.
    ASSERT_EQ(release(4), rc::OK);
    EXPECT_EQ(releaseStatus(), 0x0001u);
    ASSERT_EQ(release(0x20000, true), rc::OK);
    EXPECT_EQ(sim->command("bulb-end"), "ok");
    EXPECT_EQ(releaseStatus(), 0x0001u);
    EXPECT_EQ(sim->objectHandles().size(), pictures + 1);
    EXPECT_EQ(sim->command("bulb-end"), "error: no exposure open");
}

TEST_P(Releases, AContinuousDriveShootsAtItsRateUntilClosedOrTheBufferIsFull)
{
    ASSERT_EQ(setInt(*i, prop::DriveMode, 2, 2), rc::OK);  // 5 frames a second
    ASSERT_EQ(release(0x20000, true), rc::OK);
    EXPECT_EQ(releaseStatus() & 0x100, 0x100u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_EQ(release(2, true), rc::OK);
    const std::size_t taken = sim->objectHandles().size();
    // Five frames a second over 1000 ms give about five pictures; the range up to seven allows for
    // timing at both ends.
    EXPECT_GE(taken, 5u);
    EXPECT_LE(taken, 7u);
    EXPECT_EQ(releaseStatus() & 0x100, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(sim->objectHandles().size(), taken) << "nothing after the close";

    // A full buffer ends the burst by itself.
    ASSERT_EQ(sim->command("buffer-frames " + std::to_string(taken + 2)), "ok");
    ASSERT_EQ(release(0x20000, true), rc::OK);
    EXPECT_TRUE(eventually([&] { return (releaseStatus() & 0x100) == 0; }));
    EXPECT_EQ(sim->objectHandles().size(), taken + 2);
    EXPECT_EQ(getInt(*i, prop::ObjectCounter, 2), 0u);
}

TEST_P(Releases, APictureRecordsTheSettingsItWasShotWith)
{
    // The units differ by property: 15625 microseconds are 1/64 s, 560 is f/5.6 and -67 is -0.67
    // EV. The cast turns -67 into 0xFFBD, its two-byte form.
    ASSERT_EQ(setInt(*i, prop::ExposureTime, 15625, 4), rc::OK);
    ASSERT_EQ(setInt(*i, prop::FNumber, 560, 2), rc::OK);
    ASSERT_EQ(setInt(*i, prop::Iso, 800, 4), rc::OK);
    ASSERT_EQ(setInt(*i, prop::ExposureBias, static_cast<std::uint16_t>(-67), 2), rc::OK);
    ASSERT_EQ(setInt(*i, kFocusPosition, 720, 2), rc::OK);
    ASSERT_EQ(release(0x304), rc::OK);
    const testsupport::ExifTags tags = newestPicture();
    EXPECT_EQ(tags.exif.at(kExposureTimeTag).numerator, 15625);
    EXPECT_EQ(tags.exif.at(kExposureTimeTag).denominator, 1000000);
    EXPECT_DOUBLE_EQ(tags.exif.at(kFNumberTag).value(), 5.6);
    EXPECT_EQ(tags.exif.at(kIsoTag).numerator, 800);
    EXPECT_DOUBLE_EQ(tags.exif.at(kBiasTag).value(), -0.67);
    EXPECT_EQ(tags.makerNote.at(kMakerTagFocusPosition).numerator, 720);
}

TEST_P(Releases, AFocusRunBringsTheLensToTheSubjectUnlessTheFocusIsLocked)
{
    // This places the subject, not the lens. The lens moves only when a release code starts a
    // focus run, and the position is polled because the move takes time.
    EXPECT_EQ(sim->command("subject-focus 720"), "ok");
    ASSERT_EQ(release(0xA000), rc::OK);
    EXPECT_TRUE(eventually([&] { return focusPosition() == 720; }));

    EXPECT_EQ(sim->command("subject-focus 300"), "ok");
    ASSERT_EQ(release(0x9100), rc::OK);  // focuses and locks: the lock holds the lens where it is
    // The wait gives a wrong move time to show. The lens must still be at 720 although the subject
    // is now at 300.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(focusPosition(), 720u);
    // Code 1 releases the lock set by 0x9100, and only then can the next run reach 300.
    ASSERT_EQ(release(1), rc::OK);
    ASSERT_EQ(release(0x9300), rc::OK);
    EXPECT_TRUE(eventually([&] { return focusPosition() == 300; }));

    // The lens's range bounds both the subject and the host's writes.
    EXPECT_EQ(sim->command("subject-focus 1001"), "error: focus position outside the lens's range: 1001");
    EXPECT_EQ(sim->command("subject-focus near"), "error: bad focus position: near");
    EXPECT_EQ(setInt(*i, kFocusPosition, 1001, 2), rc::InvalidDevicePropValue);
    EXPECT_EQ(focusPosition(), 300u);
}

TEST_P(Releases, TheLensZoomMovesAtItsSpeedWhileADriveRuns)
{
    const auto zoom = [&] { return getInt(*i, prop::ZoomPosition, 2).value_or(0xFFFF); };
    ASSERT_EQ(zoom(), 0u);
    ASSERT_EQ(writeZoomOperation(1, 1, 40), rc::OK);  // 40 positions a second towards the long end
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(writeZoomOperation(2, 0, 10), rc::OK);
    const std::uint64_t stopped = zoom();
    // 40 positions a second for half a second make about 20, and the range allows for 10 either
    // way.
    EXPECT_GE(stopped, 10u);
    EXPECT_LE(stopped, 30u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(zoom(), stopped);
    // Direction 0 leads back to the short end. From 30 at most this takes under a second, and the
    // drive ends at 0 without a stop being sent.
    ASSERT_EQ(writeZoomOperation(1, 0, 40), rc::OK);
    EXPECT_TRUE(eventually([&] { return zoom() == 0; })) << "the short end stops the drive";
}

TEST_P(Releases, ALensFittedNamesItselfInTheLensInformation)
{
    EXPECT_EQ(sim->command("lens KX 35mm F1.4"), "ok");
    EXPECT_EQ(getString(*i, prop::LensInfo), "KX 35mm F1.4,KORVALUX@@KX 35mm F1.4,LN0123456");
    // rfind with position 0 tests for the prefix "error: ". A comma is refused in a name because
    // commas separate the fields of the lens information.
    for (const char* bad : {"lens", "lens KX,35mm", "lens KX 18-135mm F3.5-5.6 WR"})
        EXPECT_EQ(sim->command(bad).rfind("error: ", 0), 0u) << bad;
    // The refused names must leave the lens fitted before in place.
    EXPECT_EQ(getString(*i, prop::LensInfo), "KX 35mm F1.4,KORVALUX@@KX 35mm F1.4,LN0123456");
}

INSTANTIATE_TEST_SUITE_P(Links, Releases, ::testing::Values(Link::Usb), linkName);

}  // namespace
}  // namespace camsim
