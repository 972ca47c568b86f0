// Releases against the camera simulator over both links: the functions each release mode writes to the camera,
// the autofocus result of a half press, full presses the camera's state rules out, bulb exposures, custom white
// balance, refusals by the camera, and the release status.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "Framework/CSDKAPI.h"
#include "OpenCameraFixture.h"
#include "camera/Common/CCameraHandleData.h"
#include "camera/Common/Command/CCameraCommandShootS1.h"
#include "camsim/VendorCodes.h"
#include "sdk/RSDKReleaseAPI.h"

namespace {

namespace prop = camsim::prop;
using Clock = std::chrono::steady_clock;
using ErrorPair = std::pair<long, long>;

constexpr std::uint16_t kInitiateCapture = 0x100E;
constexpr std::int64_t kBulb = 0xFFFFFFFF;
constexpr long kApiRelease = 0x1112, kApiReleaseEx = 0x1116;

// A shooting command that only waits, for the bound of the wait on a camera that never reports.
class WaitOnly : public CCameraCommandShoot {
public:
    WaitOnly(RSDK_HANDLE h, long timeoutMs) : CCameraCommandShoot(kApiRelease, h, 0), m_timeout(timeoutMs) {}
    NsSDK::SDKErr CommandExec(CSDKAPI&, CPTPCommand&) override
    {
        if (NsSDK::SDKErr e = PrepareWaitPTPEvent(CCameraPropertyList::EVENT_OBJECT_ADDED))
            return e;
        return WaitPTPEvent(m_timeout);
    }

private:
    long m_timeout;
};

class Release : public OpenCameraFixture {
protected:
    struct Result {
        long rc;
        long shotOpt;
        long status;
    };
    Result Run(bool extended, long mode)
    {
        Result r{-2, -1, -1};
        r.rc = extended ? RSDK_ReleaseEx(m_h, mode, &r.shotOpt, &r.status)
                        : RSDK_Release(m_h, mode, &r.shotOpt, &r.status);
        return r;
    }
    std::int64_t Prop(std::uint16_t code) { return Sim().property(code).value_or(-1); }
    void Set(std::uint16_t code, std::int64_t value) { ASSERT_TRUE(Sim().setProperty(code, value)) << code; }
    // The function the camera was given last, per generation.
    std::int64_t Written(bool extended) { return Prop(extended ? prop::ReleaseModeEx : prop::ReleaseMode); }
    CCameraHandleData& Data() { return *CCameraHandleData::GetCameraHandleData(m_h); }
    // Reads the queue head through the image exports and checks it against the camera's object, which is gone
    // from the camera afterwards.
    void ReadNewPicture()
    {
        const auto handles = Sim().objectHandles();
        ASSERT_EQ(handles.size(), 1u);
        RSDK_ImageInformation info{};
        ASSERT_EQ(RSDK_ReadImageInfo(m_h, &info), 0);
        ASSERT_EQ(static_cast<std::uint32_t>(info.hImage), handles[0]);
        const auto data = Sim().objectData(handles[0]).value();
        std::vector<unsigned char> image(data.size());
        ASSERT_EQ(RSDK_ReadImage(m_h, image.data(), image.size()), 0);
        EXPECT_EQ(image, data);
        EXPECT_TRUE(Sim().objectHandles().empty());
    }
};

TEST_P(Release, ModesReachTheCameraAsItsCaptureFunctions)
{
    const struct {
        bool extended;
        long mode;
        std::int64_t written;  // the last function the camera received
        long shotOpt;
        long status;
        std::size_t pictures;
    } cases[] = {
        {false, 0x0104, 0x0304, 1, 1, 1},  // whole release: the half press focuses, the full press captures
        {false, 0x0300, 0x0300, 1, 1, 1},  // full press alone
        {false, 0x0200, 0x0200, 0, 1, 0},  // half press
        {false, 4, 4, 0, 1, 0},            // its release
        {false, 15, 14, 0, 2, 0},          // a half-press kind kept as the camera's code
        {false, 16, 6, 0, 2, 0},
        {false, 0x9312, 0x9312, 0, 1, 0},   // a half-press kind whose focus is watched
        {false, 0xA000, 0xA000, 0, 1, 0},   // one-push AF
        {true, 0x30005, 0x20005, 1, 1, 1},  // whole release of the second generation
        {true, 0x20000, 0x20000, 1, 1, 1},
        {true, 0x10000, 0x10000, 0, 1, 0},
        {true, 1, 1, 0, 1, 0},
        {true, 0x1000000, 0x1000000, 0, 1, 0},
        {true, 0x08000005, 0x08000005, 0, 1, 0},
        {true, 0x1000, 0x1000, 0, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.mode << (c.extended ? " ex" : ""));
        Set(prop::ReleaseMode, 0);
        Set(prop::ReleaseModeEx, 0);
        const std::size_t before = Sim().objectHandles().size();
        const Result r = Run(c.extended, c.mode);
        ASSERT_EQ(r.rc, 0) << LastError().second;
        EXPECT_EQ(Written(c.extended), c.written);
        EXPECT_EQ(r.shotOpt, c.shotOpt);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(Sim().objectHandles().size(), before + c.pictures);
    }
}

TEST_P(Release, RefusedModesAndPointersFailBeforeAnyTraffic)
{
    Set(prop::ReleaseMode, 0x0300);
    Set(prop::ReleaseModeEx, 0x20000);
    const struct {
        bool extended;
        long mode;
        ErrorPair error;
    } cases[] = {
        {false, 0x0600, {kApiRelease, 0x1005}}, {false, 0x0700, {kApiRelease, 0x1005}},
        {false, 3, {kApiRelease, 0x1005}},      {false, 0x10000, {kApiRelease, 0x1005}},
        {true, 5, {kApiReleaseEx, 0x1005}},     {true, 0x50000, {kApiReleaseEx, 0x1005}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.mode);
        const Result r = Run(c.extended, c.mode);
        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(r.shotOpt, 0);
        EXPECT_EQ(r.status, 1);
    }
    long shotOpt = 7, status = 7;
    EXPECT_EQ(RSDK_Release(m_h, 0x0104, &shotOpt, nullptr), -1);
    EXPECT_EQ(shotOpt, 0);  // cleared before the second pointer was looked at
    EXPECT_EQ(LastError(), (ErrorPair{kApiRelease, 0x1002}));
    EXPECT_EQ(RSDK_ReleaseEx(m_h, 0x30000, nullptr, &status), -1);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(LastError(), (ErrorPair{kApiReleaseEx, 0x1002}));
    EXPECT_EQ(Written(false), 0x0300);
    EXPECT_EQ(Written(true), 0x20000);

    // A half-press command built with a mode it does not know refuses it at the camera's side of the SDK.
    long af = 0;
    CCameraCommandShootS1 unknown(kApiRelease, m_h, 0x0700, &af);
    EXPECT_EQ(CSDKAPI::GetBoundInstance(m_h)->API_CommandExec(unknown), -1);
    EXPECT_EQ(LastError(), (ErrorPair{kApiRelease, 0x9001}));
    EXPECT_EQ(Written(false), 0x0300);
}

TEST_P(Release, HalfPressReportsTheAutofocusResult)
{
    const struct {
        camsim::AfOutcome outcome;
        bool extended;
        long mode;
        long status;
    } cases[] = {
        {camsim::AfOutcome::Success, false, 0x0200, 1},
        {camsim::AfOutcome::Failure, false, 0x0200, 0},
        {camsim::AfOutcome::LensDidNotMove, true, 0x10000, 4},
        {camsim::AfOutcome::Failure, true, 0x1000000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        Sim().setAfOutcome(c.outcome);
        const Result r = Run(c.extended, c.mode);
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.status, c.status);
        ASSERT_EQ(Run(c.extended, c.extended ? 1 : 4).rc, 0);
    }
    // Continuous AF keeps focusing while the shutter is held: the answer comes at once.
    Set(prop::FocusMode, 0x8002);
    const auto start = Clock::now();
    const Result r = Run(false, 0x0200);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.status, 5);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(Prop(prop::AfStatus), 1);  // still running on the camera
}

