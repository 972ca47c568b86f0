// The SDK-call interface as the host calls it: by slot number, on an object the bundle made, against a simulated
// camera through the real SDK. Each slot is called so that its SDK function fails, and the API code the SDK
// recorded for the failure names the function that was reached.
#include <array>
#include <cstdarg>
#include <functional>
#include <vector>

#include "BridgeCameraFixture.h"
#include "core/CKorvSDK.h"
#include "ptp/Codes.h"

namespace {

using bridgetest::BridgeCameraFixture;
using bridgetest::sdkField;

// Calls virtual slot `slot` of object with the given arguments, by the slot number alone.
template <typename... Args>
long callSlot(void* object, int slot, Args... args)
{
    // The object's first word points to its table of virtual functions, so indexing that table
    // finds a method by position alone, without the class declaration. A slot that moved in the
    // interface then shows up as a wrong SDK function.
    void** table = *static_cast<void***>(object);
    using Function = long (*)(void*, Args...);
    // The object goes first, in the place of the implicit this. The remaining parameter types are
    // deduced from the arguments, so a caller has to pass exactly the slot's types: 0L and not 0
    // for a long.
    return reinterpret_cast<Function>(table[slot])(object, args...);
}
// Slots 45 to 47 take a variable argument list, and some platforms pass such arguments differently
// from fixed ones. They therefore need a function type with an ellipsis, which callSlot cannot
// form.
template <typename... Args>
long callPropSlot(void* object, int slot, long apiCode, long count, Args... args)
{
    void** table = *static_cast<void***>(object);
    using Function = long (*)(void*, long, long, ...);
    return reinterpret_cast<Function>(table[slot])(object, apiCode, count, args...);
}

struct SlotCase {
    int slot;
    const char* name;
    long apiCode;  // the API code the SDK records for its function
    // Gets the object as its argument, so the same row runs against an open camera and against one
    // marked closed.
    std::function<long(void*)> failingCall;
    bool cameraRefuses = false;  // the camera takes any value: it is made to refuse this one
};

constexpr long kNoSuchValue = 0x7EEEEEE;
// The generic slots still record their own function's code for this, such as 0x1401 for slot 45,
// and not the code passed in.
constexpr long kNoSuchApiCode = 0x9999;
// Typed as long* because callSlot deduces its parameter types: a bare nullptr would be deduced as
// nullptr_t and not as a pointer to long.
long* const none = nullptr;

// Appendix order of the interface: slot, SDK function (by its API code), and a call that makes it fail.
std::vector<SlotCase> slotCases()
{
    // Each of these helpers binds a slot number and returns the call for it. This one passes a
    // single null output pointer, which the SDK function refuses.
    auto get = [](int slot) { return [slot](void* o) { return callSlot(o, slot, none); }; };
    auto set = [](int slot) { return [slot](void* o) { return callSlot(o, slot, kNoSuchValue); }; };
    // Two null outputs. Slots 14 and 52 are not Cap calls but take two pointers as well, so they
    // share this helper.
    auto cap = [](int slot) { return [slot](void* o) { return callSlot(o, slot, none, none); }; };
    return {
        {2, "GetPriorityMode", 0x1103, get(2)},
        {3, "SetPriorityMode", 0x1102, set(3)},
        {4, "CapAEMode", 0x1301, cap(4)},
        {5, "GetAEMode", 0x1303, get(5)},
        {6, "SetAEMode", 0x1302, set(6)},
        {7, "CapLensZoomPos", 0x1321, [](void* o) { return callSlot(o, 7, none, none, none, none); }},
        {8, "GetLensZoomPos", 0x1323, get(8)},
        {9, "SetLensZoomPos", 0x1322, set(9)},
        {10, "CapAperture", 0x1324, [](void* o) { return callSlot(o, 10, 0L, none, none); }},
        {11, "GetAperture", 0x1326, get(11)},
        {12, "SetAperture", 0x1325, set(12)},
        {13, "CapShutterSpeed", 0x1304, [](void* o) { return callSlot(o, 13, none, none, none); }},
        {14, "GetShutterSpeed", 0x1306, cap(14)},
        {15, "SetShutterSpeed", 0x1305, [](void* o) { return callSlot(o, 15, kNoSuchValue, 0L); }},
        {16, "CapSensitivity", 0x1311, cap(16)},
        {17, "GetSensitivity", 0x1313, get(17)},
        {18, "SetSensitivity", 0x1312, set(18)},
        {19, "CapWBMode", 0x1331, cap(19)},
        {20, "GetWBMode", 0x1333, get(20)},
        {21, "SetWBMode", 0x1332, set(21)},
        {22, "CapWBColorTemp", 0x1334, cap(22)},
        {23, "GetWBColorTemp", 0x1336, get(23)},
        {24, "SetWBColorTemp", 0x1335, set(24)},
        {25, "CapExposureBias", 0x1307, cap(25)},
        {26, "GetExposureBias", 0x1309, get(26)},
        {27, "SetExposureBias", 0x1308, set(27)},
        {28, "CapMeteringMode", 0x1317, cap(28)},
        {29, "GetMeteringMode", 0x1319, get(29)},
        {30, "SetMeteringMode", 0x1318, set(30)},
        {31, "CapDynamicRange", 0x1314, cap(31)},
        {32, "SetDynamicRange", 0x1315, set(32)},
        {33, "GetDynamicRange", 0x1316, get(33)},
        {34, "CapForceMode", 0x1371, cap(34)},
        {35, "SetForceMode", 0x1372, set(35)},
        {36, "CapDriveMode", 0x1379, cap(36)},
        {37, "GetDriveMode", 0x1378, get(37)},
        {38, "SetDriveMode", 0x1377, set(38)},
        {39, "CapMode", 0x137A, cap(39)},
        {40, "GetMode", 0x137C, get(40)},
        {41, "SetMode", 0x137B, set(41), true},
        {42, "CapRelease", 0x1111, cap(42)},
        {43, "CapReleaseEx", 0x1115, cap(43)},
        {44, "GetReleaseStatus", 0x1113, get(44)},
        {45, "CapProp", 0x1401, [](void* o) { return callPropSlot(o, 45, kNoSuchApiCode, 0); }},
        {46, "GetProp", 0x1403, [](void* o) { return callPropSlot(o, 46, kNoSuchApiCode, 0); }},
        {47, "SetProp", 0x1402, [](void* o) { return callPropSlot(o, 47, kNoSuchApiCode, 0); }},
        {48, "ReadImageInfo", 0x1201, get(48)},
        {49, "ReadImage", 0x1203, [](void* o) { return callSlot(o, 49, static_cast<unsigned char*>(nullptr), 0UL); }},
        {50, "ReadPreview", 0x1202, [](void* o) { return callSlot(o, 50, static_cast<unsigned char*>(nullptr), 0UL); }},
        {52, "GetBufferCapacity", 0x1200, cap(52)},
        {53, "CapMediaRecord", 0x1351, cap(53)},
        {54, "SetMediaRecord", 0x1352, set(54)},
        {55, "GetMediaRecord", 0x1353, get(55)},
        {56, "GetDeviceInfo", 0x1041, get(56)},
        {57, "GetDeviceInfoEx", 0x1047, [](void* o) { return callSlot(o, 57, none, none, none); }},
        {58, "GetFirmwareVersion", 0x1043, get(58)},
        {59, "GetLensInfo", 0x1044, get(59)},
        {60, "GetLensVersion", 0x1045, get(60)},
        {61, "SetBackupSettings", 0x1375,
         [](void* o) { return callSlot(o, 61, 0L, static_cast<unsigned char*>(nullptr)); }},
        {62, "GetBackupSettings", 0x1376,
         [](void* o) { return callSlot(o, 62, none, static_cast<unsigned char*>(nullptr)); }},
    };
}

class RsdkApiTest : public BridgeCameraFixture {
protected:
    // Gives the API code and error number of the last failure the SDK recorded. It works only
    // while boOpen is set, since slot 51 itself answers -1 otherwise.
    std::pair<long, long> lastError()
    {
        long api = 0, number = 0;
        EXPECT_EQ(callSlot(m_rsdk, 51, &api, &number), 0);  // slot 51: RVL_GetErrorNumber
        return {api, number};
    }
};

TEST_F(RsdkApiTest, EverySlotReachesItsSdkFunctionByItsNumber)
{
    holdSession();
    const auto cases = slotCases();
    ASSERT_EQ(cases.size(), 60u);  // slots 2 to 62 but 51, which is checked by every row
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Armed directly before the call, because the refusal applies to the next such operation.
        // Only slot 41 needs it.
        if (c.cameraRefuses)
            camera().failNext(ptp::op::SetDevicePropValue, ptp::rc::GeneralError);
        EXPECT_EQ(c.failingCall(m_rsdk), -1);
        // The -1 alone would not tell which function ran. If slots 5 and 6 were swapped, the call
        // meant for 0x1303 would record 0x1302 and fail here.
        EXPECT_EQ(lastError().first, c.apiCode);
    }
}

