// The SDK binding against scripted SDK modules: binding results, the subfolder rule, the retry family and the
// release wrappers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/CKorvSDK.h"
#include "fakesdk/FakeSdkState.h"
#include "platform/CCapsShutterSpeed.h"
#include "platform/ModulePath.h"
#include "platform/Modules.h"
#include "testsupport/TempDir.h"

namespace {

std::vector<long> g_events;

long recordEvent(RSDK_HANDLE, long event, void*)
{
    g_events.push_back(event);
    return 0;
}

RSDK_HANDLE camera() { return reinterpret_cast<RSDK_HANDLE>(0x1234); }

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

class KorvSDKTest : public ::testing::Test {
protected:
    // Binds the scripted module in folder (which holds QVLMAPI.bundle) as the bridge would from beside it.
    void Bind(const char* folder, const char* subfolder = "/")
    {
        SetModulePath((std::string(folder) + "/Ravel.bundle").c_str());
        g_events.clear();
        m_sdk = std::make_unique<CKorvSDK>(nullptr, subfolder, &recordEvent, nullptr);
        if (m_sdk->GetHModule())
            if (auto fn = reinterpret_cast<FakeSdkStateFn>(GetProcAddress(m_sdk->GetHModule(), "FakeSdk_State")))
                m_state = fn();
    }
    void TearDown() override { m_sdk.reset(); }

    std::unique_ptr<CKorvSDK> m_sdk;
    FakeSdkState* m_state = nullptr;
};

TEST_F(KorvSDKTest, BindingResults)
{
    testsupport::TempDir empty;
    Bind(empty.path().c_str());
    EXPECT_EQ(m_sdk->GetError(), KORV_SDK_NOT_LOADED);
    EXPECT_EQ(m_sdk->GetHModule(), nullptr);
    EXPECT_EQ(g_pKorvSDK, m_sdk.get());  // registered before anything is loaded

    Bind(FAKE_SDK_DIR_NO_SERIAL);
    EXPECT_EQ(m_sdk->GetError(), KORV_SDK_MISSING_ENTRY);
    EXPECT_EQ(m_sdk->GetHModule(), nullptr);
    EXPECT_EQ(m_sdk->RSDK_Init, nullptr);

    Bind(FAKE_SDK_DIR_NO_MODEL_CALLS);
    EXPECT_EQ(m_sdk->GetError(), KORV_SDK_BOUND);
    EXPECT_EQ(m_sdk->RSDK_GetProp, nullptr);
    EXPECT_EQ(m_sdk->RSDK_SetProp, nullptr);
    EXPECT_EQ(m_sdk->RSDK_CapProp, nullptr);
    EXPECT_NE(m_sdk->RSDK_GetSerialNo, nullptr);

    Bind(FAKE_SDK_DIR_FULL);
    ASSERT_EQ(m_sdk->GetError(), KORV_SDK_BOUND);
    EXPECT_NE(m_sdk->RSDK_GetProp, nullptr);
    // Every release goes through the wrappers; the module's own functions sit behind them.
    EXPECT_EQ(m_sdk->RSDK_Release, &replace_RSDK_Release);
    EXPECT_EQ(m_sdk->RSDK_ReleaseEx, &replace_RSDK_ReleaseEx);
    EXPECT_EQ(reinterpret_cast<void*>(m_sdk->RSDK_ReleaseModule), GetProcAddress(m_sdk->GetHModule(), "RSDK_Release"));
    m_sdk.reset();
    EXPECT_EQ(g_pKorvSDK, nullptr);
}

TEST_F(KorvSDKTest, SubfolderAlwaysEndsUpBetweenTwoSlashes)
{
    const std::string folder = "/opt/Ombrix.app/Contents/Resources";
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "/QVLMAPI.bundle"},    {"/", "/QVLMAPI.bundle"},        {"sub", "/sub/QVLMAPI.bundle"},
        {"/sub", "/sub/QVLMAPI.bundle"}, {"sub/", "/sub/QVLMAPI.bundle"}, {"/sub/", "/sub/QVLMAPI.bundle"},
    };
    for (const auto& [subfolder, tail] : cases) {
        Bind(folder.c_str(), subfolder);
        EXPECT_EQ(std::string(m_sdk->ModulePath()), folder + tail) << (subfolder ? subfolder : "NULL");
    }
}

