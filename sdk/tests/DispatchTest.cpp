// One call through an instance's dispatch, on a session opened with the camera simulator: what is recorded for
// each failure, the camera's error status, the lost camera, the command time-out and the exclusion.
#include <atomic>
#include <stdexcept>
#include <thread>

#include "CameraFixture.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommand.h"
#include "Framework/Command/CCommandDetect.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/Param/CParamForGetInt.h"
#include "Framework/Param/CParamForSetInt.h"
#include "sdk/RSDKAPI.h"

namespace {

constexpr unsigned short kStatus = 0xD21C;
constexpr unsigned short kExposureProgram = 0x500E;
constexpr std::uint16_t kGetDevicePropValue = 0x1015;
constexpr std::uint16_t kSetDevicePropValue = 0x1016;

class TestHandle : public CHandleData {
public:
    void ReceivePTPEvent(unsigned short, unsigned int*, unsigned int) override {}
    void OnDeviceLost(CSDKAPI&) override { ++lost; }
    int lost = 0;
};

// A command whose execution the test chooses.
class ScriptedCommand : public CCommand {
public:
    // The 0x1041 passed to the base is the API code of every scripted call: when the dispatch
    // records a failure, it appears as the first half of the pair. The body receives the command
    // itself, so it can read what the dispatch has set on it.
    ScriptedCommand(RSDK_HANDLE h, std::function<NsSDK::SDKErr(ScriptedCommand&)> body)
        : CCommand(0x1041, h), m_body(std::move(body))
    {
    }
    NsSDK::SDKErr CommandExec(CSDKAPI&, CPTPCommand&) override { return m_body(*this); }

private:
    std::function<NsSDK::SDKErr(ScriptedCommand&)> m_body;
};

class DispatchTest : public CameraFixture {
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        // The simulated camera has to exist before RSDK_Detect, which must count it; device handle
        // 0 below then belongs to it.
        m_camera = &UsbCamera("Q-M3", "SN-0001");
        ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
        long n = 0;
        ASSERT_EQ(RSDK_Detect(0x01, nullptr, nullptr, &n), 0);
        ASSERT_EQ(n, 1);
        // Open the camera's session on the first free instance and bind the handle to it, as an open does.
        m_instance = CSDKAPI::GetInstance(nullptr, false);
        ASSERT_NE(m_instance, nullptr);
        m_handle.m_hDevice = CCommandDetect::GetDeviceHandle(0);
        ASSERT_EQ(m_instance->m_PTPCmd.OpenSession(m_handle.m_hDevice, &m_handle.m_hSession, 15000), 0);
        CSDKAPI::AttachHandle(h(), m_instance);
    }
    void TearDown() override
    {
        // A test that has disposed of the session sets it to null, and there is then nothing to
        // close. Closing comes before the detach and RSDK_Exit because it still goes through the
        // instance.
        if (m_handle.m_hSession != nullptr)
            m_instance->m_PTPCmd.CloseSession(m_handle.m_hSession, 15000);
        CSDKAPI::DetachHandle(m_instance);
        RSDK_Exit();
        CameraFixture::TearDown();
    }
    RSDK_HANDLE h() { return m_handle.AsHandle(); }
    std::pair<long, long> HandleError()
    {
        long api = 0, number = 0;
        RSDK_GetErrorNumber(h(), &api, &number);
        return {api, number};
    }
    // Runs a parameter object straight through the instance, not through an export, so the test
    // picks the API code freely. That code labels the call in the recorded pair, while the second
    // argument selects the camera property.
    int Get(int api, unsigned short code, long* value)
    {
        CParamForGetInt param(api, h(), code, KTL_PTP_DATA_TYPE_UINT16);
        param.GetApiParam(value);
        return m_instance->API_GetParamFunc(param);
    }
    int Set(int api, unsigned short code, long value)
    {
        CParamForSetInt param(api, h(), code, KTL_PTP_DATA_TYPE_UINT16);
        param.SetApiParam(value);
        return m_instance->API_SetParamFunc(param);
    }

    camsim::Simulator* m_camera = nullptr;
    CSDKAPI* m_instance = nullptr;
    TestHandle m_handle;
};

}  // namespace

TEST_F(DispatchTest, GetAndSetReachTheCamera)
{
    long value = -1;
    EXPECT_EQ(Set(0x1302, kExposureProgram, 4), 0);
    EXPECT_EQ(Get(0x1303, kExposureProgram, &value), 0);
    EXPECT_EQ(value, 4);
    // Read from the simulator itself, so a value merely remembered on the SDK side would not pass.
    EXPECT_EQ(m_camera->property(kExposureProgram), 4);
    EXPECT_EQ(HandleError(), (std::pair<long, long>{0x1011, 0x1002}));  // nothing failed on the handle yet
}

