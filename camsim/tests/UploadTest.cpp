// Files the host uploads with the vendor operations 0x900C / 0x900D (firmware, RAW for in-camera development),
// and the power-off that ends a firmware update.
#include "LinkFixture.h"

namespace camsim {
namespace {

class Uploads : public SimulatorLink {
protected:
    void SetUp() override
    {
        SimulatorLink::SetUp();
        i = session();
        ASSERT_TRUE(i);
    }
    // The 114-byte object information of an upload: firmware sizes go most significant byte first.
    static Bytes uploadInfo(std::uint16_t format, std::uint32_t size)
    {
        ptp::ObjectInfo o;
        o.objectFormat = format;
        const bool firmware = format != upload::RawForConversion;
        o.objectCompressedSize = firmware ? __builtin_bswap32(size) : size;
        o.filename = "FUP_FILE.dat";
        ptp::ByteWriter w;
        o.encode(w);
        Bytes d = w.take();
        d.resize(114, 0);
        return d;
    }
    std::uint16_t sendInfo(std::uint16_t format, std::uint32_t size)
    {
        Bytes info = uploadInfo(format, size);
        return i->transact(vop::SendObjectInfo, {0, 0, 0}, &info).code;
    }
    std::uint16_t sendData(const Bytes& file) { return i->transact(vop::SendObjectData, {}, &file).code; }
    std::uint64_t updateStatus() { return getInt(*i, prop::FirmwareStatus, 2).value_or(0xFFFF); }

    std::unique_ptr<Initiator> i;
};

TEST_P(Uploads, FirmwareUpdateRunsToDoneOrToFailure)
{
    const Bytes file(70001, 0x5A);
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        sim->setFirmwareUpdateFails(fails);
        ASSERT_EQ(sendInfo(fails ? upload::LensFirmware : upload::BodyFirmware, std::uint32_t(file.size())), rc::OK);
        ASSERT_EQ(sendData(file), rc::OK);
        const std::uint64_t first = updateStatus();
        EXPECT_TRUE(first > 0 && first < 100) << first;
        EXPECT_EQ(sendInfo(upload::BodyFirmware, 10), rc::DeviceBusy);  // one update at a time
        std::set<std::uint64_t> seen;
        EXPECT_TRUE(eventually([&] {
            seen.insert(updateStatus());
            return seen.count(100) || seen.count(101);
        }));
        EXPECT_EQ(seen.count(fails ? 101 : 100), 1u);
        EXPECT_GT(seen.size(), 1u);  // it ran through states before it ended
    }
    EXPECT_EQ(sim->command("firmware-result done"), "ok");
}

TEST_P(Uploads, UploadsAreCheckedAgainstTheirInformation)
{
    const Bytes file(1000, 1);
    EXPECT_EQ(sendData(file), 0x2015);                        // no information first
    EXPECT_EQ(sendInfo(ptp::fmt::ExifJpeg, 1000), 0x200B);    // not an upload format
    ASSERT_EQ(sendInfo(upload::BodyFirmware, 1001), rc::OK);  // announced one byte more than sent
    EXPECT_EQ(sendData(file), rc::IncompleteTransfer);
    EXPECT_EQ(updateStatus(), 0u);
    // The firmware size is read most significant byte first: the little-endian reading would not match.
    Bytes swapped = uploadInfo(upload::BodyFirmware, 1000);
    std::swap(swapped[8], swapped[11]);
    std::swap(swapped[9], swapped[10]);
    ASSERT_EQ(i->transact(vop::SendObjectInfo, {0, 0, 0}, &swapped).code, rc::OK);
    EXPECT_EQ(sendData(file), rc::IncompleteTransfer);

    // A cut in the middle of the file leaves the camera ready for the next connection and upload.
    ASSERT_EQ(sendInfo(upload::BodyFirmware, 1000), rc::OK);
    sim->dropAfter(100);
    EXPECT_FALSE(i->transact(vop::SendObjectData, {}, &file).delivered);
    i.reset();
    ASSERT_TRUE(waitForLine("session-closed"));
    i = session();
    ASSERT_TRUE(i);
    EXPECT_EQ(sendData(file), 0x2015);  // the information went with the session
    ASSERT_EQ(sendInfo(upload::BodyFirmware, 1000), rc::OK);
    EXPECT_EQ(sendData(file), rc::OK);
}

TEST_P(Uploads, UploadedRawIsDevelopedIntoANewPicture)
{
    EXPECT_EQ(setInt(*i, prop::RawConvert, 1, 2), rc::GeneralError);  // nothing to develop yet
    const Bytes raw(5000, 7);
    ASSERT_EQ(sendInfo(upload::RawForConversion, std::uint32_t(raw.size())), rc::OK);
    ASSERT_EQ(sendData(raw), rc::OK);
    EXPECT_EQ(updateStatus(), 0u);  // not an update
    changedList(*i);
    ASSERT_EQ(setInt(*i, prop::RawConvert, 2, 2), rc::OK);
    EXPECT_EQ(setInt(*i, prop::RawConvert, 2, 2), rc::DeviceBusy);
    EXPECT_TRUE(eventually([&] { return sim->objectHandles().size() == 1; }));
    const std::uint32_t h = sim->objectHandles()[0];
    EXPECT_EQ(sim->objectName(h), "KRVL0001.JPG");
    EXPECT_TRUE(lists(changedList(*i), prop::ObjectCounter));
    // The RAW stays for another development.
    EXPECT_TRUE(eventually([&] { return setInt(*i, prop::RawConvert, 3, 2) == rc::OK; }));
    EXPECT_TRUE(eventually([&] { return sim->objectHandles().size() == 2; }));
}

TEST_P(Uploads, PowerOffAnswersThenTheCameraGoesAway)
{
    EXPECT_EQ(setInt(*i, prop::PowerOff, 0, 2), rc::OK);  // 0 leaves it on
    ASSERT_EQ(setInt(*i, prop::PowerOff, 1, 2), rc::OK);
    EXPECT_TRUE(i->closedByPeer());
    ASSERT_TRUE(waitForLine("session-closed"));
    EXPECT_TRUE(eventually([&] { return !sim->plugged(); }));
    EXPECT_EQ(sim->command("plug"), "ok");
    i = session();
    ASSERT_TRUE(i);
    EXPECT_EQ(getInt(*i, prop::PowerOff, 2), 0u);
}

INSTANTIATE_TEST_SUITE_P(Links, Uploads, testing::Values(Link::PtpIp, Link::Usb), linkName);

}  // namespace
}  // namespace camsim