TEST_F(KorvSDKTest, RetryFamilyRepeatsBusyAnswersWithinTheLimit)
{
    Bind(FAKE_SDK_DIR_FULL);
    ASSERT_NE(m_state, nullptr);
    long shot = 0;
    long af = 0;

    m_state->releaseAnswers = {{-1, 0x1006}, {-1, 0x1006}, {-1, 0x1006}};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(retry_RSDK_Release(camera(), 0x200, &shot, &af), 0);
    EXPECT_EQ(m_state->releaseModes.size(), 4u);
    EXPECT_GE(secondsSince(start), 0.3);  // 100 ms between tries

    // Busy for good: given up once more than half a second has passed.
    m_state->releaseModes.clear();
    m_state->releaseAnswers.assign(50, {-1, 0x1006});
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(retry_RSDK_ReleaseEx(camera(), 0x10000, &shot, &af), -1);
    EXPECT_GE(secondsSince(start), 0.5);
    EXPECT_LT(secondsSince(start), 0.9);
    EXPECT_GE(m_state->releaseModes.size(), 5u);
    EXPECT_LE(m_state->releaseModes.size(), 8u);

    // Any other error ends at once; a refusal without extended error analysis too.
    for (long error : {0x2002L, 0x1016L}) {
        m_state->releaseModes.clear();
        m_state->releaseAnswers = {{-1, error}};
        EXPECT_EQ(retry_RSDK_Release(camera(), 0x200, &shot, &af), -1);
        EXPECT_EQ(m_state->releaseModes.size(), 1u);
    }
    EXPECT_TRUE(m_state->forceModes.empty());

    // The shutter speed gives up when the whole milliseconds reach its time-out.
    m_state->shutterAnswer = {-1, 0x1006};
    long code = 0;
    long bulb = 0;
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(retry_GetShutterSpeed(camera(), &code, &bulb, 250), -1);
    EXPECT_GE(secondsSince(start), 0.25);
    EXPECT_LT(secondsSince(start), 0.6);
}

TEST_F(KorvSDKTest, RefusedReleaseGetsExactlyOneForceModeRetry)
{
    Bind(FAKE_SDK_DIR_FULL);
    ASSERT_NE(m_state, nullptr);
    m_sdk->boForceModeRetry = true;
    long shot = 0;
    long af = 0;
    // Refused, force mode set, refused again: the second refusal ends it.
    m_state->releaseAnswers = {{-1, 0x1016}, {-1, 0x1016}, {0, 0}};
    EXPECT_EQ(retry_RSDK_Release(camera(), 0x200, &shot, &af), -1);
    EXPECT_EQ(m_state->releaseModes.size(), 2u);
    EXPECT_EQ(m_state->forceModes, (std::vector<long>{1}));

    // After the forced try, busy answers go on being retried within the limit.
    m_state->releaseModes.clear();
    m_state->forceModes.clear();
    m_state->releaseAnswers = {{-1, 0x1016}, {-1, 0x1006}, {-1, 0x1006}, {0, 0}};
    EXPECT_EQ(retry_RSDK_Release(camera(), 0x200, &shot, &af), 0);
    EXPECT_EQ(m_state->releaseModes.size(), 4u);
    EXPECT_EQ(m_state->forceModes, (std::vector<long>{1}));
}