TEST_P(Release, AutofocusThatNeverEndsEndsAtTheCommandTimeOutAndLetsTheShutterGo)
{
    CSDKAPI::GetBoundInstance(m_h)->SetCmdTimeout(800);
    const std::int64_t speed = Prop(prop::ExposureTime);
    const struct {
        const char* what;
        long mode;
        bool bulb;
        bool released;  // the half press is let go afterwards
    } cases[] = {
        {"half press", 0x0200, false, false},
        {"whole release", 0x0104, false, true},
        {"bulb start after a half press", 0x0400, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set(prop::ExposureTime, c.bulb ? kBulb : speed);
        std::atomic<bool> stop{false};
        // The camera keeps reporting "running" in single AF, and answers all the while.
        std::thread focusing([&] {
            while (!stop) {
                Sim().setProperty(prop::AfStatus, 1);
                std::this_thread::yield();
            }
        });
        const auto start = Clock::now();
        const Result r = Run(false, c.mode);
        const auto took = Clock::now() - start;
        stop = true;
        focusing.join();
        EXPECT_EQ(r.rc, -1);
        // The camera was busy focusing; the link did not time out.
        EXPECT_EQ(LastError(), (ErrorPair{kApiRelease, 0x1006}));
        EXPECT_EQ(r.status, 5);
        EXPECT_EQ(r.shotOpt, 0);
        EXPECT_GE(took, std::chrono::milliseconds(800));
        EXPECT_LT(took, std::chrono::seconds(4));
        EXPECT_EQ(Written(false) == 4, c.released);
        EXPECT_EQ((Prop(prop::ReleaseStatus) & 0x0200) == 0, c.released) << "the half press is held";
        EXPECT_TRUE(Sim().objectHandles().empty());
        ASSERT_EQ(Run(false, 4).rc, 0);
    }
}

TEST_P(Release, FullPressThatTheFocusStateRulesOutTakesNothing)
{
    // Single AF that failed where the camera asks for focus: the half press is let go instead.
    Set(prop::FocusCondition, 2);
    Set(prop::AfStatus, 3);
    Result r = Run(false, 0x0300);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.shotOpt, 0);
    EXPECT_EQ(Written(false), 4);
    EXPECT_TRUE(Sim().objectHandles().empty());
    // Continuous drive is exempt.
    Set(prop::DriveMode, 8);
    Set(prop::AfStatus, 3);
    r = Run(false, 0x0300);
    EXPECT_EQ(r.shotOpt, 1);
    ReadNewPicture();
    Set(prop::DriveMode, 1);

    // A full press or whole release whose low bits read like a bulb end is not one: the focus rules it out too.
    Sim().setAfOutcome(camsim::AfOutcome::Failure);
    for (long mode : {0x0308L, 0x010CL}) {
        SCOPED_TRACE(mode);
        Set(prop::AfStatus, 3);
        r = Run(false, mode);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.shotOpt, 0);
        EXPECT_TRUE(Sim().objectHandles().empty());
    }
    Sim().setAfOutcome(camsim::AfOutcome::Success);

    // A bulb exposure ends whatever the focus state says, and its picture arrives.
    Set(prop::ExposureTime, kBulb);
    ASSERT_EQ(Run(false, 0x0500).rc, 0);
    Set(prop::AfStatus, 3);
    r = Run(false, 8);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.shotOpt, 1);
    ReadNewPicture();
}

