// Failures through the modules' exports: the error convention, a cut connection, a camera that stops answering,
// calls from several threads, repeated exits and events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CameraRig.h"
#include "SilentCamera.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

using namespace ktltest;
using Clock = std::chrono::steady_clock;

// Provokes failures in a simulated camera and checks that the call returns non-zero and that
// GetLastError then names the reason. All tests but the silent-camera one start from a SessionRig,
// which supplies the module, the device handle and an open session. A test that ends that session
// itself also clears or replaces rig.session, so the rig is not left with a dead handle. The event
// test passes its results through file-level atomics, because the callback is a plain function.
class Faults : public ::testing::TestWithParam<LinkKind> {
protected:
    LinkKind kind() const { return GetParam(); }
};

TEST_P(Faults, ResponseCodeBecomesTheLastError)
{
    SessionRig rig(kind());
    // The failure is armed for one call only, so the second call below shows that an error
    // response leaves the session usable.
    rig.sim().failNext(ptp::op::GetObjectHandles, ptp::rc::GeneralError, 1);
    unsigned handles[8];
    unsigned count = 8;
    EXPECT_NE(rig.m.GetObjectHandles(rig.session, 0xFFFFFFFF, 0, handles, &count, 5000), 0);
    EXPECT_EQ(rig.m.GetLastError(rig.session), ptp::rc::GeneralError);
    // The count is the room on the way in and the result on the way out, so it is set again after
    // the failed call.
    count = 8;
    EXPECT_EQ(rig.m.GetObjectHandles(rig.session, 0xFFFFFFFF, 0, handles, &count, 5000), 0);
}

TEST_P(Faults, CutInTheDataPhaseGivesDeviceLostPromptly)
{
    SessionRig rig(kind(), 1u << 20);
    auto shot = rig.sim().shoot();
    ASSERT_FALSE(shot.empty());
    // The cut falls about a tenth of the way into an object of at least 1 MiB. The 2 MiB buffer
    // keeps lack of room from being the cause of the failure.
    rig.sim().dropAfter(100000);
    std::vector<std::uint8_t> buffer(2u << 20);
    unsigned size = static_cast<unsigned>(buffer.size());
    auto start = Clock::now();
    EXPECT_NE(rig.m.GetObject(rig.session, shot[0], buffer.data(), &size, 30000), 0);
    EXPECT_EQ(rig.m.GetLastError(rig.session), KTL_ERR_DEVICE_LOST);
    // The call allows 30 seconds, so ending within 5 shows that the cut was noticed and not waited
    // out.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_LE(size, 100000u);

    // The loss must persist: a new call on the same session reports it again.
    unsigned n = 0;
    EXPECT_NE(rig.m.GetNumObjects(rig.session, 0xFFFFFFFF, 0, &n, 30000), 0);
    EXPECT_EQ(rig.m.GetLastError(rig.session), KTL_ERR_DEVICE_LOST);
}

TEST_P(Faults, UnpluggedCameraIsLostAndFoundAgainUnderItsHandle)
{
    SessionRig rig(kind());
    rig.sim().unplug();
    unsigned n = 0;
    auto start = Clock::now();
    EXPECT_NE(rig.m.GetNumObjects(rig.session, 0xFFFFFFFF, 0, &n, 30000), 0);
    EXPECT_EQ(rig.m.GetLastError(rig.session), KTL_ERR_DEVICE_LOST);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // Closing must succeed even though the camera is gone.
    EXPECT_EQ(rig.m.Close(rig.session), 0);
    // Stays null until the new session has proved itself, as a failing ASSERT below leaves the
    // test early.
    rig.session = nullptr;
    EXPECT_TRUE(enumerate(rig.m, kind()).empty());

    rig.sim().plug();
    auto found = enumerate(rig.m, kind());
    ASSERT_EQ(found.size(), 1u);
    // The handle outlives the unplugging, so a caller may keep it across a reconnection.
    EXPECT_EQ(found[0], rig.device);
    const void* session = rig.m.Open(found[0]);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(rig.m.OpenSession(session, 5000), 0);
    EXPECT_EQ(rig.m.GetNumObjects(session, 0xFFFFFFFF, 0, &n, 5000), 0);
    rig.session = session;
}

TEST_P(Faults, SilentCameraTimesOutWithinTheTimeOut)
{
    const KtlModule& m = loadModule(kind());
    // This camera can be found and opened; the first operation that needs an answer is the one
    // that must time out.
    SilentCamera camera(kind());
    DiscoveryEnv env({camera.endpoint()}, kind());
    auto found = enumerate(m, kind());
    ASSERT_EQ(found.size(), 1u);
    const void* session = m.Open(found[0]);
    ASSERT_NE(session, nullptr);
    _KTL_PTP_DEVICE_INFO info;
    auto start = Clock::now();
    EXPECT_NE(m.PtpGetDeviceInfo(session, &info, 300), 0);
    auto took = Clock::now() - start;
    EXPECT_EQ(m.GetLastError(session), KTL_ERR_TIMEOUT);
    // The lower bound shows that the call really waited, with 10 ms of tolerance on the 300 asked
    // for; the upper one leaves room for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    EXPECT_EQ(m.Close(session), 0);
}