TEST_F(KorvSDKTest, RetryPredicatesAndReleaseTimeOut)
{
    Bind(FAKE_SDK_DIR_FULL);
    struct Case {
        bool forceModeRetry;
        long error;
        bool retried;
        bool retry;
    };
    const Case cases[] = {
        {false, 0x1006, false, true}, {false, 0x1006, true, true},   {false, 0x1016, false, false},
        {true, 0x1016, false, true},  {true, 0x1016, true, false},   {true, 0x1006, true, true},
        {true, 0x2002, false, false}, {false, 0x1005, false, false},
    };
    for (const Case& c : cases) {
        m_sdk->boForceModeRetry = c.forceModeRetry;
        EXPECT_EQ(m_sdk->IsRetryWithErrorCode(c.error, c.retried), c.retry) << std::hex << c.error;
    }
    m_sdk->boForceModeRetry = false;
    EXPECT_FALSE(m_sdk->IsRetryBySetForceModeShoot(camera(), 0x1016));

    // Twice the exposure plus 30 s; a code the table does not hold still leaves the 30 s.
    const ShutterSpeedEntry& row = CCapsShutterSpeed::Shared().Rows().at(10);
    ASSERT_GT(row.exposureTime, 0);
    EXPECT_EQ(CKorvSDK::GetMaxExposureTime(row.code), 2 * row.exposureTime + 30000000);
    EXPECT_EQ(CKorvSDK::GetMaxExposureTime(0x7FFFFFF1), 30000000);
}

TEST_F(KorvSDKTest, ReleaseWithImageWaitsForTheShootableCountToChange)
{
    Bind(FAKE_SDK_DIR_FULL);
    ASSERT_NE(m_state, nullptr);
    long shot = 0;
    long af = 0;
    m_state->releaseList = {0x104, 15};

    // The count changes after two polls: 0, with event 107 since the camera can cancel.
    m_state->countDropsAfter = 3;
    EXPECT_EQ(replace_RSDK_Release(camera(), 0x104, &shot, &af), 0);
    EXPECT_EQ(shot, 1);
    EXPECT_EQ(g_events, (std::vector<long>{NOTIFY_RELEASE_STARTED}));
    EXPECT_EQ(m_state->capacityReads, 4);

    // No image to wait for: back at once, without polling.
    m_state->capacityReads = 0;
    m_state->shotOption = 0;
    EXPECT_EQ(replace_RSDK_Release(camera(), 0x304, &shot, &af), 0);
    EXPECT_EQ(m_state->capacityReads, 1);

    // The capacity cannot be read: a bulb end still ends the exposure, the others do not release.
    m_state->capacityAnswer = {-1, 0x2002};
    m_state->releaseModes.clear();
    EXPECT_EQ(replace_RSDK_Release(camera(), 0x104, &shot, &af), -1);
    EXPECT_TRUE(m_state->releaseModes.empty());
    EXPECT_EQ(replace_RSDK_Release(camera(), 0x0C, &shot, &af), -1);
    EXPECT_EQ(m_state->releaseModes, (std::vector<long>{0x0C}));
}

TEST_F(KorvSDKTest, ExtendedReleaseStagesFollowTheReleaseStatus)
{
    Bind(FAKE_SDK_DIR_FULL);
    ASSERT_NE(m_state, nullptr);
    long shot = 0;
    long status = 0;

    // The half press is not accepted: only its stage, and only event 107.
    m_state->statuses = {0};
    EXPECT_EQ(replace_RSDK_ReleaseEx(camera(), 0x20003, &shot, &status), 0);
    EXPECT_EQ(m_state->releaseModes, (std::vector<long>{0x10000}));
    EXPECT_EQ(g_events, (std::vector<long>{NOTIFY_RELEASE_STARTED}));

    // Accepted: full press, let go, event 123, then waiting while the capture runs.
    m_state->releaseModes.clear();
    g_events.clear();
    m_state->statusReads = 0;
    m_state->statuses = {0x200, 0x100, 0x100, 0};
    EXPECT_EQ(replace_RSDK_ReleaseEx(camera(), 0x30003, &shot, &status), 0);
    EXPECT_EQ(m_state->releaseModes, (std::vector<long>{0x10000, 0x20000, 1}));
    EXPECT_EQ(g_events, (std::vector<long>{NOTIFY_RELEASE_STARTED, NOTIFY_SHUTTER_RELEASED}));
    EXPECT_EQ(m_state->statusReads, 4);

    // Shutting down ends the wait after one more pause.
    m_state->statusReads = 0;
    m_state->statuses.clear();
    m_state->statusAfter = 0x100;
    m_sdk->boShutDown = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(replace_RSDK_ReleaseEx(camera(), 3, &shot, &status), -1);
    EXPECT_LT(secondsSince(start), 0.5);

    // A full press with no capture in progress fails.
    m_sdk->boShutDown = false;
    m_state->statusAfter = 0;
    EXPECT_EQ(replace_RSDK_ReleaseEx(camera(), 0x20000, &shot, &status), -1);
}

