// The parameter framework on an open simulated camera: the two-call capability convention, range expansion, the
// value conversions, and the text helpers of the parameter classes.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Framework/Param/CParamForGetCapsInt.h"
#include "Framework/Param/CParamForGetCapsStr.h"
#include "Framework/Param/CParamForGetInt.h"
#include "Framework/Param/CParamForGetStr.h"
#include "Framework/Param/CParamForSetInt.h"
#include "Framework/Param/CParamForSetStr.h"
#include "Framework/Tool/Mac/CPlatformDependentForMac.h"
#include "SessionFixture.h"
#include "camera/Common/CCameraHandleData.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"
#include "camsim/VendorCodes.h"

namespace {

// Recorded errors carry this code as their first half. It has no value table, so conversions under
// it leave values unchanged, unlike 0x1111.
constexpr int kApi = 0x1511;
constexpr unsigned short kUnknownProperty = 0xDFEE;

// Each test gets one simulated USB camera, opened through the exports. The parameter objects are
// then run through m_instance, the instance bound to the handle, so a test can reach the dispatch
// directly and still read errors with LastError.
class ParamTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // The camera is created before StartSdk and OpenEx, which need it to be there to find and
        // open it.
        m_camera = &UsbCamera("Q-M3", Serial("SN"));
        StartSdk(nullptr, RSDK_INTERFACE_USB, 1);
        m_h = OpenEx("IDEX:0");
        // A fatal failure in SetUp keeps the test body from running, so no test uses a null
        // m_instance.
        ASSERT_NE(m_h, nullptr);
        m_instance = CSDKAPI::GetBoundInstance(m_h);
    }
    void TearDown() override
    {
        // The handle is closed while the base fixture is still up, the reverse of the order in
        // SetUp.
        RSDK_Close(m_h);
        SessionFixture::TearDown();
    }
    // A capabilities call through the dispatch: its result, the caller's count and list.
    int Caps(int api, unsigned short code, KTL_PTP_DATA_TYPE type, long* count, long* list,
             CParamForGetCapsInt* keep = nullptr)
    {
        // keep lets a test look at the received description after the call. The property code and
        // type then come from keep itself, and the arguments here serve only the local object.
        CParamForGetCapsInt own(api, m_h, code, type);
        CParamForGetCapsInt& param = keep != nullptr ? *keep : own;
        // A null list makes this a call that only counts; with a list, *count is the capacity
        // going in.
        param.GetApiCapsBuffer(list, count);
        return m_instance->API_GetParamCapsFunc(param);
    }
    std::pair<long, long> Error() { return LastError(m_h); }

    camsim::Simulator* m_camera = nullptr;
    RSDK_HANDLE m_h = nullptr;
    CSDKAPI* m_instance = nullptr;
};

// A capabilities object whose received description a test chooses, for forms a camera does not send.
class Described : public CParamForGetCapsInt {
public:
    // CParam is a virtual base, so this most derived class has to construct it itself; the
    // arguments CParamForGetCapsInt passes to CParam are ignored here.
    Described(KTL_PTP_PROP_FORM_FLAG form, std::vector<std::int32_t> values, std::int32_t step, int api = kApi)
        : CParam(api, nullptr, 0, KTL_PTP_DATA_TYPE_UINT16),
          CParamForGetCapsInt(api, nullptr, 0, KTL_PTP_DATA_TYPE_UINT16)
    {
        m_eFormFlag = form;
        m_iStep = step;
        // The copy has no bound of its own, so the values must fit m_aiReceive. The descriptions
        // used here have at most two.
        std::copy(values.begin(), values.end(), m_aiReceive);
        m_dwReceivedCount = static_cast<unsigned int>(values.size());
        m_bReceived = true;
    }
};

}  // namespace