TEST_P(Release, BulbShutterTakesOnlyTheBulbModes)
{
    Set(prop::ExposureTime, kBulb);
    for (long mode : {0x0300L, 0x0104L}) {
        SCOPED_TRACE(mode);
        const Result r = Run(false, mode);
        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(LastError(), (ErrorPair{kApiRelease, 0x1001}));
        EXPECT_EQ(r.shotOpt, 0);
    }
    EXPECT_TRUE(Sim().objectHandles().empty());
    // The second generation makes no bulb test: its full press opens the exposure, which its end closes.
    EXPECT_EQ(Run(true, 0x20000).shotOpt, 1);
    EXPECT_TRUE(Sim().objectHandles().empty());
    EXPECT_EQ(Run(true, 3).shotOpt, 1);
    ReadNewPicture();
}

TEST_P(Release, BulbExposureStartsStopsAndItsPictureArrives)
{
    Set(prop::ExposureTime, kBulb);
    // With a half press first: the focus result comes with the start.
    Result r = Run(false, 0x0400);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Written(false), 0x0500);
    long status = 0;
    ASSERT_EQ(RSDK_GetReleaseStatus(m_h, &status), 0);
    EXPECT_EQ(status & 0x400, 0x400);  // exposing
    EXPECT_TRUE(Sim().objectHandles().empty());
    r = Run(false, 12);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.shotOpt, 1);
    ReadNewPicture();

    // Started by the first generation, ended by the second.
    ASSERT_EQ(Run(false, 0x0500).rc, 0);
    r = Run(true, 3);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.shotOpt, 1);
    ReadNewPicture();

    // No exposure open: the camera refuses the end, reported as a sequence error, and the half press goes.
    r = Run(false, 8);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(LastError(), (ErrorPair{kApiRelease, 0x1001}));
    EXPECT_EQ(r.shotOpt, 0);
    EXPECT_EQ(Written(false), 4);
}