TEST_F(DispatchTest, ErrorsAreNumberedByTableOrByTheCamerasStatus)
{
    // The statuses are picked so that the two sources disagree: busy comes with status 5, which
    // alone would give 0x1010, yet 0x1006 is expected, so the table decided. Response 0x2002
    // appears with statuses 6, 0 and 7 and gives 0x1009, 0x9100 and 0x3001, so there the status
    // decided.
    struct Case {
        const char* name;
        std::uint16_t operation;
        std::uint16_t response;
        long status;  // the camera's error status at the failure
        long number;
    } cases[] = {
        {"busy, by the table", kGetDevicePropValue, 0x2019, 5, 0x1006},
        {"invalid value, by the table", kSetDevicePropValue, 0x201C, 5, 0x2003},
        {"general error, status 6", kSetDevicePropValue, 0x2002, 6, 0x1009},
        {"general error, status 0", kGetDevicePropValue, 0x2002, 0, 0x9100},
        {"general error, status 7", kGetDevicePropValue, 0x2002, 7, 0x3001},
        {"vendor A00A, status 1", kSetDevicePropValue, 0xA00A, 1, 0x1002},
        {"vendor A001, by the table", kGetDevicePropValue, 0xA001, 3, 0x1016},
    };
    for (const auto& c : cases) {
        m_camera->setProperty(kStatus, c.status);
        m_camera->failNext(c.operation, c.response, 1);
        long value = 0;
        const int api = c.operation == kGetDevicePropValue ? 0x1303 : 0x1302;
        int r = c.operation == kGetDevicePropValue ? Get(api, kExposureProgram, &value) : Set(api, kExposureProgram, 2);
        EXPECT_EQ(r, -1) << c.name;
        EXPECT_EQ(HandleError(), (std::pair<long, long>{api, c.number})) << c.name;
        // The status is reset after every failure on a handle.
        EXPECT_EQ(m_camera->property(kStatus), 0) << c.name;
    }
    // The process-wide pair is not touched by failures on a handle.
    long api = 0;
    RSDK_GetErrorNumber(nullptr, &api, nullptr);
    EXPECT_EQ(api, 0x1011);
}

TEST_F(DispatchTest, ErrorDetailsReadTheCamerasDetailCode)
{
    // The value needs more than 16 bits: a read cut to 16 would return 0x2345.
    m_camera->setProperty(0xD038, 0x12345);
    long detail = 0;
    EXPECT_EQ(RSDK_GetErrorDetails(h(), &detail), 0);
    EXPECT_EQ(detail, 0x12345);
    // Which pair records the failure depends on the handle: a null output pointer with a live
    // handle goes to the handle's pair as 0x1002, a null handle to the process-wide pair as
    // 0x1003.
    EXPECT_EQ(RSDK_GetErrorDetails(h(), nullptr), -1);
    EXPECT_EQ(HandleError(), (std::pair<long, long>{0x1033, 0x1002}));
    EXPECT_EQ(RSDK_GetErrorDetails(nullptr, &detail), -1);  // no handle: no session
    long api = 0, number = 0;
    RSDK_GetErrorNumber(nullptr, &api, &number);
    EXPECT_EQ(api, 0x1033);
    EXPECT_EQ(number, 0x1003);
}

TEST_F(DispatchTest, ALostCameraIsHandedToItsHandleObject)
{
    m_camera->unplug();
    long value = 0;
    EXPECT_EQ(Get(0x1303, kExposureProgram, &value), -1);
    EXPECT_EQ(HandleError(), (std::pair<long, long>{0x1303, 0x9001}));
    EXPECT_EQ(m_handle.lost, 1);
    // The camera can no longer answer a close, so the session is disposed of without CloseSession,
    // and the null keeps TearDown from closing it.
    m_instance->m_PTPCmd.DisposeKtlHandle(m_handle.m_hSession);
    m_handle.m_hSession = nullptr;
}

TEST_F(DispatchTest, CommandsTakeTheInstancesTimeOutAndParametersKeepTheirs)
{
    m_instance->SetCmdTimeout(5000);
    std::uint32_t seen = 0;
    // The time-out is read inside the body because the dispatch hands it to the command during
    // API_CommandExec. The parameter object built below, after the instance was set to 5000, still
    // holds 15000.
    ScriptedCommand command(h(), [&](ScriptedCommand& self) {
        seen = self.GetCmdTimeout();
        return NsSDK::SDKErr_OK;
    });
    EXPECT_EQ(m_instance->API_CommandExec(command), 0);
    EXPECT_EQ(seen, 5000u);
    CParamForGetInt param(0x1303, h(), kExposureProgram, KTL_PTP_DATA_TYPE_UINT16);
    EXPECT_EQ(param.GetCmdTimeout(), 15000u);

    // A command without a session fails its handle check.
    TestHandle closed;
    ScriptedCommand onClosed(closed.AsHandle(), [](ScriptedCommand&) { return NsSDK::SDKErr_OK; });
    EXPECT_EQ(m_instance->API_CommandExec(onClosed), -1);
    long api = 0, number = 0;
    RSDK_GetErrorNumber(closed.AsHandle(), &api, &number);
    EXPECT_EQ(number, 0x1003);
}

TEST_F(DispatchTest, EveryWayOutOfACallLeavesTheExclusion)
{
    // A thrown SDKErr ends as an ordinary failure, with -1 and a recorded pair; the
    // std::runtime_error further down passes through to the caller instead. Both paths have to
    // release the exclusion.
    ScriptedCommand raising(h(), [](ScriptedCommand&) -> NsSDK::SDKErr { throw NsSDK::SDKErr_OUTOFRANGE; });
    EXPECT_EQ(m_instance->API_CommandExec(raising), -1);
    EXPECT_EQ(HandleError(), (std::pair<long, long>{0x1041, 0x1002}));

    ScriptedCommand throwing(h(), [](ScriptedCommand&) -> NsSDK::SDKErr { throw std::runtime_error("x"); });
    EXPECT_THROW(m_instance->API_CommandExec(throwing), std::runtime_error);

    // Another thread gets the instance: nothing was left holding its exclusion.
    std::atomic<int> result{1};
    // A second thread is used because a lock that its owner may re-enter would let this thread in
    // even if it were still held. The result starts at 1, which is neither success nor failure,
    // and the join makes the later read see the thread's value.
    std::thread([&] {
        ScriptedCommand plain(h(), [](ScriptedCommand&) { return NsSDK::SDKErr_OK; });
        result = m_instance->API_CommandExec(plain);
    }).join();
    EXPECT_EQ(result.load(), 0);
}
