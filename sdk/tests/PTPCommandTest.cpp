// The PTP command layer over scripted modules: what it makes of missing modules and failing inits, how it
// enumerates and routes, opens sessions, retries, reads descriptions and blocks sessions.
#include "Framework/Common/CPTPCommand.h"

#include <chrono>

#include "StubFixture.h"
#include "testsupport/ThreadCount.h"

namespace {

// The handle the stub module gives for an opened session, as the retry test checks. The tests only
// compare it or pass it on and never read through it.
const void* const kSession = reinterpret_cast<const void*>(0x5E55);

int taskCount() { return testsupport::threadCount(); }

// The tests and the stub modules share the state behind m_usb and m_ip: a test scripts enumCount,
// failCount and failCode there, then reads the call counters. Place has to come before Start,
// because Initialize loads whatever modules are in place at that moment.
class PTPCommandTest : public StubFolder {
protected:
    // A layer on the fixture's platform, initialised (KTL_Init run unless skipInit).
    int Start(CPTPCommand& ptp, bool skipInit = false)
    {
        ptp.SetPlatformDependentPointer(Platform());
        return ptp.Initialize(m_first->m_pGetErrorNumberObj, skipInit);
    }
    // Enumerates over the given interface bits; the found handles.
    std::vector<const void*> Enumerate(CPTPCommand& ptp, std::uint64_t mask, int* result = nullptr)
    {
        _KTL_ENUM_PARAM descriptor{};
        std::vector<const void*> handles;
        ptp.SetInterfaceMask(mask);
        int r = ptp.EnumDevice(&descriptor, sizeof descriptor, handles, 100);
        if (result != nullptr)
            *result = r;
        return handles;
    }
    // A session on the first USB device.
    const void* OpenFirst(CPTPCommand& ptp)
    {
        // One device is scripted so that handles.at(0) exists; with none, at() throws instead of
        // reading past the end. The enumeration also routes the handle, and OpenSession refuses a
        // handle that was never enumerated.
        m_usb->get()->enumCount = 1;
        auto handles = Enumerate(ptp, 0x01);
        const void* session = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns one. A failed open is reported, and the test goes
        // on.
        EXPECT_EQ(ptp.OpenSession(handles.at(0), &session, 100), 0);
        return session;
    }
};

}  // namespace

TEST_F(PTPCommandTest, OneLoadedTransportIsEnough)
{
    // The first argument places the USB module, the second the network one.
    Place(sdktest::stubModulePath(), "");
    CPTPCommand ptp;
    EXPECT_EQ(Start(ptp), 0);
    EXPECT_EQ(m_usb->get()->calls[kInit], 1);
    int result = -1;
    EXPECT_TRUE(Enumerate(ptp, 0x10, &result).empty());  // the network transport is absent
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ptp.Finalize(), 0);
    EXPECT_EQ(m_usb->get()->calls[kExit], 1);
    // Finalize is valid once per successful Initialize; a repeated call gets the sequence error
    // and does not count as a success.
    EXPECT_EQ(ptp.Finalize(), NsSDK::SDKErr_SEQUENCE);
}

TEST_F(PTPCommandTest, NoTransportOrFailingInits)
{
    Place("", "");
    CPTPCommand none;
    // Initialize fails only when no module could be loaded. Modules that load but fail their init
    // give 0, as the next test shows.
    EXPECT_EQ(Start(none), 15);  // transport error -2
    EXPECT_FALSE(none.IsInitialized());
}

TEST_F(PTPCommandTest, TransportsWhoseInitFailsAreUnloaded)
{
    Place(sdktest::stubModulePath(), sdktest::stubModulePath());
    // failCount is the number of coming calls that fail, so 1 spoils just the init made by the
    // first layer.
    m_usb->get()->failCount[kInit] = 1;
    m_ip->get()->failCount[kInit] = 1;
    CPTPCommand ptp;
    // A return of 0 does not mean that a transport is usable: both bindings are unloaded by now,
    // and Binding(n).IsLoaded() is what tells.
    EXPECT_EQ(Start(ptp), 0);
    EXPECT_FALSE(ptp.Binding(0).IsLoaded());
    EXPECT_FALSE(ptp.Binding(1).IsLoaded());
    // Both enumerations find nothing; a device read on nothing routed is the converted -1.
    EXPECT_TRUE(Enumerate(ptp, 0x31).empty());
    _KTL_DEVICEINFO info{};
    EXPECT_EQ(ptp.GetDeviceInfo(reinterpret_cast<const void*>(0x1000), &info, 100), 19);

    // A second layer of the same start skips KTL_Init.
    CPTPCommand second;
    // With the init skipped there is no result that could unload the module, so the binding stays
    // loaded. The init count of 1 still comes from the first layer.
    EXPECT_EQ(Start(second, true), 0);
    EXPECT_EQ(m_usb->get()->calls[kInit], 1);
    EXPECT_TRUE(second.Binding(0).IsLoaded());
}