TEST_F(ParamTest, CapabilitiesTakeTwoCallsAndNeverWritePastTheCapacity)
{
    // Exposure program: an enumeration of 1, 3, 4, 6.
    long count = -7;  // a count call may start from anything
    ASSERT_EQ(Caps(kApi, camsim::prop::ExposureProgram, KTL_PTP_DATA_TYPE_UINT16, &count, nullptr), 0);
    EXPECT_EQ(count, 4);

    // Filled with 99, which is not one of the camera's values, so that untouched cells can be told
    // from zeroed ones.
    std::vector<long> list(6, 99);
    count = 2;  // capacity smaller than the values: the first ones in the camera's order
    ASSERT_EQ(Caps(kApi, camsim::prop::ExposureProgram, KTL_PTP_DATA_TYPE_UINT16, &count, list.data()), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list, (std::vector<long>{1, 3, 99, 99, 99, 99}));

    count = 6;  // the whole capacity is zeroed, the values written
    ASSERT_EQ(Caps(kApi, camsim::prop::ExposureProgram, KTL_PTP_DATA_TYPE_UINT16, &count, list.data()), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(list, (std::vector<long>{1, 3, 4, 6, 0, 0}));

    std::fill(list.begin(), list.end(), 99);
    count = -1;  // a negative capacity with a list is refused and the list left alone
    EXPECT_EQ(Caps(kApi, camsim::prop::ExposureProgram, KTL_PTP_DATA_TYPE_UINT16, &count, list.data()), -1);
    EXPECT_EQ(Error(), std::make_pair(long{kApi}, NumberOf(NsSDK::SDKErr_OUTOFRANGE)));
    EXPECT_EQ(list[0], 99);
    // A list without a count has no capacity and is refused as well.
    EXPECT_EQ(Caps(kApi, camsim::prop::ExposureProgram, KTL_PTP_DATA_TYPE_UINT16, nullptr, list.data()), -1);

    // A property the camera does not know: success, no values.
    count = 5;
    ASSERT_EQ(Caps(kApi, kUnknownProperty, KTL_PTP_DATA_TYPE_UINT16, &count, list.data()), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(ParamTest, RangesExpandIntoTheirValues)
{
    // 0 to 100 by 10, described as a range: the receive count is the two ends.
    CParamForGetCapsInt param(kApi, m_h, camsim::prop::TestUInt16Range, KTL_PTP_DATA_TYPE_UINT16);
    long own = 0;
    // The description has to be received through the dispatch first, since ConvertToEnum expands
    // what the object holds.
    ASSERT_EQ(Caps(kApi, camsim::prop::TestUInt16Range, KTL_PTP_DATA_TYPE_UINT16, &own, nullptr, &param), 0);
    EXPECT_EQ(param.GetFormFlag(), KTL_PTP_PROP_FORM_RANGE);
    long n = 0;
    // The result tells the form: 1 for a range, 2 for an enumeration, 0 when there is nothing to
    // convert. The count includes both ends, (100 - 0) / 10 + 1 = 11.
    EXPECT_EQ(param.ConvertToEnum(&n, nullptr), 1);
    EXPECT_EQ(n, 11);
    std::vector<long> list(5, 99);
    n = 3;
    EXPECT_EQ(param.ConvertToEnum(&n, list.data()), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(list, (std::vector<long>{0, 10, 20, 99, 99}));

    struct Case {
        const char* what;
        KTL_PTP_PROP_FORM_FLAG form;
        std::vector<std::int32_t> values;
        std::int32_t step;
        long result;
        std::vector<long> expanded;
    };
    // A step of 0 would never advance, and reversed ends have nothing between them. Both give no
    // values but still return 1, so a caller has to check the count as well as the result.
    const Case cases[] = {
        {"10 to 20 by 5", KTL_PTP_PROP_FORM_RANGE, {10, 20}, 5, 1, {10, 15, 20}},
        {"step 0", KTL_PTP_PROP_FORM_RANGE, {10, 20}, 0, 1, {}},
        {"ends reversed", KTL_PTP_PROP_FORM_RANGE, {20, 10}, 5, 1, {}},
        {"negative ends", KTL_PTP_PROP_FORM_RANGE, {-3, 3}, 3, 1, {-3, 0, 3}},
        {"enumeration", KTL_PTP_PROP_FORM_ENUM, {7, 8}, 0, 2, {7, 8}},
        {"no form", static_cast<KTL_PTP_PROP_FORM_FLAG>(0), {}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Described d(c.form, c.values, c.step);
        long count = 0;
        EXPECT_EQ(d.ConvertToEnum(&count, nullptr), c.result) << c.what;
        EXPECT_EQ(count, static_cast<long>(c.expanded.size())) << c.what;
        std::vector<long> out(8, 99);
        count = 8;
        EXPECT_EQ(d.ConvertToEnum(&count, out.data()), c.result) << c.what;
        // The count is kept from going below zero before the cast, because a negative one would
        // turn into a huge size. Eight cells are ample for the longest case, which has three
        // values.
        out.resize(static_cast<std::size_t>(std::max(count, 0L)));
        EXPECT_EQ(out, c.expanded) << c.what;
    }
    // Nothing received yet, and no count pointer.
    CParamForGetCapsInt fresh(kApi, m_h, camsim::prop::TestUInt16Range, KTL_PTP_DATA_TYPE_UINT16);
    n = 5;
    EXPECT_EQ(fresh.ConvertToEnum(&n, nullptr), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(fresh.ConvertToEnum(nullptr, nullptr), 0);
}

TEST_F(ParamTest, ReleaseModesAreListedInTheExportsValues)
{
    // The camera lists 0, 1, 2, 4, 5, 6, 8, 12, 14, ...; 5, 6 and 14 have API values of their own.
    std::vector<long> list(32, 0);
    long count = 32;
    ASSERT_EQ(Caps(0x1111, camsim::prop::ReleaseMode, KTL_PTP_DATA_TYPE_UINT16, &count, list.data()), 0);
    list.resize(count);
    // Only the first nine are compared. Under 0x1111 the camera's 5, 6 and 14 become 0x20, 0x10
    // and 0x0F, while the others come through as they are, and the camera's order is kept.
    EXPECT_EQ(std::vector<long>(list.begin(), list.begin() + 9),
              (std::vector<long>{0, 1, 2, 4, 0x20, 0x10, 8, 12, 0x0F}));
    // Another API code lists the camera's own values.
    count = 32;
    std::vector<long> plain(32, 0);
    ASSERT_EQ(Caps(kApi, camsim::prop::ReleaseMode, KTL_PTP_DATA_TYPE_UINT16, &count, plain.data()), 0);
    EXPECT_EQ(plain[4], 5);
    // A range value without a row of the table cannot be expanded.
    Described range(KTL_PTP_PROP_FORM_RANGE, {4, 6}, 1, 0x1111);
    long n = 3;
    std::vector<long> out(3);
    EXPECT_EQ(range.ConvertToEnum(&n, out.data()), 0);
}

TEST_F(ParamTest, IntegerValuesCrossAs32BitWords)
{
    // All 32 bits set reads back as -1, because the word is widened to long as a signed value; an
    // unsigned widening would give 4294967295.
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::TestUInt32, 0xFFFFFFFF));
    long value = 0;
    CParamForGetInt get(kApi, m_h, camsim::prop::TestUInt32, KTL_PTP_DATA_TYPE_UINT32);
    get.GetApiParam(&value);
    ASSERT_EQ(m_instance->API_GetParamFunc(get), 0);
    EXPECT_EQ(value, -1);

    CParamForSetInt set(kApi, m_h, camsim::prop::ExposureProgram, KTL_PTP_DATA_TYPE_UINT16);
    // Only the low 32 bits are sent: 0x100000003 loses its upper word and arrives as 3.
    set.SetApiParam(0x100000003L);
    ASSERT_EQ(m_instance->API_SetParamFunc(set), 0);
    EXPECT_EQ(m_camera->property(camsim::prop::ExposureProgram).value_or(-1), 3);

    // GetApiParam is not called, so there is no place for the value, and the call is refused as an
    // invalid parameter.
    CParamForGetInt noOut(kApi, m_h, camsim::prop::ExposureProgram, KTL_PTP_DATA_TYPE_UINT16);
    EXPECT_EQ(m_instance->API_GetParamFunc(noOut), -1);
    EXPECT_EQ(Error(), std::make_pair(long{kApi}, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
}

TEST_F(ParamTest, StringsAreReadWrittenAndListed)
{
    char name[] = "STUDIO";
    CParamForSetStr set(kApi, m_h, camsim::prop::DeviceName, KTL_PTP_DATA_TYPE_STR);
    set.SetApiParam(name);
    ASSERT_EQ(m_instance->API_SetParamFunc(set), 0);
    EXPECT_EQ(m_camera->stringProperty(camsim::prop::DeviceName).value_or(""), "STUDIO");
    CParamForSetStr none(kApi, m_h, camsim::prop::DeviceName, KTL_PTP_DATA_TYPE_STR);
    EXPECT_EQ(m_instance->API_SetParamFunc(none), -1);

    char small[4];
    std::memset(small, 'x', sizeof small);
    CParamForGetStr get(kApi, m_h, camsim::prop::DeviceName, KTL_PTP_DATA_TYPE_STR);
    // The size given is one less than the array, which leaves small[3] as a guard byte. A buffer
    // too short for "STUDIO" is still a success, whereas size 0 below is out of range.
    get.GetApiParam(small, 3);
    EXPECT_EQ(m_instance->API_GetParamFunc(get), 0);
    EXPECT_EQ(small[3], 'x');  // nothing past the size given
    CParamForGetStr empty(kApi, m_h, camsim::prop::DeviceName, KTL_PTP_DATA_TYPE_STR);
    empty.GetApiParam(small, 0);
    EXPECT_EQ(m_instance->API_GetParamFunc(empty), -1);
    EXPECT_EQ(Error(), std::make_pair(long{kApi}, NumberOf(NsSDK::SDKErr_OUTOFRANGE)));

    // The movie shutter speeds: three strings, listed through the export's two calls.
    long type = 0xFFFF, form = 0, count = 0;
    ASSERT_EQ(RSDK_GetPropertyCaps(m_h, camsim::prop::MovieShutter, &type, &form, &count, nullptr), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(form, 2);
    // Each text gets its own 256-byte buffer. With a count of 2 the third must stay as it was,
    // although the camera has three strings.
    std::vector<std::vector<char>> buffers(3, std::vector<char>(256, 'x'));
    char* pointers[3] = {buffers[0].data(), buffers[1].data(), buffers[2].data()};
    count = 2;
    ASSERT_EQ(RSDK_GetPropertyCaps(m_h, camsim::prop::MovieShutter, &type, &form, &count, pointers), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(pointers[0], "0.5,180");
    EXPECT_STREQ(pointers[1], "1,360");
    EXPECT_EQ(buffers[2][0], 'x');
}

TEST_F(ParamTest, GenericCapabilitiesReportTypeFormAndStep)
{
    // ISO: an INT32 range 100 to 12800 by 1; with a list of two, the ends, and the step in the count.
    long type = 5, form = -1, count = 2;
    long ends[2] = {};
    // count goes in as the capacity 2 and comes out as the step 1. A caller must look at form
    // before taking count for a number of values.
    ASSERT_EQ(RSDK_GetPropertyCaps(m_h, camsim::prop::Iso, &type, &form, &count, ends), 0);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(form, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ends[0], 100);
    EXPECT_EQ(ends[1], 12800);
    // A string property asked for as an integer: refused, the camera's type reported.
    type = 4;
    count = 0;
    EXPECT_EQ(RSDK_GetPropertyCaps(m_h, camsim::prop::MovieShutter, &type, &form, &count, nullptr), -1);
    EXPECT_EQ(type, 0xFFFF);
    EXPECT_EQ(Error(), std::make_pair(0x1511L, NumberOf(NsSDK::SDKErr_TRANSPORT_2)));
    // type still holds 0xFFFF from the call before; it is the missing form pointer that is refused
    // here, with its own error.
    EXPECT_EQ(RSDK_GetPropertyCaps(m_h, camsim::prop::Iso, &type, nullptr, &count, nullptr), -1);
    EXPECT_EQ(Error(), std::make_pair(0x1511L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
    EXPECT_EQ(RSDK_SetPropertyValue(m_h, camsim::prop::Iso, 5, nullptr), -1);
    EXPECT_EQ(RSDK_GetPropertyValue(m_h, camsim::prop::Iso, 5, nullptr), -1);
}

TEST_F(ParamTest, ACameraSetShowsInTheRecordedChange)
{
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_h);
    ASSERT_NE(data, nullptr);
    // The change is recorded before the set, because a set only updates an entry that is already
    // there: this one goes from 1 to 4, and Metering adds none.
    data->AddPropData(camsim::prop::ExposureProgram, 1);
    CCameraParamForSetInt set(kApi, m_h, camsim::prop::ExposureProgram, KTL_PTP_DATA_TYPE_UINT16);
    set.SetApiParam(4);
    ASSERT_EQ(m_instance->API_SetParamFunc(set), 0);
    // A property without a recorded change gets none from a set.
    CCameraParamForSetInt other(kApi, m_h, camsim::prop::Metering, KTL_PTP_DATA_TYPE_UINT16);
    other.SetApiParam(3);
    ASSERT_EQ(m_instance->API_SetParamFunc(other), 0);
    const auto& list = data->PropertyList().GetPropDataList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].wPropCode, camsim::prop::ExposureProgram);
    EXPECT_EQ(list[0].lValue, 4);
}

TEST(ParamConversions, TextHelpersAndTables)
{
    CParamForGetInt get(kApi, nullptr, 0, KTL_PTP_DATA_TYPE_UINT16);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    EXPECT_FALSE(get.ConvertDateTimeStrToInt("20240131T235959", &y, &mo, &d, &h, &mi, &s));  // no platform yet
    CSDKAPI instance;  // the tools of an instance, without its transports
    instance.SetPlatformDependentPointer(new CPlatformDependentForMac);
    instance.SetErrorNumberObj(new CCameraGetErrorNumber(0x1031, nullptr));
    // This gives the parameter object the tools of the instance. The same date text that was
    // refused above converts from here on.
    ASSERT_EQ(get.InitializeCommonAPI(&instance), NsSDK::SDKErr_OK);
    EXPECT_TRUE(get.ConvertDateTimeStrToInt("20240131T235959", &y, &mo, &d, &h, &mi, &s));
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2024, 1, 31, 23, 59, 59}));
    // The text must be exactly 15 characters long; these have 14, 16 and 0.
    for (const char* refused : {"20240131T23595", "20240131T2359590", ""})
        EXPECT_FALSE(get.ConvertDateTimeStrToInt(refused, &y, &mo, &d, &h, &mi, &s)) << refused;

    int r = 0, g = 0, b = 0;
    // Each gain is cut to 16 bits: 70000 - 65536 = 4464. In the focus area below, -1 becomes
    // 0xFFFF in the same way.
    EXPECT_TRUE(get.ConvertRGBGainStrToInt("70000:1:2", &r, &g, &b));
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({4464, 1, 2}));
    EXPECT_FALSE(get.ConvertRGBGainStrToInt("1:2", &r, &g, &b));
    EXPECT_TRUE(get.ConvertFocusAreaStrToInt("10,-1,3", &r, &g, &b));
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({10, 0xFFFF, 3}));

    CParamForSetInt set(0x1111, nullptr, 0, KTL_PTP_DATA_TYPE_UINT16);
    unsigned int size = 0;
    // Without a buffer only the length is returned: "1:22:333" has 8 characters, and no terminator
    // is counted.
    EXPECT_TRUE(set.ConvertRGBGainToStr(1, 22, 333, &size, nullptr));
    EXPECT_EQ(size, 8u);
    char out[6];
    std::memset(out, 'x', sizeof out);
    size = 4;
    EXPECT_TRUE(set.ConvertRGBGainToStr(1, 22, 333, &size, out));
    EXPECT_EQ(size, 4u);
    // The text is cut at the size given and gets no terminator, so the string is built with an
    // explicit length.
    EXPECT_EQ(std::string(out, 4), "1:22");
    EXPECT_EQ(out[4], 'x');

    // The release table converts both ways for its API code only.
    int dev = 0x20;
    EXPECT_TRUE(set.ConvertTODevPropValue(&dev, 0));
    EXPECT_EQ(dev, 5);
    // 0x21 has no row in the table, so the conversion fails and leaves the value alone. With no
    // table at all, as for kApi below, it succeeds and also changes nothing.
    dev = 0x21;
    EXPECT_FALSE(set.ConvertTODevPropValue(&dev, 0));
    EXPECT_EQ(dev, 0x21);
    CParamForGetInt release(0x1111, nullptr, 0, KTL_PTP_DATA_TYPE_UINT16);
    long api = 14;
    EXPECT_TRUE(release.ConvertTOAPIValue(&api, 0));
    EXPECT_EQ(api, 0x0F);
    api = 77;
    EXPECT_TRUE(get.ConvertTOAPIValue(&api, 0));  // no table: unchanged
    EXPECT_EQ(api, 77);

    CParamForGetCapsInt caps(kApi, nullptr, 0, KTL_PTP_DATA_TYPE_UINT16);
    const int values[] = {5, -3, 9, 0};
    int lo = 0, hi = 0;
    EXPECT_TRUE(caps.QueryMinMaxValue(4, values, &lo, &hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(-3, 9));
    // With a count of 0 there is no minimum or maximum to give, so the call fails even though the
    // pointers are valid.
    EXPECT_FALSE(caps.QueryMinMaxValue(0, values, &lo, &hi));
}
