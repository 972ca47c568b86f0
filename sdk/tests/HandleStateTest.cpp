// The state of an open camera against the simulator: the image-object queue and its refreshes, the recorded
// property changes with RSDK_GetChangedProperty, and the polling thread with its events, its stop and its end at
// close.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Framework/Command/CCommandOpenClose.h"
#include "SessionFixture.h"
#include "ThreadCount.h"
#include "camera/Common/CCameraHandleData.h"
#include "camsim/VendorCodes.h"
#include "sdk/RSDKCameraAPI.h"
#include "sdk/RSDKSettingsAPI.h"
#include "testsupport/Bounded.h"

namespace {

std::mutex g_eventsLock;
std::vector<long> g_events;

long recordEvent(RSDK_HANDLE, long code, unsigned long)
{
    std::lock_guard<std::mutex> lock(g_eventsLock);
    g_events.push_back(code);
    return 0;
}

std::vector<long> events()
{
    std::lock_guard<std::mutex> lock(g_eventsLock);
    return g_events;
}

// A user callback that answers events as a caller would: it reads the changes on event 2 and closes the camera
// on event 7, from inside the callback.
std::atomic<long> g_nestedResult{1};
std::atomic<long> g_closeResult{1};

long reenterOnEvent(RSDK_HANDLE h, long code, unsigned long)
{
    recordEvent(h, code, 0);
    if (code == CCameraPropertyList::EVENT_CHANGED) {
        auto changed = std::make_unique<RSDK_CHANGEDPROPERTY>();
        g_nestedResult = RSDK_GetChangedProperty(h, changed.get());
    } else if (code == CCameraPropertyList::EVENT_LOST) {
        g_closeResult = RSDK_Close(h);
    }
    return 0;
}

long boundedCall(const std::function<long()>& call)
{
    long result = -2;
    testsupport::returnsWithin(std::chrono::seconds(20), "the call", [&] { result = call(); });
    return result;
}

bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

class HandleStateTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        m_camera = &UsbCamera("Q-M3", Serial("SN"));
        {
            std::lock_guard<std::mutex> lock(g_eventsLock);
            g_events.clear();
        }
    }
    void TearDown() override
    {
        if (m_h != nullptr)
            RSDK_Close(m_h);
        SessionFixture::TearDown();
    }
    // Opens with RSDK_Open so that the user callback is registered.
    void Open(RSDK_CALLBACK callback = &recordEvent)
    {
        StartSdk(nullptr, RSDK_INTERFACE_USB, 1);
        ASSERT_EQ(RSDK_Open(0, &m_h, callback, 0), 0);
        m_data = CCameraHandleData::GetCameraHandleData(m_h);
        ASSERT_NE(m_data, nullptr);
    }
    // Reads and forgets what the open itself changed on the camera.
    void Drain()
    {
        bool newObject = false, changed = false;
        ASSERT_EQ(m_data->PropertyList().GetPropList(m_h, newObject, changed), NsSDK::SDKErr_OK);
        m_data->PropertyList().GetPropDataList().clear();
    }
    std::vector<std::uint32_t> Queue()
    {
        std::vector<std::uint32_t> q;
        for (std::uint32_t i = 0; i < m_data->GetImageObjQueSize(); ++i)
            q.push_back(m_data->QueryImageObj(i));
        return q;
    }

    camsim::Simulator* m_camera = nullptr;
    RSDK_HANDLE m_h = nullptr;
    CCameraHandleData* m_data = nullptr;
};

}  // namespace

TEST_F(HandleStateTest, ObjectsOnTheCameraAtOpenAreQueuedInItsOrder)
{
    for (int i = 0; i < 3; ++i)
        m_camera->shoot();
    const std::vector<std::uint32_t> onCamera = m_camera->objectHandles();
    ASSERT_EQ(onCamera.size(), 3u);
    Open();
    EXPECT_EQ(Queue(), onCamera);
    EXPECT_EQ(m_data->GetTopImageObj(), onCamera[0]);
    EXPECT_EQ(m_data->GetStillImageObjQueCount(), 3u);
    m_data->ImageObjPopFront();
    EXPECT_EQ(m_data->GetTopImageObj(), onCamera[1]);
    m_data->ClearImageObj();
    EXPECT_EQ(m_data->GetTopImageObj(), 0u);
    EXPECT_EQ(m_data->QueryImageObj(5), 0u);
}

