// The binding of one transport module: loading, the 31 names, and what each wrapper makes of the module's
// answers. The scripted module produces what a real transport cannot be made to do.
#include "Framework/Common/CKTLPTPLib.h"

#include "StubFixture.h"

using KTLPTPLibTest = StubFolder;

namespace {
// Stands for an open session. The scripted module hands out this same value from a successful
// KTL_Open, which is what the open in the failure test compares against.
const void* const kSession = reinterpret_cast<const void*>(0x5E55);
}

TEST_F(KTLPTPLibTest, LoadsAndBindsOnlyAWholeModule)
{
    Place(sdktest::stubModulePath(), sdktest::partialStubModulePath());
    // Each binding takes a different path through Load, and noPlatform is the one that is never
    // given the platform pointer.
    CKTLPTPLib whole, partial, missing, noPlatform;
    whole.SetPlatformDependentPointer(Platform());
    partial.SetPlatformDependentPointer(Platform());
    missing.SetPlatformDependentPointer(Platform());

    // Two causes share the result -2: here the module is in place but the binding has no platform
    // pointer, and on the next line the file does not exist.
    EXPECT_EQ(noPlatform.Load("KTLPTP.dylib"), -2);
    EXPECT_EQ(missing.Load("NoSuchModule.dylib"), -2);
    EXPECT_FALSE(missing.IsLoaded());
    // Unloading a binding that holds no module counts as success, so cleanup may call it after a
    // failed load.
    EXPECT_EQ(missing.Unload(), 0);

    EXPECT_EQ(whole.Load("KTLPTP.dylib"), 0);
    EXPECT_EQ(whole.Load("KTLPTP.dylib"), 0);  // bound again, the module kept
    EXPECT_TRUE(whole.IsLoaded());

    // A module that lacks a name stays loaded with the entries bound so far; the rest answer -1.
    EXPECT_EQ(partial.Load("KTLPTPIP.dylib"), -2);
    // The result of Load does not tell whether a module is held: -2 came back for the missing file
    // too, yet here Unload is still due.
    EXPECT_TRUE(partial.IsLoaded());
    _KTL_DEVICEINFO info{};
    // The scripted devices are numbered up from 0x1000 (the enumeration test finds index 2 at
    // 0x1002), so this is device 0 and its name ends in 0.
    EXPECT_EQ(partial.KTL_GetDeviceInfo(reinterpret_cast<const void*>(0x1000), &info, 100), 0);
    EXPECT_STREQ(info.szNetworkModelName, "STUB-0");
    const void* session = kSession;
    EXPECT_EQ(partial.KTL_Open(reinterpret_cast<const void*>(0x1000), &session), -1);
    EXPECT_EQ(partial.KTL_PTP_CloseSession(kSession, 100), -1);
    EXPECT_EQ(partial.Unload(), 0);
    EXPECT_FALSE(partial.IsLoaded());
}

TEST_F(KTLPTPLibTest, RefusedArgumentsNeverReachTheModule)
{
    Place(sdktest::stubModulePath(), "");
    CKTLPTPLib lib;
    lib.SetPlatformDependentPointer(Platform());
    ASSERT_EQ(lib.Load("KTLPTP.dylib"), 0);
    KtlStubState* st = m_usb->get();
    ASSERT_NE(st, nullptr);
    std::vector<const void*> devices;
    std::vector<bool> valid;
    // A usable count, so that in the calls that take it the null array is what gets refused.
    unsigned int count = 4;
    // The wrappers run while this array is being initialised, in the order written. By the time
    // the loop starts, all the results and call counts are final.
    struct Case {
        const char* name;
        int entry;
        int result;
    } cases[] = {
        {"Init with a profile", kInit, lib.KTL_Init("profile")},
        {"EnumDevice without descriptor", kEnumDevice, lib.KTL_EnumDevice(devices, nullptr, 540, 100)},
        {"AppendDevice without descriptor", kAppendDevice, lib.KTL_AppendDevice(devices, valid, nullptr, 540, 100)},
        {"GetDeviceInfo without record", kGetDeviceInfo, lib.KTL_GetDeviceInfo(kSession, nullptr, 100)},
        {"Open without cell", kOpen, lib.KTL_Open(kSession, nullptr)},
        {"PTP_GetDeviceInfo without record", kPtpGetDeviceInfo, lib.KTL_PTP_GetDeviceInfo(kSession, nullptr, 100)},
        {"SetPtpEventCallback without callback", kSetEventCallback,
         lib.KTL_PTP_SetPtpEventCallback(kSession, nullptr, 0)},
        {"ResetPtpEventCallback without session", kResetEventCallback, lib.KTL_PTP_ResetPtpEventCallback(nullptr, 0)},
        {"GetStorageIDs without ids", kGetStorageIDs, lib.KTL_PTP_GetStorageIDs(kSession, nullptr, &count, 100)},
        {"GetNumObjects without count", kGetNumObjects, lib.KTL_PTP_GetNumObjects(kSession, 0, 0, nullptr, 100)},
        {"GetObjectHandles without handles", kGetObjectHandles,
         lib.KTL_PTP_GetObjectHandles(kSession, 0, 0, nullptr, &count, 100)},
        {"GetObject without size", kGetObject, lib.KTL_PTP_GetObject(kSession, 1, nullptr, nullptr, 100)},
        {"GetDevicePropValue without destination", kGetPropValue,
         lib.KTL_PTP_GetDevicePropValue(kSession, 0x5007, KTL_PTP_DATA_TYPE_UINT16, KTLGetData(nullptr), 0, 100)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, 2) << c.name;
        // The result alone could have come from the module; the zero count shows that the wrapper
        // refused the call itself. For kInit it also shows that Load does not call that entry.
        EXPECT_EQ(st->calls[c.entry], 0) << c.name;
    }
}

