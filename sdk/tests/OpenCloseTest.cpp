// Opening and closing cameras over the virtual USB link and PTP/IP, against the camera simulator: the device
// texts, the camera mode, properties through the generic calls, power-off, a camera lost while open, and the undoing
// of an open that fails half way.
#include <atomic>
#include <chrono>
#include <thread>

#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommandDetect.h"
#include "Framework/Command/CCommandOpenClose.h"
#include "Framework/Common/CHandleData.h"
#include "SessionFixture.h"
#include "ThreadCount.h"
#include "camsim/VendorCodes.h"

namespace {

constexpr long kUInt16 = 4;
constexpr long kString = 0xFFFF;

using OpenCloseTest = SessionFixture;

bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

std::atomic<int> g_lostEvents{0};
long countLoss(RSDK_HANDLE, long code, unsigned long context)
{
    if (code == 7 && context == 0x5A)
        ++g_lostEvents;
    return 0;
}

}  // namespace

TEST_F(OpenCloseTest, OpensByIndexUsesTheCameraClosesAndOpensAgain)
{
    camsim::Simulator& camera = UsbCamera("Q-M3", Serial("SN"));
    StartSdk(nullptr, RSDK_INTERFACE_USB, 1);
    for (int round = 0; round < 2; ++round) {
        long mode = -1;
        char module[256] = {};
        RSDK_HANDLE h = OpenEx("IDEX:0", &mode, module);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(mode, 5);           // the simulator's camera mode
        EXPECT_STREQ(module, "QM3");  // the module the data file names for the model
        EXPECT_TRUE(camera.sessionOpen());
        EXPECT_EQ(CSDKAPI::GetBoundInstance(h), CSDKAPI::GetInstanceOfIndex(0));
        // The camera is marked system-wide under its module name and serial.
        sem_t* mark = sem_open(("QM3:" + Serial("SN")).c_str(), 0);
        EXPECT_NE(mark, SEM_FAILED);
        if (mark != SEM_FAILED)
            sem_close(mark);

        long program = 0;
        ASSERT_EQ(RSDK_GetPropertyValue(h, camsim::prop::ExposureProgram, kUInt16, &program), 0);
        EXPECT_EQ(program, camera.property(camsim::prop::ExposureProgram).value_or(-1));
        long next = program == 3 ? 4 : 3;
        ASSERT_EQ(RSDK_SetPropertyValue(h, camsim::prop::ExposureProgram, kUInt16, &next), 0);
        EXPECT_EQ(camera.property(camsim::prop::ExposureProgram).value_or(-1), next);
        long type = kUInt16, form = 0, count = 0;
        ASSERT_EQ(RSDK_GetPropertyCaps(h, camsim::prop::ExposureProgram, &type, &form, &count, nullptr), 0);
        EXPECT_EQ(form, 2);
        EXPECT_EQ(count, 4);
        char text[256] = {};
        ASSERT_EQ(RSDK_GetPropertyValue(h, camsim::prop::IopCode, kString, text), 0);
        EXPECT_STREQ(text, "IOP0001");

        ASSERT_EQ(RSDK_Close(h), 0);
        EXPECT_TRUE(waitFor([&] { return !camera.sessionOpen(); }));
        EXPECT_EQ(CSDKAPI::GetBoundInstance(h), nullptr);
        EXPECT_EQ(CCommandOpenClose::GetSessionCount(), 0);
        // The handle is refused from now on.
        EXPECT_EQ(RSDK_GetPropertyValue(h, camsim::prop::ExposureProgram, kUInt16, &program), -1);
        EXPECT_EQ(RSDK_Close(h), -1);
    }
}

TEST_F(OpenCloseTest, AModelNameWithPathCharactersNeverBecomesAModulePath)
{
    // The camera's model text is data: it picks no bundle outside the SDK's folder, whatever it holds.
    camsim::Simulator& camera = UsbCamera("../../../Q-M3", Serial("PATH"));
    StartSdk(nullptr, RSDK_INTERFACE_USB, 1);
    long mode = -1;
    char module[256] = {};
    RSDK_HANDLE h = OpenEx("IDEX:0", &mode, module);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(camera.sessionOpen());
    // The module comes from the fallbacks, a plain name of a bundle beside the SDK.
    EXPECT_STRNE(module, "");
    EXPECT_EQ(std::string(module).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << module;
    EXPECT_EQ(std::string(module).find("Q-M3"), std::string::npos) << module;
    ASSERT_EQ(RSDK_Close(h), 0);
}

TEST_F(OpenCloseTest, OpensByAddressOverTheNetwork)
{
    std::string address;
    NetworkCamera("Q-M3", &address);
    StartSdk();
    long n = 0;
    ASSERT_EQ(RSDK_Detect(RSDK_INTERFACE_IP_DETECT, nullptr, nullptr, &n), 0);
    ASSERT_EQ(n, 1);
    // The address text must match the camera's address exactly.
    std::string padded = "V4IP:127.000.0.1";
    RSDK_HANDLE h = nullptr;
    long mode = 0;
    EXPECT_EQ(RSDK_OpenEx(padded.data(), &h, &mode, nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1024L, NumberOf(NsSDK::SDKErr_OUTOFRANGE)));
    h = OpenEx("V4IP:" + address, &mode);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mode, 5);
    long value = 0;
    EXPECT_EQ(RSDK_GetPropertyValue(h, camsim::prop::ExposureProgram, kUInt16, &value), 0);
    EXPECT_EQ(RSDK_Close(h), 0);
}