TEST_F(HandleStateTest, ARefreshQueuesOnlyNewObjects)
{
    Open();
    int count = -1;
    std::vector<int> kinds;
    ASSERT_EQ(m_data->AddImageObj(m_h, &count, kinds, true), NsSDK::SDKErr_OK);
    EXPECT_EQ(count, 0);
    const auto shot = m_camera->shoot();
    ASSERT_FALSE(shot.empty());
    ASSERT_EQ(m_data->AddImageObj(m_h, &count, kinds, true), NsSDK::SDKErr_OK);
    EXPECT_EQ(count, static_cast<int>(shot.size()));
    EXPECT_EQ(kinds, std::vector<int>(shot.size(), CCameraHandleData::KIND_STILL));
    kinds.clear();
    ASSERT_EQ(m_data->AddImageObj(m_h, &count, kinds, true), NsSDK::SDKErr_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Queue(), shot);

    // An object whose information the camera is too busy to give is queued all the same.
    const auto busy = m_camera->shoot();
    m_camera->failNext(0x1008, 0x2019);
    ASSERT_EQ(m_data->AddImageObj(m_h, &count, kinds, true), NsSDK::SDKErr_OK);
    EXPECT_EQ(count, static_cast<int>(busy.size()));
    EXPECT_EQ(m_data->QueryImageObj(static_cast<std::uint32_t>(shot.size())), busy[0]);

    // Without a count nothing is refreshed.
    EXPECT_EQ(m_data->AddImageObj(m_h, nullptr, kinds, true), NsSDK::SDKErr_NOHANDLE);
}

TEST_F(HandleStateTest, ChangesAreRecordedOncePerPropertyAndDrainedIntoTheRecord)
{
    Open();
    Drain();
    bool newObject = true, changed = true;
    CCameraPropertyList& list = m_data->PropertyList();
    // Nothing changed: nothing recorded.
    ASSERT_EQ(list.GetPropList(m_h, newObject, changed), NsSDK::SDKErr_OK);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(newObject);

    m_camera->setProperty(camsim::prop::ExposureTime, 1000);
    m_camera->setProperty(camsim::prop::ExposureBias, -67);
    m_camera->setProperty(camsim::prop::Iso, 400);
    ASSERT_EQ(list.GetPropList(m_h, newObject, changed), NsSDK::SDKErr_OK);
    m_camera->setProperty(camsim::prop::ExposureTime, 2000);
    ASSERT_EQ(list.GetPropList(m_h, newObject, changed), NsSDK::SDKErr_OK);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(newObject);
    ASSERT_EQ(list.GetPropDataList().size(), 3u);
    EXPECT_EQ(list.GetPropDataList().back().wPropCode, camsim::prop::ExposureTime);
    EXPECT_EQ(list.GetPropDataList().back().lValue, 2000);

    RSDK_CHANGEDPROPERTY record;
    ASSERT_EQ(RSDK_GetChangedProperty(m_h, &record), 0);
    ASSERT_EQ(record.wCount, 3);
    // In table order, each in the units of the export that reads it: exposure time (RSDK_GetShutterSpeed),
    // exposure bias in thirds (RSDK_GetExposureBias), ISO (RSDK_GetSensitivity).
    EXPECT_EQ(+record.Property[0].llApiCode, 0x1306);
    EXPECT_EQ(+record.Property[0].llValue[0], 2000);
    EXPECT_EQ(+record.Property[1].llApiCode, 0x1309);
    EXPECT_EQ(+record.Property[1].llValue[0], -2);
    EXPECT_EQ(+record.Property[2].llApiCode, 0x1313);
    EXPECT_EQ(+record.Property[2].llValue[0], 400);
    EXPECT_EQ(+record.Property[2].llValue[1], 0);
    ASSERT_EQ(RSDK_GetChangedProperty(m_h, &record), 0);
    EXPECT_EQ(record.wCount, 0);
    EXPECT_EQ(RSDK_GetChangedProperty(m_h, nullptr), -1);

    // A value its converter refuses fails the call with an empty record; the changes not yet taken stay.
    m_camera->setProperty(camsim::prop::Iso, 800);
    m_camera->setProperty(camsim::prop::ExposureBias, -50);
    ASSERT_EQ(list.GetPropList(m_h, newObject, changed), NsSDK::SDKErr_OK);
    EXPECT_EQ(RSDK_GetChangedProperty(m_h, &record), -1);
    EXPECT_EQ(record.wCount, 0);
    ASSERT_EQ(list.GetPropDataList().size(), 1u);
    EXPECT_EQ(list.GetPropDataList()[0].wPropCode, camsim::prop::Iso);

    // A shot lists the object counter: a new object.
    m_camera->shoot();
    ASSERT_EQ(list.GetPropList(m_h, newObject, changed), NsSDK::SDKErr_OK);
    EXPECT_TRUE(newObject);

    // A change is replaced only where one is recorded.
    list.GetPropDataList().clear();
    list.ModifyPropData(camsim::prop::Iso, 800, 0);
    EXPECT_TRUE(list.GetPropDataList().empty());
}