TEST_P(Release, BulbStartWithoutBulbShutterIsRefusedAndLetsTheHalfPressGo)
{
    ASSERT_EQ(Run(false, 0x0200).rc, 0);
    EXPECT_EQ(Prop(prop::AfStatus), 2);  // held and focused
    const Result r = Run(false, 0x0500);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(LastError(), (ErrorPair{kApiRelease, 0x1001}));
    EXPECT_EQ(Written(false), 4);
    EXPECT_EQ(Prop(prop::AfStatus), 0);
    long status = 0;
    ASSERT_EQ(RSDK_GetReleaseStatus(m_h, &status), 0);
    EXPECT_EQ(status & 0x300, 0);
}

TEST_P(Release, RefusedCaptureGivesTheCamerasErrorNumbers)
{
    const struct {
        bool extended;
        long mode;
        std::uint16_t response;
        long number;
        std::int64_t written;
    } cases[] = {
        {false, 0x0300, 0xA001, 0x1016, 0x0300},  {false, 0x0300, 0xA002, 0x1017, 0x0300},
        {false, 0x0300, 0x2002, 0x1008, 0x0300},  // any other refusal: the capture failed
        {false, 0x0104, 0xA001, 0x1016, 4},       // the whole release lets its half press go
        {true, 0x20000, 0xA002, 0x1017, 0x20000}, {true, 0x30000, 0xA001, 0x1016, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.mode << " " << c.response);
        Sim().failNext(kInitiateCapture, c.response);
        const Result r = Run(c.extended, c.mode);
        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(LastError(), (ErrorPair{c.extended ? kApiReleaseEx : kApiRelease, c.number}));
        EXPECT_EQ(r.shotOpt, 0);
        EXPECT_EQ(Written(c.extended), c.written);
    }
    EXPECT_TRUE(Sim().objectHandles().empty());
}