TEST_F(KTLPTPLibTest, FailuresCarryTheModulesErrorNumber)
{
    Place(sdktest::stubModulePath(), "");
    CKTLPTPLib lib;
    lib.SetPlatformDependentPointer(Platform());
    ASSERT_EQ(lib.Load("KTLPTP.dylib"), 0);
    KtlStubState* st = m_usb->get();

    // Arms a single failure: the first call uses it up and returns the module's number unchanged,
    // and the second succeeds.
    st->failCount[kOpenSession] = 1;
    st->failCode[kOpenSession] = 0x2019;
    EXPECT_EQ(lib.KTL_PTP_OpenSession(kSession, 100), 0x2019);
    EXPECT_EQ(lib.KTL_PTP_OpenSession(kSession, 100), 0);

    // A failure the module reports as no error still fails.
    st->failCount[kDeleteObject] = 1;
    st->failCode[kDeleteObject] = 0;
    // Passing the module's 0 through would read as success to the caller. Only a nonzero result is
    // required here, not a particular one.
    EXPECT_NE(lib.KTL_PTP_DeleteObject(kSession, 7, 100), 0);

    st->failCount[kOpen] = 1;
    st->failCode[kOpen] = 18;
    // Starts out non-null so that the check after the failed open proves the wrapper cleared the
    // cell, leaving no stale session behind.
    const void* session = kSession;
    EXPECT_EQ(lib.KTL_Open(reinterpret_cast<const void*>(0x1000), &session), 18);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(lib.KTL_Open(reinterpret_cast<const void*>(0x1000), &session), 0);
    EXPECT_EQ(session, kSession);

    // The response code comes back in 16 bits on failure as on success.
    st->vendorResponse = 0x12201D;
    st->failCount[kVendorOperation] = 1;
    st->failCode[kVendorOperation] = 0x201D;
    unsigned short response = 0;
    int dataSize = 0, responseCount = 0;
    EXPECT_EQ(lib.KTL_PTP_VendorExtensionOperation(kSession, 0x9001, KTL_PTP_DATA_DIR_IN, nullptr, 0, nullptr,
                                                   &dataSize, &response, nullptr, &responseCount, 100),
              0x201D);
    // The module's 0x12201D is cut to its low 16 bits, 0x201D.
    EXPECT_EQ(response, 0x201D);
    EXPECT_EQ(lib.KTL_Exit(), 0);
}

TEST_F(KTLPTPLibTest, EnumerationFillsTheVectorWithinItsRoom)
{
    Place(sdktest::stubModulePath(), "");
    CKTLPTPLib lib;
    lib.SetPlatformDependentPointer(Platform());
    ASSERT_EQ(lib.Load("KTLPTP.dylib"), 0);
    KtlStubState* st = m_usb->get();
    _KTL_ENUM_PARAM descriptor{};
    // One dummy entry, so that an empty vector afterwards proves the call cleared it. It is put
    // back before the failing call for the same reason.
    std::vector<const void*> devices = {nullptr};

    st->enumCount = 0;
    EXPECT_EQ(lib.KTL_EnumDevice(devices, &descriptor, sizeof descriptor, 100), 0);
    EXPECT_TRUE(devices.empty());

    st->failCount[kEnumDevice] = 1;
    st->failCode[kEnumDevice] = 4;
    devices = {nullptr};
    EXPECT_EQ(lib.KTL_EnumDevice(devices, &descriptor, sizeof descriptor, 100), 4);
    EXPECT_TRUE(devices.empty());

    st->enumCount = 3;
    EXPECT_EQ(lib.KTL_EnumDevice(devices, &descriptor, sizeof descriptor, 100), 0);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[2], reinterpret_cast<const void*>(0x1002));

    // A module that answers more devices than the room yields the room's worth.
    st->enumCount = 200;
    EXPECT_EQ(lib.KTL_EnumDevice(devices, &descriptor, sizeof descriptor, 100), 0);
    // The room is 128 entries, so of the 200 devices answered the last 72 are dropped and the call
    // still succeeds.
    EXPECT_EQ(devices.size(), 128u);

    st->enumCount = 2;
    st->appendValid = true;
    std::vector<bool> valid;
    EXPECT_EQ(lib.KTL_AppendDevice(devices, valid, &descriptor, sizeof descriptor, 100), 0);
    // Despite its name the call replaces the list: the 128 entries left from the previous step
    // become 2, with one validity flag for each device.
    EXPECT_EQ(devices.size(), 2u);
    EXPECT_EQ(valid, (std::vector<bool>{true, true}));
}