TEST_F(RsdkApiTest, SlotsWorkOnTheOpenCamera)
{
    holdSession();
    // The value is planted in the simulated camera itself, so reading 1600 back shows the whole
    // way from the interface to the device and not a stored copy.
    camera().setProperty(0x500F, 1600);
    long iso = 0;
    EXPECT_EQ(m_rsdk->RVL_GetSensitivity(&iso), 0);
    EXPECT_EQ(iso, 1600);
    EXPECT_EQ(m_rsdk->RVL_SetPriorityMode(2), 0);
    EXPECT_EQ(camera().property(0xD207), 2);
    // A generic call with one pointer value reaches the camera's model module.
    camera().setProperty(0xD026, 3);
    long mfAssist = 0;
    EXPECT_EQ(m_rsdk->RVL_GetProp(0x2262, 1, &mfAssist), 0);
    EXPECT_EQ(mfAssist, 3);
}

TEST_F(RsdkApiTest, NoCameraOpenGivesMinusOneWithoutACall)
{
    holdSession();
    // Plants a known failure, 0x1326, for the comparison after the loop.
    ASSERT_EQ(m_rsdk->RVL_GetAperture(nullptr), -1);
    const auto before = lastError();
    ASSERT_EQ(before.first, 0x1326);
    // Only the flag changes; the SDK's session stays open. A call that ignored the flag would
    // still reach the SDK and leave its own code behind, such as 0x1376 for slot 62.
    info()->boOpen = false;
    for (const SlotCase& c : slotCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failingCall(m_rsdk), -1);
    }
    long api = 0, number = 0;
    EXPECT_EQ(m_rsdk->RVL_GetErrorNumber(&api, &number), -1);
    // Has to come before lastError, which needs the error slot to answer again.
    info()->boOpen = true;
    EXPECT_EQ(lastError(), before);  // no SDK function recorded a failure meanwhile

    // An object made without a session reaches nothing either.
    void* object = nullptr;
    ASSERT_EQ(m_api.CreateIF(nullptr, RAVEL_IF_RSDKAPI, &object), RAVEL_OK);
    auto* detached = static_cast<IRavel_RSDKAPI*>(object);
    long mode = 0;
    EXPECT_EQ(detached->RVL_GetPriorityMode(&mode), -1);
    EXPECT_EQ(detached->RVL_SetProp(0x3301, 0), -1);
    // The count reaches zero here, so the object is gone and must not be used afterwards.
    EXPECT_EQ(detached->release(), 0);
}