TEST_P(Release, CustomWhiteBalanceCompletesWithTheCamerasStatus)
{
    Set(prop::WhiteBalance, 0x8009);
    for (bool extended : {false, true}) {
        const long outcome = extended ? 2 : 7;
        Sim().setWhiteBalanceOutcome(static_cast<std::uint16_t>(outcome));
        const auto start = Clock::now();
        const Result r = Run(extended, extended ? 0x80000 : 0x8000);
        ASSERT_EQ(r.rc, 0) << LastError().second;
        EXPECT_EQ(r.status, outcome);  // measured: read after the camera reported the end
        EXPECT_EQ(Written(extended), extended ? 0x80000 : 0x8000);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(Data().m_pShootingWaiter, nullptr);
    }
    EXPECT_TRUE(Sim().objectHandles().empty());

    // The shutter set to bulb stops only the first generation.
    Set(prop::ExposureTime, kBulb);
    Result r = Run(false, 0x8000);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(LastError(), (ErrorPair{kApiRelease, 0x1001}));
    EXPECT_EQ(Run(true, 0x80000).rc, 0);

    // A refused capture leaves no waiter behind.
    Sim().failNext(kInitiateCapture, 0xA001);
    r = Run(true, 0x80000);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(LastError(), (ErrorPair{kApiReleaseEx, 0x1016}));
    EXPECT_EQ(Data().m_pShootingWaiter, nullptr);
}

TEST_P(Release, CustomWhiteBalanceNeedsACustomSlot)
{
    Set(prop::ReleaseMode, 0);
    const Result r = Run(false, 0x8000);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(LastError(), (ErrorPair{kApiRelease, 0x2003}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Written(false), 0);  // nothing reached the camera
}

TEST_P(Release, WaitForTheCameraIsBoundedAndEndsWhenTheCameraIsLost)
{
    // A camera that reports nothing (once what it had to report is read): the wait ends at its bound as a
    // time-out.
    Data().PropertyList().CheckPropList(m_h);
    WaitOnly quiet(m_h, 700);
    const auto start = Clock::now();
    EXPECT_EQ(CSDKAPI::GetBoundInstance(m_h)->API_CommandExec(quiet), -1);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(700));
    EXPECT_EQ(LastError(), (ErrorPair{kApiRelease, 0x2002}));
    EXPECT_EQ(Data().m_pShootingWaiter, nullptr);

    // Unplugged while it measures: the wait ends at once, and the call with it.
    Set(prop::WhiteBalance, 0x8008);
    auto release = std::async(std::launch::async, [&] { return Run(false, 0x8000); });
    for (int i = 0; i < 500 && (Prop(prop::ReleaseStatus) & 0x100) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto unplugged = Clock::now();
    Sim().unplug();
    ASSERT_EQ(release.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LT(Clock::now() - unplugged, std::chrono::seconds(3));
    EXPECT_EQ(release.get().rc, -1);
}

TEST_P(Release, ReleaseStatusAndItsBits)
{
    long status = 0;
    ASSERT_EQ(RSDK_GetReleaseStatus(m_h, &status), 0);
    EXPECT_EQ(status, 1);  // ready to shoot
    EXPECT_EQ(RSDK_GetReleaseStatus(m_h, nullptr), -1);
    EXPECT_EQ(LastError(), (ErrorPair{0x1113, 0x1002}));

    // The camera reports the bits 0xE701: one entry per bit.
    long n = 0;
    ASSERT_EQ(RSDK_CapReleaseStatus(m_h, &n, nullptr), 0);
    EXPECT_EQ(n, 7);
    std::vector<long> bits(8, -1);
    n = 8;
    ASSERT_EQ(RSDK_CapReleaseStatus(m_h, &n, bits.data()), 0);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(bits, (std::vector<long>{1, 0x100, 0x200, 0x400, 0x2000, 0x4000, 0x8000, -1}));
    // A list smaller than the bits receives what it holds.
    std::vector<long> two(3, -1);
    n = 2;
    ASSERT_EQ(RSDK_CapReleaseStatus(m_h, &n, two.data()), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(two, (std::vector<long>{1, 0x100, -1}));
    EXPECT_EQ(RSDK_CapReleaseStatus(m_h, nullptr, bits.data()), -1);
    EXPECT_EQ(LastError(), (ErrorPair{0x1118, 0x1002}));
}

INSTANTIATE_TEST_SUITE_P(Links, Release, ::testing::Values(Link::Usb, Link::Network), LinkName);

}  // namespace
