// Exposure, mode and priority settings: the value conversions on their own, then every family against the
// camera simulator over both links.
#include <vector>

#include "OpenCameraFixture.h"
#include "camera/Common/Command/CCameraCommandMovieShutterSpeed.h"
#include "camera/Common/Param/CCameraParamExposureBias.h"
#include "camera/Common/Param/CCameraParamExposureTime.h"
#include "camera/Common/Param/CCameraParamFNumber.h"
#include "camera/Common/Param/CCameraParamRelease.h"

namespace {

using Error = std::pair<long, long>;

// Checks the exposure conversions without a camera first, then calls the RSDK_ functions on an
// open handle and compares the results with the simulator's own property values, so a set and a
// get that are wrong in the same way still show up. The parameterised tests share m_h and the
// simulator behind Sim(), and run once per link. List tests ask for the count first, size a buffer
// from it and then ask for the values. The last test feeds recorded property changes to the static
// converters, which take entries out of the list they are given.
TEST(ExposureBiasConversion, ThirdsAndHundredths)
{
    // A third is 33.3 hundredths and is stored as 33, two thirds are 66.7 and stored as 67; the
    // sign is kept. 150 thirds come out as exactly 5000.
    const std::pair<long, std::int32_t> toCamera[] = {{1, 33}, {2, 67}, {3, 100}, {-1, -33}, {-2, -67}, {150, 5000}};
    for (const auto& [thirds, hundredths] : toCamera)
        EXPECT_EQ(CCameraParamExposureBias::ToHundredths(thirds), hundredths) << thirds;
    const struct {
        std::int32_t device;
        bool ok;
        long thirds;
    } fromCamera[] = {{67, true, 2},    {-133, true, -4}, {5000, true, 150}, {0, true, 0},
                      {5033, false, 0}, {50, false, 0},   {5100, false, 0},  {-34, false, 0}};
    // The refused values are ones that no accepted number of thirds produces: 50 and -34 lie
    // between steps, while 5033 and 5100 would be 151 and 153 thirds, beyond the limit of 150.
    for (const auto& c : fromCamera) {
        long thirds = 0;
        EXPECT_EQ(CCameraParamExposureBias::ToThirds(c.device, &thirds), c.ok) << c.device;
        // The output is compared on success only; what a refused value leaves in it is not fixed
        // here.
        if (c.ok) {
            EXPECT_EQ(thirds, c.thirds) << c.device;
        }
    }
}

// The text holds two decimal numbers with a comma between them. Decode multiplies each by 100 and
// packs the first into the high 32 bits and the second into the low 32 bits; Encode goes the other
// way.
TEST(MovieShutterSpeedConversion, TextAndValue)
{
    long long value = 0;
    NsSDK::SDKErr error = NsSDK::SDKErr_OK;
    ASSERT_TRUE(CCameraCommandMovieShutterSpeed::Decode("0.5,180", &value, &error));
    // 0.5 becomes 50 and 180 becomes 18000.
    EXPECT_EQ(value, (50LL << 32) | 18000);
    char text[256];
    CCameraCommandMovieShutterSpeed::Encode(value, text, sizeof text);
    EXPECT_STREQ(text, "0.5,180");
    // -0.005 times 100 is -0.5, which must round to -1; rounding half to even would give 0.
    ASSERT_TRUE(CCameraCommandMovieShutterSpeed::Decode("-0.005,1", &value, &error));
    EXPECT_EQ(static_cast<std::int32_t>(value >> 32), -1) << "half away from zero";
    EXPECT_FALSE(CCameraCommandMovieShutterSpeed::Decode("180", &value, &error));
    EXPECT_EQ(error, NsSDK::SDKErr_NOTFOUND);
    EXPECT_FALSE(CCameraCommandMovieShutterSpeed::Decode("fast,180", &value, &error));
    // 1e300 is a readable number, but no 32-bit half can hold it, so it has to be refused before
    // any conversion to an integer.
    EXPECT_FALSE(CCameraCommandMovieShutterSpeed::Decode("1e300,1", &value, &error));
}

// The release list as the camera described it, without a camera.
class ReleaseList : public CCameraParamRelease {
public:
    // Fills the receive buffer and its count directly, in place of a camera's answer. CParam is a
    // virtual base, so this most derived class must initialise it itself. The list must fit into
    // m_aiReceive.
    explicit ReleaseList(std::vector<std::int32_t> received)
        : CParam(0x1111, nullptr, PROP_RELEASE_MODE, KTL_PTP_DATA_TYPE_UINT16), CCameraParamRelease(0x1111, nullptr)
    {
        std::copy(received.begin(), received.end(), m_aiReceive);
        m_dwReceivedCount = static_cast<unsigned int>(received.size());
    }
    // Makes the same two passes as a caller of a list function: a null buffer yields the count,
    // then a buffer of that size is filled. The return value is fetched after each pass.
    std::vector<long> Read()
    {
        long count = 0;
        GetApiCapsBuffer(nullptr, &count);
        EXPECT_EQ(GetCapsFunc_ReturnValue(NsSDK::SDKErr_OK), 0);
        std::vector<long> list(static_cast<std::size_t>(count));
        GetApiCapsBuffer(list.data(), &count);
        EXPECT_EQ(GetCapsFunc_ReturnValue(NsSDK::SDKErr_OK), 0);
        // If the second pass lowers the count, the cut keeps unfilled zeros out of the comparison.
        list.resize(static_cast<std::size_t>(count));
        return list;
    }
};

TEST(ReleaseModes, TwoStepModesGainTheHalfAndFullEntry)
{
    // 0x104 is put in front when 0x200 and 0x304 are both listed, and is not doubled when the
    // camera lists it already. 0x200 without 0x304 does not bring it in. The other rows show the
    // renumbering: 5 becomes 0x20, 6 becomes 0x10, 14 becomes 0x0F, and 1 stays.
    const struct {
        std::vector<std::int32_t> camera;
        std::vector<long> api;
    } cases[] = {
        {{0x200, 0x304}, {0x104, 0x200, 0x304}},
        {{0x104, 0x200, 0x304}, {0x104, 0x200, 0x304}},
        {{5, 0x200}, {0x20, 0x200}},
        {{6, 14, 1}, {0x10, 0x0F, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReleaseList(c.camera).Read(), c.api);
}

using ExposureParams = OpenCameraFixture;

TEST_P(ExposureParams, ShutterSpeedWithBulb)
{
    // Extension 1 means bulb: the 244 beside it is not sent, and the get answers -1 with extension
    // 1. Extension 2 does not survive the round trip; it reads back as 0.
    const struct {
        long value, extension;
        // Held in 64 bits so that 0xFFFFFFFF compares as a positive number and not as -1.
        std::int64_t device;
    } sets[] = {{7812, 0, 7812}, {244, 1, 0xFFFFFFFF}, {15625, 2, 15625}};
    for (const auto& s : sets) {
        ASSERT_EQ(RSDK_SetShutterSpeed(m_h, s.value, s.extension), 0);
        EXPECT_EQ(Sim().property(0x500D), s.device);
        // Both start at 7, which no row expects, so a get that leaves one of them unwritten fails.
        long value = 7, extension = 7;
        ASSERT_EQ(RSDK_GetShutterSpeed(m_h, &value, &extension), 0);
        EXPECT_EQ(value, s.extension == 1 ? -1 : s.value);
        EXPECT_EQ(extension, s.extension == 1 ? 1 : 0);
    }
    long value = 0;
    EXPECT_EQ(RSDK_GetShutterSpeed(m_h, &value, nullptr), -1);
    EXPECT_EQ(LastError(), (Error{0x1306, 0x1002}));

    long count = 0, bulb = 7;
    ASSERT_EQ(RSDK_CapShutterSpeed(m_h, &count, nullptr, &bulb), 0);
    // 1/4000 s to 1 s is 12 stops, so 36 third steps and 37 speeds; bulb makes 38.
    EXPECT_EQ(count, 38) << "1/4000 s to 1 s in third stops, then bulb";
    EXPECT_EQ(bulb, 0) << "a count call does not look for bulb";
    std::vector<long> speeds(static_cast<std::size_t>(count));
    ASSERT_EQ(RSDK_CapShutterSpeed(m_h, &count, speeds.data(), &bulb), 0);
    EXPECT_EQ(bulb, 1);
    EXPECT_EQ(speeds.back(), -1);
}

TEST_P(ExposureParams, ExposureBiasInThirds)
{
    ASSERT_EQ(RSDK_SetExposureBias(m_h, -2), 0);
    EXPECT_EQ(Sim().property(0x5010), -67);
    EXPECT_EQ(RSDK_SetExposureBias(m_h, 151), -1);
    EXPECT_EQ(LastError(), (Error{0x1308, 0x1002}));
    // Written straight into the simulator, past the setter, so that the get meets a device value
    // the setter did not produce: 133 is 4 thirds.
    ASSERT_TRUE(Sim().setProperty(0x5010, 133));
    long value = 0;
    ASSERT_EQ(RSDK_GetExposureBias(m_h, &value), 0);
    EXPECT_EQ(value, 4);
    // 50 lies between 33 and 67, and the get fails instead of rounding to a neighbour.
    ASSERT_TRUE(Sim().setProperty(0x5010, 50));
    EXPECT_EQ(RSDK_GetExposureBias(m_h, &value), -1);
    EXPECT_EQ(LastError(), (Error{0x1309, 0x1002}));
    long count = 0;
    ASSERT_EQ(RSDK_CapExposureBias(m_h, &count, nullptr), 0);
    std::vector<long> thirds(static_cast<std::size_t>(count));
    ASSERT_EQ(RSDK_CapExposureBias(m_h, &count, thirds.data()), 0);
    EXPECT_EQ(thirds.front(), -9);
    EXPECT_EQ(thirds.back(), 9);
    ASSERT_EQ(RSDK_SetMovieExposureBias(m_h, 3), 0);
    EXPECT_EQ(Sim().property(0xD243), 100);
}

TEST_P(ExposureParams, RangesComeOutAsTheirValues)
{
    long count = 0;
    ASSERT_EQ(RSDK_CapSensitivity(m_h, &count, nullptr), 0);
    // The range from 100 to 12800 is expanded in steps of 1: 12800 - 100 + 1 = 12701 values.
    EXPECT_EQ(count, 12701);
    std::vector<long> iso(static_cast<std::size_t>(count));
    ASSERT_EQ(RSDK_CapSensitivity(m_h, &count, iso.data()), 0);
    EXPECT_EQ(count, 12701);
    EXPECT_EQ(iso.front(), 100);
    EXPECT_EQ(iso.back(), 12800);
    // The count goes in as the room and comes out as the number written. A short buffer is no
    // error: the first three values, 100 to 102, are delivered.
    long few[3] = {};
    count = 3;
    ASSERT_EQ(RSDK_CapSensitivity(m_h, &count, few), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(few[2], 102);
    EXPECT_EQ(RSDK_CapSensitivity(m_h, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), (Error{0x1311, 0x1002}));
}

TEST_P(ExposureParams, PlainFamiliesWriteAndReadTheirProperty)
{
    using Set = long (*)(RSDK_HANDLE, long);
    using Get = long (*)(RSDK_HANDLE, long*);
    // The one value of a row is what is set, what the property must hold and what the get must
    // return. That suits only families without a conversion; exposure bias would fail the property
    // check.
    const struct {
        const char* name;
        Set set;
        Get get;
        std::uint16_t prop;
        long value;
    } families[] = {
        {"priority", RSDK_SetPriorityMode, RSDK_GetPriorityMode, 0xD207, 2},
        {"AE mode", RSDK_SetAEMode, RSDK_GetAEMode, 0x500E, 3},
        {"sensitivity", RSDK_SetSensitivity, RSDK_GetSensitivity, 0x500F, 800},
        {"dynamic range", RSDK_SetDynamicRange, RSDK_GetDynamicRange, 0xD007, 200},
        {"metering", RSDK_SetMeteringMode, RSDK_GetMeteringMode, 0x500B, 4},
        {"aperture", RSDK_SetAperture, RSDK_GetAperture, 0x5007, 560},
        {"WB", RSDK_SetWBMode, RSDK_GetWBMode, 0x5005, 4},
        {"WB temperature", RSDK_SetWBColorTemp, RSDK_GetWBColorTemp, 0xD017, 6500},
        {"zoom", RSDK_SetLensZoomPos, RSDK_GetLensZoomPos, 0xD170, 40},
        {"movie ISO", RSDK_SetMovieSensitivity, RSDK_GetMovieSensitivity, 0xD242, 1600},
        {"movie aperture", RSDK_SetMovieAperture, RSDK_GetMovieAperture, 0xD240, 400},
        {"movie DR", RSDK_SetMovieDynamicRange, RSDK_GetMovieDynamicRange, 0xD271, 400},
        {"movie metering", RSDK_SetMovieMeteringMode, RSDK_GetMovieMeteringMode, 0xD272, 3},
        {"movie WB", RSDK_SetMovieWBMode, RSDK_GetMovieWBMode, 0xD26C, 6},
        {"movie WB temperature", RSDK_SetMovieWBColorTemp, RSDK_GetMovieWBColorTemp, 0xD26F, 3200},
        {"media", RSDK_SetMediaRecord, RSDK_GetMediaRecord, 0xD20C, 3},
        {"drive", RSDK_SetDriveMode, RSDK_GetDriveMode, 0xD201, 8},
        {"mode", RSDK_SetMode, RSDK_GetMode, 0xD037, 2},
    };
    for (const auto& f : families) {
        ASSERT_EQ(f.set(m_h, f.value), 0) << f.name;
        EXPECT_EQ(Sim().property(f.prop), f.value) << f.name;
        // No row uses -1, so a get that writes nothing cannot pass.
        long read = -1;
        ASSERT_EQ(f.get(m_h, &read), 0) << f.name;
        EXPECT_EQ(read, f.value) << f.name;
    }
    ASSERT_EQ(RSDK_SetForceMode(m_h, 1), 0);
    EXPECT_EQ(Sim().property(0xD230), 1);
    EXPECT_EQ(RSDK_GetAEMode(m_h, nullptr), -1);
    EXPECT_EQ(LastError(), (Error{0x1303, 0x1002}));
}

TEST_P(ExposureParams, ListsOfTheCamera)
{
    using Caps = long (*)(RSDK_HANDLE, long*, long*);
    // The comparison covers the order as well as the values.
    const struct {
        const char* name;
        Caps caps;
        std::vector<long> expected;
    } lists[] = {
        {"priority", RSDK_CapPriorityMode, {1, 2}},
        {"AE mode", RSDK_CapAEMode, {1, 3, 4, 6}},
        {"metering", RSDK_CapMeteringMode, {2, 3, 4}},
        {"drive", RSDK_CapDriveMode, {1, 2, 3, 8}},
        {"media", RSDK_CapMediaRecord, {1, 2, 3, 4}},
        {"force", RSDK_CapForceMode, {0, 1}},
        {"movie aperture", RSDK_CapMovieAperture, {280, 400, 560}},
        {"release ex", RSDK_CapReleaseEx, {0, 1, 3, 0x10000, 0x20000, 0x30000, 0x80000, 0x1000000}},
    };
    for (const auto& l : lists) {
        long count = 0;
        ASSERT_EQ(l.caps(m_h, &count, nullptr), 0) << l.name;
        std::vector<long> values(static_cast<std::size_t>(count));
        ASSERT_EQ(l.caps(m_h, &count, values.data()), 0) << l.name;
        EXPECT_EQ(values, l.expected) << l.name;
    }
    long count = 0;
    ASSERT_EQ(RSDK_CapRelease(m_h, &count, nullptr), 0);
    std::vector<long> release(static_cast<std::size_t>(count));
    ASSERT_EQ(RSDK_CapRelease(m_h, &count, release.data()), 0);
    // Compares the first nine entries only, and needs the list to have that many. 0x20, 0x10 and
    // 0x0F are what ReleaseModes expects for the camera's 5, 6 and 14.
    EXPECT_EQ((std::vector<long>(release.begin(), release.begin() + 9)),
              (std::vector<long>{0, 1, 2, 4, 0x20, 0x10, 8, 12, 0x0F}));
}

TEST_P(ExposureParams, MovieShutterSpeedAsText)
{
    long long value = 0;
    ASSERT_EQ(RSDK_GetMovieShutterSpeed(m_h, &value), 0);
    EXPECT_EQ(value, (50LL << 32) | 18000);
    ASSERT_EQ(RSDK_SetMovieShutterSpeed(m_h, (100LL << 32) | 36000), 0);
    EXPECT_EQ(Sim().stringProperty(0xD241), std::string("1,360"));
    long count = 0;
    ASSERT_EQ(RSDK_CapMovieShutterSpeed(m_h, &count, nullptr), 0);
    EXPECT_EQ(count, 3);
    // The -1 in the third element shows whether the call wrote past the room of two.
    long long speeds[3] = {-1, -1, -1};
    count = 2;
    ASSERT_EQ(RSDK_CapMovieShutterSpeed(m_h, &count, speeds), 0);
    EXPECT_EQ(count, 2) << "no more values than the room given";
    EXPECT_EQ(speeds[1], (100LL << 32) | 36000);
    EXPECT_EQ(speeds[2], -1);
    // The same single number that Decode refuses in the conversion test, now met through the get.
    ASSERT_TRUE(Sim().setStringProperty(0xD241, "180"));
    EXPECT_EQ(RSDK_GetMovieShutterSpeed(m_h, &value), -1);
    EXPECT_EQ(LastError(), (Error{0x1342, 0x9100}));
}

INSTANTIATE_TEST_SUITE_P(Links, ExposureParams, ::testing::Values(Link::Usb, Link::Network), LinkName);

}  // namespace

namespace {

TEST(ChangedPropertyConverters, TakeTheLastEntryOfTheirProperty)
{
    // 0x500D and 0x5010 are listed twice with different values, so taking the first entry would
    // give 100 and -2 thirds instead of -1 and 4.
    std::vector<PropData> list = {
        {0x500D, 100, 0}, {0x5007, 280, 0}, {0x500D, -1, 0}, {0x5010, -67, 0}, {0x5010, 133, 0}};
    RSDK_PROPERTY entry{};
    ASSERT_EQ(CCameraParamExposureTime::DevPropToApiParam(nullptr, list, &entry), NsSDK::SDKErr_OK);
    // A device value of -1 is reported as the pair that RSDK_GetShutterSpeed gives for bulb: value
    // -1, extension 1.
    EXPECT_EQ(entry.llValue[0], -1);
    EXPECT_EQ(entry.llValue[1], 1);
    ASSERT_EQ(CCameraParamExposureBias::DevPropToApiParam(nullptr, list, &entry), NsSDK::SDKErr_OK);
    EXPECT_EQ(entry.llValue[0], 4);
    ASSERT_EQ(CCameraParamFNumber::DevPropToApiParam(nullptr, list, &entry), NsSDK::SDKErr_OK);
    EXPECT_EQ(entry.llValue[0], 280);
    std::vector<std::pair<int, int>> left;
    for (const PropData& d : list)
        left.emplace_back(d.wPropCode, d.lValue);
    // Each converter removed only the entry it used. The earlier entries of the doubled properties
    // remain, and 0x5007 is gone.
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{0x500D, 100}, {0x5010, -67}}));
    // No entry: nothing written.
    entry.llValue[0] = 77;
    ASSERT_EQ(CCameraParamFNumber::DevPropToApiParam(nullptr, list, &entry), NsSDK::SDKErr_OK);
    EXPECT_EQ(entry.llValue[0], 77);
    // The two refusals differ: 5100 is beyond the limit of 5000, while 50 is within it but is no
    // whole number of thirds.
    std::vector<PropData> bad = {{0x5010, 5100, 0}};
    EXPECT_EQ(CCameraParamExposureBias::DevPropToApiParam(nullptr, bad, &entry), NsSDK::SDKErr_NOTFOUND);
    bad = {{0x5010, 50, 0}};
    EXPECT_EQ(CCameraParamExposureBias::DevPropToApiParam(nullptr, bad, &entry), NsSDK::SDKErr_DATATYPE);
}

}  // namespace