TEST_F(PTPCommandTest, EnumeratesBothTransportsAndRoutesEachHandle)
{
    Place(sdktest::stubModulePath(), sdktest::stubModulePath());
    m_usb->get()->enumCount = 2;
    m_ip->get()->enumCount = 1;
    // The network handles start at 0x2000 so that they cannot coincide with the USB handles 0x1000
    // and 0x1001; routing goes by the handle value alone.
    m_ip->get()->handleBase = 0x2000;
    CPTPCommand ptp;
    ASSERT_EQ(Start(ptp), 0);
    // Taken after Start, so that the final comparison covers only threads created by the
    // enumerations.
    const int threadsBefore = taskCount();

    auto handles = Enumerate(ptp, 0x01 | 0x20);
    ASSERT_EQ(handles.size(), 3u);
    // The lookup is static and takes no layer object, so the routing list is shared by the whole
    // process, not held by ptp.
    EXPECT_EQ(CPTPCommand::GetPTPTypeWithDeviceHandle(reinterpret_cast<const void*>(0x1001)), PTP_TYPE_USB);
    EXPECT_EQ(CPTPCommand::GetPTPTypeWithDeviceHandle(reinterpret_cast<const void*>(0x2000)), PTP_TYPE_IP);
    EXPECT_EQ(CPTPCommand::GetPTPTypeWithDeviceHandle(reinterpret_cast<const void*>(0x3000)), PTP_TYPE_UNKNOWN);
    _KTL_DEVICEINFO info{};
    EXPECT_EQ(ptp.GetDeviceInfo(reinterpret_cast<const void*>(0x2000), &info, 100), 0);
    EXPECT_EQ(m_ip->get()->calls[kGetDeviceInfo], 1);
    EXPECT_EQ(m_usb->get()->calls[kGetDeviceInfo], 0);

    // Only the network transport: nothing of USB is enumerated.
    handles = Enumerate(ptp, 0x10);
    EXPECT_EQ(handles.size(), 1u);
    // The one call is from the first enumeration; the count would be 2 if the mask 0x10 had
    // reached USB.
    EXPECT_EQ(m_usb->get()->calls[kEnumDevice], 1);

    // No transport selected: nothing found and the routing list emptied.
    int result = -1;
    EXPECT_TRUE(Enumerate(ptp, 0, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CPTPCommand::GetPTPTypeWithDeviceHandle(reinterpret_cast<const void*>(0x2000)), PTP_TYPE_UNKNOWN);
    EXPECT_EQ(taskCount(), threadsBefore);  // every worker was joined
}

TEST_F(PTPCommandTest, AnOverrunningTransportDoesNotHoldTheDetection)
{
    Place(sdktest::stubModulePath(), "");
    m_usb->get()->enumCount = 1;
    // The worker needs 1500 ms more than the grace period, while the check below allows 1000 ms
    // more. A layer that waited for the worker would miss that bound by at least 500 ms.
    m_usb->get()->enumDelayMs = static_cast<int>(CPTPCommand::ENUM_GRACE_MS) + 1500;
    CPTPCommand ptp;
    ASSERT_EQ(Start(ptp), 0);
    const int threadsBefore = taskCount();
    auto start = std::chrono::steady_clock::now();
    int result = 0;
    EXPECT_TRUE(Enumerate(ptp, 0x01, &result).empty());
    auto waited = std::chrono::steady_clock::now() - start;
    // The scripted device is not reported, and the timeout shows as an error instead of an empty
    // success.
    EXPECT_EQ(result, NsSDK::SDKErr_TRANSPORT_4);
    EXPECT_LT(waited, std::chrono::milliseconds(CPTPCommand::ENUM_GRACE_MS + 1000));
    EXPECT_EQ(ptp.LateWorkerCount(), 1u);
    // Finishing the layer waits for the late worker before the module goes.
    EXPECT_EQ(ptp.Finalize(), 0);
    EXPECT_EQ(ptp.LateWorkerCount(), 0u);
    EXPECT_EQ(taskCount(), threadsBefore);
}

TEST_F(PTPCommandTest, OpenSessionRetriesOnceWhenASessionIsAlreadyOpen)
{
    Place(sdktest::stubModulePath(), "");
    CPTPCommand ptp;
    ASSERT_EQ(Start(ptp), 0);
    KtlStubState* st = m_usb->get();
    // 0x201E is the PTP response for a session that is already open. The first open fails with it,
    // the layer closes the session and opens again, which gives two opens and one close.
    st->failCount[kOpenSession] = 1;
    st->failCode[kOpenSession] = 0x201E;
    EXPECT_EQ(OpenFirst(ptp), kSession);
    EXPECT_EQ(st->calls[kOpenSession], 2);
    EXPECT_EQ(st->calls[kCloseSession], 1);

    // Two failures use up both the open and its single retry, so the error reaches the caller.
    st->failCount[kOpenSession] = 2;
    // Starts non-null, so that the null check below proves that a failed open clears the output.
    const void* session = kSession;
    EXPECT_EQ(ptp.OpenSession(reinterpret_cast<const void*>(0x1000), &session, 100), 64);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(st->calls[kClose], 1);

    EXPECT_EQ(ptp.OpenSession(nullptr, &session, 100), NsSDK::SDKErr_UNKNOWNDEVICE);
    EXPECT_EQ(ptp.OpenSession(reinterpret_cast<const void*>(0x1000), nullptr, 100), NsSDK::SDKErr_INVALIDPARAM);
    EXPECT_EQ(ptp.OpenSession(reinterpret_cast<const void*>(0x9999), &session, 100), NsSDK::SDKErr_UNKNOWNDEVICE);
}

TEST_F(PTPCommandTest, ObjectInfoIsRetriedOnAccessDenied)
{
    Place(sdktest::stubModulePath(), "");
    CPTPCommand ptp;
    ASSERT_EQ(Start(ptp), 0);
    const void* session = OpenFirst(ptp);
    KtlStubState* st = m_usb->get();
    _KTL_PTP_OBJECT_INFO info{};
    st->failCount[kGetObjectInfo] = 2;
    st->failCode[kGetObjectInfo] = 0x200F;
    EXPECT_EQ(ptp.GetObjectInfo(session, 5, &info, 100), 0);
    EXPECT_EQ(st->calls[kGetObjectInfo], 3);

    // The counter is reset to count this call alone. Of the ten scripted failures six are used,
    // the first try and five retries, and then the access error is returned as 49.
    st->calls[kGetObjectInfo] = 0;
    st->failCount[kGetObjectInfo] = 10;
    EXPECT_EQ(ptp.GetObjectInfo(session, 5, &info, 100), 49);
    EXPECT_EQ(st->calls[kGetObjectInfo], 6);
    EXPECT_EQ(ptp.GetObjectInfo(session, 0, &info, 100), NsSDK::SDKErr_UNKNOWNDEVICE);
}

TEST_F(PTPCommandTest, DescriptionsByForm)
{
    Place(sdktest::stubModulePath(), "");
    CPTPCommand ptp;
    ASSERT_EQ(Start(ptp), 0);
    const void* session = OpenFirst(ptp);
    KtlStubState* st = m_usb->get();
    std::int32_t values[8];
    std::int32_t step = 0;
    KTL_PTP_PROP_FORM_FLAG form = KTL_PTP_PROP_FORM_NONE;
    // Starts as read-write so that the read-only check further down shows the call really wrote
    // it.
    KTL_PTP_PROP_GET_SET getSet = KTL_PTP_PROP_READ_WRITE;
    // count is the room in values on the way in and the number of values on the way out. The type
    // is passed by reference and can be changed, hence the copy t. form, step and values are
    // shared, so they keep what the last query left.
    auto query = [&](KTL_PTP_DATA_TYPE type, unsigned int room, unsigned int* count, KTL_PTP_DATA_TYPE* reported) {
        *count = room;
        KTL_PTP_DATA_TYPE t = type;
        int r = ptp.GetDevicePropertyDesc(session, 0x500F, t, getSet, KTLGetData(values), count, &form, &step, 100);
        if (reported != nullptr)
            *reported = t;
        return r;
    };
    unsigned int count = 0;

    st->descType = KTL_PTP_DATA_TYPE_UINT16;
    st->descForm = 2;
    st->descCount = 3;
    EXPECT_EQ(query(KTL_PTP_DATA_TYPE_UINT16, 8, &count, nullptr), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(form, KTL_PTP_PROP_FORM_ENUM);
    EXPECT_EQ(values[2], 30);
    EXPECT_EQ(getSet, KTL_PTP_PROP_READ_ONLY);  // as the camera reported it

    st->descForm = 1;
    st->descMin = -3;
    st->descMax = 12;
    st->descStep = 3;
    KTL_PTP_DATA_TYPE reported = KTL_PTP_DATA_TYPE_UNDEF;
    st->descType = KTL_PTP_DATA_TYPE_INT32;
    EXPECT_EQ(query(KTL_PTP_DATA_TYPE_UNDEF, 8, &count, &reported), 0);
    EXPECT_EQ(reported, KTL_PTP_DATA_TYPE_INT32);  // type 0 lets the module report the type
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(values[0], -3);
    EXPECT_EQ(values[1], 12);
    EXPECT_EQ(step, 3);
    // A range needs two cells, minimum and maximum. With room for one the call fails and does not
    // deliver the minimum alone.
    EXPECT_EQ(query(KTL_PTP_DATA_TYPE_INT32, 1, &count, nullptr), NsSDK::SDKErr_UNKNOWNDEVICE);  // no room

    st->descForm = 0;
    EXPECT_EQ(query(KTL_PTP_DATA_TYPE_INT32, 8, &count, nullptr), 0);
    EXPECT_EQ(count, 0u);
    st->descForm = 7;
    EXPECT_EQ(query(KTL_PTP_DATA_TYPE_INT32, 8, &count, nullptr), NsSDK::SDKErr_NOTFOUND);

    // descForm is still 7, which gave SDKErr_NOTFOUND just above, so the 0 here can only come from
    // how the failure code is handled.
    st->failCount[kGetPropDescInt] = 1;
    st->failCode[kGetPropDescInt] = 0x200A;  // not supported: success with nothing
    EXPECT_EQ(query(KTL_PTP_DATA_TYPE_INT32, 8, &count, nullptr), 0);
    EXPECT_EQ(count, 0u);

    st->descType = KTL_PTP_DATA_TYPE_STR;
    // The camera describes a string while an integer is asked for, which fails as 24. The type 9
    // on the next line gets a different error, SDKErr_DATATYPE.
    EXPECT_EQ(query(KTL_PTP_DATA_TYPE_INT32, 8, &count, nullptr), 24);
    EXPECT_EQ(query(static_cast<KTL_PTP_DATA_TYPE>(9), 8, &count, nullptr), NsSDK::SDKErr_DATATYPE);

    const int calls = st->calls[kGetPropDescInt];
    KTL_PTP_DATA_TYPE t = KTL_PTP_DATA_TYPE_INT32;
    EXPECT_EQ(ptp.GetDevicePropertyDesc(session, 0x500F, t, getSet, KTLGetData(values), &count, nullptr, &step, 100),
              NsSDK::SDKErr_INVALIDPARAM);
    EXPECT_EQ(st->calls[kGetPropDescInt], calls);
}

TEST_F(PTPCommandTest, ACommunicationFailureBlocksTheSessionUntilItCloses)
{
    Place(sdktest::stubModulePath(), "");
    CPTPCommand ptp;
    ASSERT_EQ(Start(ptp), 0);
    const void* session = OpenFirst(ptp);
    KtlStubState* st = m_usb->get();
    long value = 0;
    std::int32_t cell = 0;
    EXPECT_EQ(ptp.GetDeviceProperty(session, 0x5007, KTL_PTP_DATA_TYPE_UINT16, KTLGetData(&cell), 0, 100), 0);
    EXPECT_EQ(cell, -7);
    (void)value;

    // A module failure of 255 is returned as 32 and also marks the session. From then on
    // GetObjectInfo answers 25 without calling the module, which its counter of 0 confirms.
    st->failCount[kGetPropValue] = 1;
    st->failCode[kGetPropValue] = 255;
    EXPECT_EQ(ptp.GetDeviceProperty(session, 0x5007, KTL_PTP_DATA_TYPE_UINT16, KTLGetData(&cell), 0, 100), 32);
    EXPECT_EQ(ptp.CheckCommunicationError(session), 25);
    _KTL_PTP_OBJECT_INFO info{};
    EXPECT_EQ(ptp.GetObjectInfo(session, 5, &info, 100), 25);
    EXPECT_EQ(st->calls[kGetObjectInfo], 0);
    unsigned char thumb[16];
    unsigned int size = sizeof thumb;
    EXPECT_EQ(ptp.GetThumb(session, 5, &size, thumb, 100), 0);  // no blocked check
    _KTL_PTP_STORAGE_INFO storage{};
    EXPECT_EQ(ptp.GetStorageInfo(session, 0x10001, &storage, 100), 0);
    EXPECT_EQ(st->calls[kGetStorageInfo], 1);

    // Closing works on a blocked session and removes the mark, so the check on the same handle
    // gives 0 afterwards.
    EXPECT_EQ(ptp.CloseSession(session, 100), 0);
    EXPECT_EQ(ptp.CheckCommunicationError(session), 0);
    // A refused data type never reaches the module.
    EXPECT_EQ(ptp.SetDeviceProperty(session, 0x5007, static_cast<KTL_PTP_DATA_TYPE>(7), KTLSetDataInt(1), 100),
              NsSDK::SDKErr_DATATYPE);
    EXPECT_EQ(ptp.SetDeviceProperty(session, 0xD20B, KTL_PTP_DATA_TYPE_STR, KTLSetDataText(nullptr), 100),
              NsSDK::SDKErr_INVALIDPARAM);
    EXPECT_EQ(st->calls[kSetPropValue], 0);
}