TEST_P(Faults, OneTransactionAtATimeFromManyThreads)
{
    SessionRig rig(kind());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads make 25 reads each on one session, 100 in all. Odd threads expect -12345 and
    // even ones -100000, so a reply that reaches the wrong caller shows up as a wrong value.
    // Failures are counted and checked after the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                std::int32_t cell = 0;
                GET_DEVICE_PROP_DATA d;
                d.pInt = &cell;
                std::uint16_t code = t % 2 ? camsim::prop::TestInt16 : camsim::prop::TestInt32;
                if (rig.m.GetDevicePropValue(rig.session, code,
                                             t % 2 ? KTL_PTP_DATA_TYPE_INT16 : KTL_PTP_DATA_TYPE_INT32, d, 0,
                                             10000) != 0 ||
                    cell != (t % 2 ? -12345 : -100000))
                    ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
}

TEST_P(Faults, NullArgumentsAndClosedHandles)
{
    SessionRig rig(kind());
    const KtlModule& m = rig.m;
    const void* s = rig.session;
    unsigned n = 0;
    // The calls run in order while this table is being built; the loop below only checks the
    // results. The error read after the loop therefore belongs to the last entry, which announces
    // two parameters but passes a null pointer for them.
    const struct {
        const char* name;
        int result;
    } cases[] = {
        {"GetStorageIDs", m.GetStorageIDs(s, nullptr, &n, 1000)},
        {"GetNumObjects", m.GetNumObjects(s, 0, 0, nullptr, 1000)},
        {"GetObjectInfo", m.GetObjectInfo(s, 1, nullptr, 1000)},
        {"GetObject", m.GetObject(s, 1, nullptr, nullptr, 1000)},
        {"PtpGetDeviceInfo", m.PtpGetDeviceInfo(s, nullptr, 1000)},
        {"GetDevicePropDescInt", m.GetDevicePropDescInt(s, 0x5005, nullptr, 1000)},
        {"SetPtpEventCallback", m.SetPtpEventCallback(s, nullptr, 0)},
        {"GetDevicePropValue",
         m.GetDevicePropValue(s, 0x5005, KTL_PTP_DATA_TYPE_UINT16, GET_DEVICE_PROP_DATA{}, 0, 1000)},
        {"VendorExtensionOperation", m.VendorExtensionOperation(s, 0x9F01, KTL_PTP_DATA_DIR_IN, nullptr, 2, nullptr,
                                                                nullptr, nullptr, nullptr, nullptr, 1000)},
    };
    for (const auto& c : cases) {
        EXPECT_NE(c.result, 0) << c.name;
    }
    EXPECT_EQ(m.GetLastError(s), KTL_ERR_INVALID_ARGUMENT);

    EXPECT_EQ(m.Close(s), 0);
    EXPECT_NE(m.Close(s), 0);
    // The error can still be asked for with the closed handle, and says that the handle is
    // invalid.
    EXPECT_EQ(m.GetLastError(s), KTL_ERR_INVALID_HANDLE);
    EXPECT_NE(m.OpenSession(s, 1000), 0);
    EXPECT_EQ(m.GetLastError(s), KTL_ERR_INVALID_HANDLE);
    rig.session = nullptr;
}

TEST_P(Faults, ExitIsIdempotentAndClosesWhatIsLeftOpen)
{
    SessionRig rig(kind());
    // The first call meets an open session; the other 63 have nothing left to close and must still
    // return 0.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(rig.m.Exit(), 0);
    unsigned n = 0;
    // Exit has ended the session without a Close, so its handle must no longer work.
    EXPECT_NE(rig.m.GetNumObjects(rig.session, 0xFFFFFFFF, 0, &n, 1000), 0);
    rig.session = nullptr;
    EXPECT_EQ(rig.m.Init(nullptr), 0);
    EXPECT_EQ(enumerate(rig.m, kind()).size(), 1u) << "the module works again after exit";
}

namespace {
std::atomic<int> g_objectAdded{0};
std::atomic<unsigned> g_user{0};
// The count is tested before params[0] is read, and a zero handle is not counted. The user value
// is stored for every event, whatever its code.
int onEvent(const void*, unsigned short code, unsigned int* params, unsigned int count, unsigned int user)
{
    if (code == ptp::ev::ObjectAdded && count >= 1 && params[0] != 0)
        ++g_objectAdded;
    g_user = user;
    return 0;
}
}  // namespace

TEST_P(Faults, EventCallbackSeesNewObjects)
{
    SessionRig rig(kind());
    // The counter outlives a test, so a count left by the previous link would end the wait below
    // at once.
    g_objectAdded = 0;
    ASSERT_EQ(rig.m.SetPtpEventCallback(rig.session, onEvent, 77), 0);
    rig.sim().shoot();
    unsigned n = 0;
    // Waits at most 100 pauses of 20 ms, about 2 seconds plus the calls, and stops at the first
    // event counted.
    for (int i = 0; i < 100 && g_objectAdded == 0; ++i) {
        // Over the virtual USB link events travel between transactions.
        rig.m.GetNumObjects(rig.session, 0xFFFFFFFF, 0, &n, 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(g_objectAdded.load(), 0);
    EXPECT_EQ(g_user.load(), 77u);

    ASSERT_EQ(rig.m.ResetPtpEventCallback(rig.session, 1000), 0);
    // Read after the callback was removed, so events delivered before that are already included.
    // The two transactions and the pause below give a stray event its chance to arrive.
    int seen = g_objectAdded;
    rig.sim().shoot();
    rig.m.GetNumObjects(rig.session, 0xFFFFFFFF, 0, &n, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rig.m.GetNumObjects(rig.session, 0xFFFFFFFF, 0, &n, 5000);
    EXPECT_EQ(g_objectAdded.load(), seen);
}

INSTANTIATE_TEST_SUITE_P(Links, Faults, ::testing::Values(LinkKind::Usb, LinkKind::LibUsb, LinkKind::Ip),
                         [](const auto& info) { return kindName(info.param); });