TEST_F(HandleStateTest, PollingReportsChangesAndObjectsAndStopsWhenAsked)
{
    const int threadsBefore = sdktest::settled(sdktest::threadCount);
    Open();
    const int threadsOpen = sdktest::settled(sdktest::threadCount);
    Drain();
    CCameraPropertyList& list = m_data->PropertyList();
    list.SetPollingInterval(20);
    ASSERT_TRUE(list.StartCheckPropList(m_h));
    EXPECT_FALSE(list.StartCheckPropList(m_h));  // one polling thread at a time
    const auto shot = m_camera->shoot();
    ASSERT_TRUE(waitFor([&] { return events().size() >= 1 + shot.size(); }));
    std::vector<long> expected{CCameraPropertyList::EVENT_CHANGED};
    expected.insert(expected.end(), shot.size(), CCameraPropertyList::EVENT_NEW_STILL);
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(Queue(), shot);

    // A stop ends the thread before it returns, and ends the callback too.
    EXPECT_TRUE(list.StopCheckPropList());
    EXPECT_EQ(sdktest::threadCount(), threadsOpen) << sdktest::threadNames();
    EXPECT_TRUE(list.StopCheckPropList());
    m_camera->setProperty(camsim::prop::Iso, 800);
    ASSERT_TRUE(list.StartCheckPropList(m_h));
    ASSERT_TRUE(waitFor([&] {
        // The list is the polling thread's too: read under its lock.
        list.EnterCriticalSection();
        const bool recorded = !list.GetPropDataList().empty();
        list.LeaveCriticalSection();
        return recorded;
    }));
    EXPECT_EQ(events(), expected);

    // The close ends a thread that still runs, and the SDK's end leaves no thread of the session.
    ASSERT_EQ(RSDK_Close(m_h), 0);
    m_h = nullptr;
    ASSERT_EQ(RSDK_Exit(), 0);
    EXPECT_EQ(sdktest::settled(sdktest::threadCount, threadsBefore), threadsBefore) << sdktest::threadNames();
}

TEST_F(HandleStateTest, PollingEndsWhenTheCameraIsLost)
{
    Open();
    CCameraPropertyList& list = m_data->PropertyList();
    list.SetPollingInterval(20);
    ASSERT_TRUE(list.StartCheckPropList(m_h));
    m_camera->unplug();
    ASSERT_TRUE(waitFor([&] { return list.IsStopped(); }));
    ASSERT_TRUE(waitFor([&] { return !events().empty(); }));
    EXPECT_EQ(events().back(), CCameraPropertyList::EVENT_LOST);
    EXPECT_TRUE(list.StopCheckPropList());
}