TEST_F(OpenCloseTest, TwoCamerasOverBothLinksAtOnce)
{
    camsim::Simulator& usb = UsbCamera("Q-M3", Serial("USB"));
    std::string address;
    camsim::Simulator& network = NetworkCamera("Q-M1", &address);
    usb.setProperty(camsim::prop::ExposureProgram, 1);
    network.setProperty(camsim::prop::ExposureProgram, 4);
    StartSdk(nullptr, RSDK_INTERFACE_USB | RSDK_INTERFACE_IP_DETECT, 2);
    RSDK_HANDLE a = OpenEx("IDEX:0");
    RSDK_HANDLE b = OpenEx("IDEX:1");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(CSDKAPI::GetBoundInstance(a), CSDKAPI::GetBoundInstance(b));
    long va = 0, vb = 0;
    ASSERT_EQ(RSDK_GetPropertyValue(a, camsim::prop::ExposureProgram, kUInt16, &va), 0);
    ASSERT_EQ(RSDK_GetPropertyValue(b, camsim::prop::ExposureProgram, kUInt16, &vb), 0);
    // The list holds one camera of each link; each handle reaches its own.
    EXPECT_EQ(std::min(va, vb), 1);
    EXPECT_EQ(std::max(va, vb), 4);
    EXPECT_EQ(CCommandOpenClose::GetSessionCount(), 2);
    EXPECT_EQ(RSDK_Close(a), 0);
    EXPECT_EQ(RSDK_Close(b), 0);
    EXPECT_TRUE(waitFor([&] { return !usb.sessionOpen() && !network.sessionOpen(); }));
}