// The generic property calls, seen from the SDK's side: a recorder in the table's slot.
struct PropRecorder {
    int calls = 0;
    long apiCode = 0;
    std::vector<long> values;
    // What the recorder answers; a test sets -1 to play a failing SDK function.
    long result = 0;
};
// Global because the table holds plain function pointers, which carry no context. SetUp resets it,
// so nothing leaks from one test into the next.
PropRecorder g_recorder;

long recordProp(RSDK_HANDLE, long apiCode, long count, ...)
{
    ++g_recorder.calls;
    g_recorder.apiCode = apiCode;
    g_recorder.values.clear();
    va_list values;
    va_start(values, count);
    // Reads every argument as a long, pointers included, so it relies on both having the same
    // size.
    for (long i = 0; i < count; ++i)
        g_recorder.values.push_back(va_arg(values, long));
    va_end(values);
    // Writes through the caller's pointer, which shows that the address arrived intact and refers
    // to the caller's own variable.
    if (apiCode == 0x2262 && count == 1)
        *reinterpret_cast<long*>(g_recorder.values[0]) = 0x77;
    return g_recorder.result;
}

using PropFunction = decltype(&::RSDK_CapProp);
// The three functions share one signature, so one recorder and one loop over member pointers serve
// them all.
const std::array<PropFunction CKorvSDK::*, 3> kPropSlots = {&CKorvSDK::RSDK_CapProp, &CKorvSDK::RSDK_GetProp,
                                                            &CKorvSDK::RSDK_SetProp};