TEST_F(KorvSDKTest, ReleaseWaitsFollowTheExposureAndEndAtShutDown)
{
    Bind(FAKE_SDK_DIR_FULL);
    ASSERT_NE(m_state, nullptr);
    long shot = 0;
    long af = 0;
    long status = 0;
    auto releaseStoppedByShutDown = [&](auto release) {
        m_sdk->boShutDown = false;
        std::thread stop([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            m_sdk->boShutDown = true;
        });
        const auto start = std::chrono::steady_clock::now();
        const long result = release();
        stop.join();
        EXPECT_LT(secondsSince(start), 1.5) << "the wait must end at shut-down";
        m_sdk->boShutDown = false;
        return result;
    };

    // The dial is on bulb, but no bulb exposure was started here: the time-out is the shutter speed's, and the
    // wait for the picture ends at shut-down (the picture would have come after about three seconds).
    m_state->bulb = 1;
    m_state->shutterSpeed = 0x7FFFFFF1;
    m_state->countDropsAfter = 40;
    EXPECT_EQ(releaseStoppedByShutDown([&] { return replace_RSDK_Release(camera(), 0x104, &shot, &af); }), -1);
    EXPECT_EQ(m_sdk->llReleaseTimeout, 30000000);

    // A bulb exposure started here waits twice as long as it ran, and the margin.
    m_state->capacityReads = 0;
    m_state->countDropsAfter = 2;
    ASSERT_EQ(replace_RSDK_Release(camera(), 0x500, &shot, &af), 0);
    EXPECT_EQ(replace_RSDK_Release(camera(), 0x0C, &shot, &af), 0);
    EXPECT_GE(m_sdk->llReleaseTimeout, 30000000);
    EXPECT_LT(m_sdk->llReleaseTimeout, 31000000);

    // The extended release's capture wait is bounded by the shutter speed it was made at.
    const ShutterSpeedEntry& row = CCapsShutterSpeed::Shared().Rows().at(10);
    m_state->bulb = 0;
    m_state->shutterSpeed = row.code;
    m_state->statusReads = 0;
    m_state->statuses.clear();
    m_state->statusAfter = 0x100;
    EXPECT_EQ(releaseStoppedByShutDown([&] { return replace_RSDK_ReleaseEx(camera(), 3, &shot, &status); }), -1);
    EXPECT_EQ(m_sdk->llReleaseTimeout, CKorvSDK::GetMaxExposureTime(row.code));
}

TEST_F(KorvSDKTest, ShootCancelSupportReadsTheReleaseList)
{
    Bind(FAKE_SDK_DIR_FULL);
    ASSERT_NE(m_state, nullptr);
    EXPECT_FALSE(IsShootCancelSupport(camera()));  // no modes
    m_state->releaseList = {0x104, 0x200};
    EXPECT_FALSE(IsShootCancelSupport(camera()));
    m_state->releaseList.assign(600, 0x104);
    m_state->releaseList[511] = 15;  // the last entry that fits the list of 512
    EXPECT_TRUE(IsShootCancelSupport(camera()));
    m_state->releaseList[511] = 0x104;
    m_state->releaseList[520] = 15;
    EXPECT_FALSE(IsShootCancelSupport(camera()));
}