TEST_F(OpenCloseTest, DeviceTextsAndTheirRefusals)
{
    UsbCamera("Q-M3", Serial("A"));
    UsbCamera("Q-M1", Serial("B"));
    StartSdk(nullptr, RSDK_INTERFACE_USB, 2);
    struct Case {
        const char* text;
        NsSDK::SDKErr error;
    };
    const Case refused[] = {
        {"NONE:0", NsSDK::SDKErr_OUTOFRANGE},
        {"IDEX:5", NsSDK::SDKErr_OUTOFRANGE},
        {"V4IP:", NsSDK::SDKErr_OUTOFRANGE},
        {"V4IP:10.0.0.1", NsSDK::SDKErr_OUTOFRANGE},  // no network camera listed
    };
    std::string text;
    RSDK_HANDLE h = nullptr;
    long mode = 0;
    for (const Case& c : refused) {
        text = c.text;
        EXPECT_EQ(RSDK_OpenEx(text.data(), &h, &mode, nullptr), -1) << c.text;
        EXPECT_EQ(LastError(), std::make_pair(0x1024L, NumberOf(c.error))) << c.text;
    }
    text = "IDEX:0";
    EXPECT_EQ(RSDK_OpenEx(text.data(), &h, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1024L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
    EXPECT_EQ(RSDK_OpenEx(text.data(), nullptr, &mode, nullptr), -1);
    EXPECT_EQ(CCommandOpenClose::GetSessionCount(), 0);

    // "IDEX:" alone is index 0, "ENUM:1" index 1: two different cameras.
    RSDK_HANDLE first = OpenEx("IDEX:");
    RSDK_HANDLE second = OpenEx("ENUM:1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(CHandleData::GetHandleData(first)->m_hDevice, CHandleData::GetHandleData(second)->m_hDevice);
    EXPECT_EQ(RSDK_Close(first), 0);
    EXPECT_EQ(RSDK_Close(second), 0);

    // Without a detection since the list was cleared: index forms need one, address forms find nothing.
    CCommandDetect::ClearDeviceArray();
    text = "IDEX:0";
    EXPECT_EQ(RSDK_OpenEx(text.data(), &h, &mode, nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1024L, NumberOf(NsSDK::SDKErr_SEQUENCE)));
    text = "V4IP:10.0.0.1";
    EXPECT_EQ(RSDK_OpenEx(text.data(), &h, &mode, nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1024L, NumberOf(NsSDK::SDKErr_OUTOFRANGE)));
}

TEST_F(OpenCloseTest, CameraWithoutModePropertyOpensInShootingMode)
{
    camsim::Simulator& camera = UsbCamera("Q-M3", Serial("SN"));
    StartSdk(nullptr, RSDK_INTERFACE_USB, 1);
    camera.failNext(0x1015, 0x200A);  // GetDevicePropValue: DeviceProp Not Supported
    long mode = 0;
    RSDK_HANDLE h = OpenEx("IDEX:0", &mode);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(RSDK_Close(h), 0);
}

TEST_F(OpenCloseTest, OpenRefusesACameraThatCannotShootAndTheSessionBeyondTheLimit)
{
    camsim::Simulator& viewer = UsbCamera("Q-M3", Serial("VIEW"), false);
    camsim::Simulator& camera = UsbCamera("Q-M3", Serial("SN"));
    StartSdk(nullptr, RSDK_INTERFACE_USB, 2);
    auto indexOf = [](const std::string& serial) {
        for (long i = 0; i < 2; ++i) {
            char found[256] = {}, model[256] = {};
            if (RSDK_GetSerialNo(i, found, model) == 0 && serial == found)
                return i;
        }
        return -1L;
    };
    const long viewerIndex = indexOf(Serial("VIEW")), cameraIndex = indexOf(Serial("SN"));
    ASSERT_GE(viewerIndex, 0);
    ASSERT_GE(cameraIndex, 0);

    RSDK_HANDLE h = nullptr;
    EXPECT_EQ(RSDK_Open(viewerIndex, &h, nullptr, 0), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1021L, NumberOf(NsSDK::SDKErr_NOTSHOOTINGCAMERA)));
    EXPECT_TRUE(waitFor([&] { return !viewer.sessionOpen(); })) << "the session must be closed first";
    EXPECT_EQ(CCommandOpenClose::GetSessionCount(), 0);

    // 64 sessions open already: the next is refused before the camera is asked anything.
    for (int i = 0; i < 64; ++i)
        CCommandOpenClose::AddSession();
    EXPECT_EQ(RSDK_Open(cameraIndex, &h, nullptr, 0), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1021L, NumberOf(NsSDK::SDKErr_SESSIONLIMIT)));
    EXPECT_FALSE(camera.sessionOpen());
    // A detection starts the count again.
    long n = 0;
    ASSERT_EQ(RSDK_Detect(RSDK_INTERFACE_USB, nullptr, nullptr, &n), 0);
    ASSERT_EQ(RSDK_Open(indexOf(Serial("SN")), &h, nullptr, 0), 0);
    EXPECT_TRUE(camera.sessionOpen());
    EXPECT_EQ(RSDK_Close(h), 0);
}

TEST_F(OpenCloseTest, AFailedOpenLeavesNothingBehind)
{
    camsim::Simulator& camera = UsbCamera("Q-M3", Serial("SN"));
    StartSdk(nullptr, RSDK_INTERFACE_USB, 1);
    camera.failNext(0x1007, 0x2002);  // GetObjectHandles: General Error, after the handle exists
    std::string text = "IDEX:0";
    RSDK_HANDLE h = reinterpret_cast<RSDK_HANDLE>(&text);
    long mode = 0;
    EXPECT_EQ(RSDK_OpenEx(text.data(), &h, &mode, nullptr), -1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(CCommandOpenClose::GetSessionCount(), 0);
    EXPECT_EQ(CSDKAPI::GetInstance(nullptr, false), CSDKAPI::GetInstanceOfIndex(0));
    EXPECT_TRUE(waitFor([&] { return !camera.sessionOpen(); }));
    // Nothing of the failed open stands in the way of the next one, nor of the end of the SDK.
    RSDK_HANDLE again = OpenEx("IDEX:0");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CSDKAPI::GetBoundInstance(again), CSDKAPI::GetInstanceOfIndex(0));
    EXPECT_EQ(RSDK_Close(again), 0);
    EXPECT_EQ(RSDK_Exit(), 0);
}

TEST_F(OpenCloseTest, PowerOffEndsTheCameraAndFreesItsInstance)
{
    camsim::Simulator& camera = UsbCamera("Q-M3", Serial("SN"));
    StartSdk(nullptr, RSDK_INTERFACE_USB, 1);
    RSDK_HANDLE h = OpenEx("IDEX:0");
    ASSERT_NE(h, nullptr);
    CSDKAPI* instance = CSDKAPI::GetBoundInstance(h);
    ASSERT_EQ(RSDK_PowerOFF(h), 0);
    EXPECT_TRUE(waitFor([&] { return !camera.plugged(); }));  // the simulated camera switches itself off
    EXPECT_EQ(CSDKAPI::GetBoundInstance(h), nullptr);
    EXPECT_EQ(CSDKAPI::GetInstance(nullptr, false), instance);
    EXPECT_EQ(CCommandOpenClose::GetSessionCount(), 0);
    long value = 0;
    EXPECT_EQ(RSDK_GetPropertyValue(h, camsim::prop::ExposureProgram, kUInt16, &value), -1);
    EXPECT_EQ(RSDK_PowerOFF(h), -1);
    EXPECT_EQ(RSDK_Exit(), 0);
}

TEST_F(OpenCloseTest, ErrorNumberOfALostCameraIsReadSafelyWhileTheSdkClosesIt)
{
    camsim::Simulator& camera = UsbCamera("Q-M3", Serial("SN"));
    StartSdk(nullptr, RSDK_INTERFACE_USB, 1);
    RSDK_HANDLE h = nullptr;
    ASSERT_EQ(RSDK_Open(0, &h, &countLoss, 0x5A), 0);
    camera.unplug();
    long value = 0;
    // The reader runs from before the loss is met until the close thread has deleted the handle, as a session
    // thread does that asks for the error of its last call: every answer is the handle's pair or, once the handle
    // is gone, the process-wide one, and nothing is read from freed memory (the sanitizers see that).
    const std::pair<long, long> processWide = LastError(nullptr);
    const std::pair<long, long> lost{0x1513, 0x9001};
    std::atomic<bool> started{false};
    std::atomic<int> odd{0};
    std::thread reader([&] {
        started = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (CHandleData::GetHandleData(h) != nullptr && std::chrono::steady_clock::now() < until) {
            long api = 0, number = 0;
            const long r = RSDK_GetErrorNumber(h, &api, &number);
            const std::pair<long, long> pair{api, number};
            if (r != 0 || (pair != processWide && pair != lost))
                ++odd;
        }
    });
    while (!started)
        std::this_thread::yield();
    EXPECT_EQ(RSDK_GetPropertyValue(h, camsim::prop::ExposureProgram, kUInt16, &value), -1);
    reader.join();
    EXPECT_EQ(odd.load(), 0);
    EXPECT_TRUE(waitFor([&] { return CHandleData::GetHandleData(h) == nullptr; }));
    EXPECT_EQ(RSDK_Exit(), 0);
}

TEST_F(OpenCloseTest, UnpluggedCameraIsClosedByTheSdkAndOpensAgainOncePlugged)
{
    camsim::Simulator& camera = UsbCamera("Q-M3", Serial("SN"));
    const int threadsBefore = sdktest::settled(sdktest::threadCount);
    StartSdk(nullptr, RSDK_INTERFACE_USB, 1);
    g_lostEvents = 0;
    RSDK_HANDLE h = nullptr;
    ASSERT_EQ(RSDK_Open(0, &h, &countLoss, 0x5A), 0);
    ASSERT_NE(h, nullptr);

    camera.unplug();
    long value = 0;
    EXPECT_EQ(RSDK_GetPropertyValue(h, camsim::prop::ExposureProgram, kUInt16, &value), -1);
    EXPECT_EQ(g_lostEvents.load(), 1);  // told before the call returned
    // The close thread ends the SDK's side of the camera; the handle is refused afterwards.
    EXPECT_TRUE(waitFor([&] { return CHandleData::GetHandleData(h) == nullptr; }));
    EXPECT_TRUE(waitFor([&] { return CCommandOpenClose::GetSessionCount() == 0; }));
    EXPECT_EQ(CSDKAPI::GetBoundInstance(h), nullptr);
    EXPECT_EQ(RSDK_GetPropertyValue(h, camsim::prop::ExposureProgram, kUInt16, &value), -1);
    EXPECT_EQ(LastError(h), LastError(nullptr));  // recorded process-wide: the handle is gone
    EXPECT_EQ(RSDK_Close(h), -1);

    camera.plug();
    long n = 0;
    ASSERT_EQ(RSDK_Detect(RSDK_INTERFACE_USB, nullptr, nullptr, &n), 0);
    ASSERT_EQ(n, 1);
    RSDK_HANDLE again = OpenEx("IDEX:0");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RSDK_GetPropertyValue(again, camsim::prop::ExposureProgram, kUInt16, &value), 0);
    EXPECT_EQ(RSDK_Close(again), 0);
    EXPECT_EQ(RSDK_Exit(), 0);
    // Neither the close thread nor anything else of the session outlives the SDK.
    EXPECT_EQ(sdktest::settled(sdktest::threadCount, threadsBefore), threadsBefore) << sdktest::threadNames();
}