class RsdkApiPropTest : public RsdkApiTest {
protected:
    void SetUp() override
    {
        RsdkApiTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before info() is used.
        if (HasFatalFailure())
            return;
        holdSession();
        for (std::size_t i = 0; i < kPropSlots.size(); ++i) {
            // The real function is saved before the recorder replaces it; TearDown puts it back.
            m_saved[i] = sdkField(info(), kPropSlots[i]);
            sdkField(info(), kPropSlots[i]) = &recordProp;
        }
        g_recorder = {};
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no session or table to
        // restore.
        if (info() && info()->pKorvSDK) {
            for (std::size_t i = 0; i < kPropSlots.size(); ++i)
                sdkField(info(), kPropSlots[i]) = m_saved[i];
        }
        // Runs after the restore, so the base fixture closes down with the real functions in the
        // table.
        RsdkApiTest::TearDown();
    }
    std::array<PropFunction, 3> m_saved{};
};

TEST_F(RsdkApiPropTest, ValuesReachTheSdkFunctionAsSeparateArguments)
{
    EXPECT_EQ(m_rsdk->RVL_SetProp(0x3302, 0), 0);
    EXPECT_EQ(g_recorder.apiCode, 0x3302);
    EXPECT_TRUE(g_recorder.values.empty());

    long mode = 0;
    EXPECT_EQ(m_rsdk->RVL_GetProp(0x2262, 1, &mode), 0);
    EXPECT_EQ(g_recorder.values, std::vector<long>{reinterpret_cast<long>(&mode)});
    EXPECT_EQ(mode, 0x77);

    EXPECT_EQ(m_rsdk->RVL_CapProp(0x4001, 10, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L), 0);
    EXPECT_EQ(g_recorder.apiCode, 0x4001);
    EXPECT_EQ(g_recorder.values, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // One call each from SetProp, GetProp and CapProp so far; the refused calls below must leave
    // this at 3.
    EXPECT_EQ(g_recorder.calls, 3);

    // More than ten values, or a negative count: -1 and no call.
    EXPECT_EQ(m_rsdk->RVL_SetProp(0x4001, 11, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L, 11L), -1);
    EXPECT_EQ(m_rsdk->RVL_CapProp(0x4001, -1), -1);
    EXPECT_EQ(g_recorder.calls, 3);
}

TEST_F(RsdkApiPropTest, LiveViewStartBecomesTheLocalVariantAndEndsAPendingRestart)
{
    info()->boRestartLiveView = true;
    g_recorder.result = -1;  // a failed start leaves the restart pending
    // Without local support the code 0x3301 goes through unchanged.
    EXPECT_EQ(m_rsdk->RVL_SetProp(0x3301, 0), -1);
    EXPECT_EQ(g_recorder.apiCode, 0x3301);
    EXPECT_TRUE(info()->boRestartLiveView);

    m_main->SetLiveviewLocalSupport(true);
    g_recorder.result = 0;
    // The same request now reaches the SDK as 0x3334, and its success clears the restart flag.
    EXPECT_EQ(m_rsdk->RVL_SetProp(0x3301, 0), 0);
    EXPECT_EQ(g_recorder.apiCode, 0x3334);
    EXPECT_FALSE(info()->boRestartLiveView);
}

TEST_F(RsdkApiPropTest, AnAbsentGenericFunctionGivesMinusOne)
{
    // Empties one slot only; TearDown writes the saved function back over the null.
    sdkField(info(), &CKorvSDK::RSDK_GetProp) = nullptr;
    long value = 0;
    EXPECT_EQ(m_rsdk->RVL_GetProp(0x2262, 1, &value), -1);
    // The live view export depends on the same table entry and reports its own error code instead
    // of -1.
    EXPECT_EQ(m_getLiveviewData(&m_info), RAVEL_ERR_IMAGE);
    EXPECT_EQ(g_recorder.calls, 0);
}

TEST_F(RsdkApiTest, ReferenceCountsFreeTheObjectAtZero)
{
    void* object = nullptr;
    for (long kind : {RAVEL_IF_PROPERTY, RAVEL_IF_MAIN, RAVEL_IF_RSDKAPI}) {
        ASSERT_EQ(m_api.CreateIF(info(), kind, &object), RAVEL_OK);
        auto* base = static_cast<IRavel_OBJ*>(object);
        // A new object starts with one reference, so this makes two, and two releases are needed
        // to free it.
        EXPECT_EQ(base->addref(), 2);
        EXPECT_EQ(base->release(), 1);
        EXPECT_EQ(base->release(), 0);
    }
    for (long kind : {0L, 4L}) {
        // Starts as a non-null pointer, so the null found below must have been written by
        // CreateIF. The call still returns RAVEL_OK for these kinds, so the result code does not
        // tell a caller whether it got an object.
        object = &object;
        EXPECT_EQ(m_api.CreateIF(info(), kind, &object), RAVEL_OK);
        EXPECT_EQ(object, nullptr);
    }
}

}  // namespace