TEST_F(HandleStateTest, DeletionWaitQueuesWhatArrivesAndReportsToACallbackThatCallsBack)
{
    Open(&reenterOnEvent);
    g_nestedResult = 1;
    const auto first = m_camera->shoot();
    RSDK_ImageInformation info{};
    ASSERT_EQ(RSDK_ReadImageInfo(m_h, &info), 0);
    ASSERT_EQ(static_cast<std::uint32_t>(info.hImage), first[0]);
    // A picture taken before the deletion is found by the wait for its confirmation.
    const auto second = m_camera->shoot();
    std::vector<unsigned char> image(static_cast<std::size_t>(info.lDataSize));
    EXPECT_EQ(boundedCall([&] { return RSDK_ReadImage(m_h, image.data(), image.size()); }), 0);
    EXPECT_EQ(Queue(), second);
    // Its events came, and the callback's own call into the SDK was served.
    EXPECT_EQ(events(), (std::vector<long>{CCameraPropertyList::EVENT_CHANGED, CCameraPropertyList::EVENT_NEW_STILL}));
    EXPECT_EQ(g_nestedResult.load(), 0);
    // The deletion ended the polling, and with it the callback.
    EXPECT_EQ(boundedCall([&] { return RSDK_DeleteImage(m_h); }), 0);
    EXPECT_EQ(events().size(), 2u);
    EXPECT_TRUE(m_camera->objectHandles().empty());
}

TEST_F(HandleStateTest, DeletionWaitEndsAtItsBoundWhenTheCameraNeverConfirms)
{
    Open();
    const auto shot = m_camera->shoot();
    RSDK_ImageInformation info{};
    ASSERT_EQ(RSDK_ReadImageInfo(m_h, &info), 0);
    // The camera's change list cannot be read while the deletion waits: the deletion stands all the same.
    m_camera->failNext(0x1015, 0x2019, 100000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RSDK_DeleteImage(m_h), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    m_camera->failNext(0x1015, 0x2019, 0);
    EXPECT_GE(took, std::chrono::milliseconds(3000));
    EXPECT_LT(took, std::chrono::milliseconds(4500));
    EXPECT_TRUE(m_camera->objectHandles().empty());
    EXPECT_EQ(m_data->GetImageObjQueSize(), 0u);
    EXPECT_EQ(m_data->PropertyList().GetPollingInterval(), CCameraPropertyList::POLLING_INTERVAL_MS);
}

TEST_F(HandleStateTest, CallbackThatClosesTheLostCameraEndsIt)
{
    Open(&reenterOnEvent);
    g_closeResult = 1;
    const RSDK_HANDLE h = m_h;
    m_camera->unplug();
    long value = 0;
    EXPECT_EQ(RSDK_GetPropertyValue(h, camsim::prop::ExposureProgram, 4, &value), -1);
    m_h = nullptr;
    EXPECT_EQ(g_closeResult.load(), 0);
    EXPECT_EQ(events(), std::vector<long>{CCameraPropertyList::EVENT_LOST});
    EXPECT_EQ(CHandleData::GetHandleData(h), nullptr);
    EXPECT_EQ(CCommandOpenClose::GetSessionCount(), 0);
    EXPECT_EQ(RSDK_Close(h), -1);
}

TEST_F(HandleStateTest, CustomWhiteBalanceWaitTellsTheLossOnceItHasLeftTheCamera)
{
    Open(&reenterOnEvent);
    g_closeResult = 1;
    const RSDK_HANDLE h = m_h;
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::WhiteBalance, 0x8008));
    auto release = std::async(std::launch::async, [h] {
        long shotOpt = 0, status = 0;
        return RSDK_Release(h, 0x8000, &shotOpt, &status);
    });
    // Unplugged while the camera measures: the wait's own pass meets the loss. The callback closes the camera
    // from the event 7, which must not happen while the wait still uses the handle object.
    for (int i = 0; i < 500 && (m_camera->property(camsim::prop::ReleaseStatus).value_or(0) & 0x100) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_camera->unplug();
    ASSERT_EQ(release.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(release.get(), -1);
    m_h = nullptr;
    EXPECT_EQ(g_closeResult.load(), 0);
    // Told once: the wait's event is not given again for a camera the callback has closed.
    EXPECT_EQ(events(), std::vector<long>{CCameraPropertyList::EVENT_LOST});
    EXPECT_EQ(CHandleData::GetHandleData(h), nullptr);
    EXPECT_EQ(CCommandOpenClose::GetSessionCount(), 0);
}
