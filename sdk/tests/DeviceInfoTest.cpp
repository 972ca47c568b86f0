// Device, version, firmware, lens and battery information of a simulated camera over both links.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "OpenCameraFixture.h"
#include "camera/Common/Command/CCameraCommandGetDeviceInfo.h"

namespace {

// Checks what the SDK reports about an opened camera: its identity, name, firmware, lens,
// apertures, zoom positions and battery. Most tests set a property on the simulator, read it back
// through an RSDK call on m_h and then try a refused argument; they run over USB and over the
// network. Two tests stand apart: one gives a hand-made dataset straight to ConvertPropToApi, and
// the other opens its own camera with the link kind set to Wi-Fi.
constexpr std::uint16_t kBodyFirmware = 0xD153;
constexpr std::uint16_t kLensFirmware = 0xD156;
constexpr std::uint16_t kBatteryRatios = 0xD36B;
constexpr std::uint16_t kLensText = 0xD36D;

using DeviceInfo = OpenCameraFixture;
using Error = std::pair<long, long>;

TEST_P(DeviceInfo, RecordDescribesTheCameraAndItsLink)
{
    RSDK_DeviceInformation info;
    // A non-zero filler, so that the empty texts and zeros checked below must have been written by
    // the call.
    std::memset(&info, 0x7F, sizeof info);
    ASSERT_EQ(RSDK_GetDeviceInfo(m_h, &info), 0);
    EXPECT_STREQ(info.strVendor, "KORVALUX");
    EXPECT_STREQ(info.strManufacturer, "KORVALUX");
    EXPECT_STREQ(info.strModelName, kModel);
    EXPECT_STREQ(info.strDeviceVersion, "1.00");
    EXPECT_EQ(info.bReserved, 0);
    if (GetParam() == Link::Usb) {
        EXPECT_STREQ(info.strInterface, "USB");
        EXPECT_STREQ(info.strIPAddress, "");
        EXPECT_STREQ(info.strSerialNo, "SN-0042");
    } else {
        // The opened camera's record differs from the device list: the interface has no kind in
        // brackets, the address is not padded with zeros, and a network camera's serial number is
        // filled in.
        EXPECT_STREQ(info.strInterface, "ETHER");
        EXPECT_EQ(std::string(info.strIPAddress), m_address);
        EXPECT_STREQ(info.strSerialNo, "NET-Q-M3");
    }
    EXPECT_STREQ(info.strDeviceName, "");
    // The byte after each text is cleared too: the record was cleared before it was filled.
    EXPECT_EQ(info.strModelName[sizeof info.strModelName - 1], '\0');
    EXPECT_EQ(RSDK_GetDeviceInfo(m_h, nullptr), -1);
    EXPECT_EQ(LastError(), (Error{0x1041, 0x1002}));
}

TEST_P(DeviceInfo, DeviceNameIsLimitedAndReadBack)
{
    RSDK_DeviceInformation info{};
    char sixteen[] = "Studio-A-Left-01";
    ASSERT_EQ(RSDK_WriteDeviceName(m_h, sixteen), 0);
    ASSERT_EQ(RSDK_GetDeviceInfo(m_h, &info), 0);
    EXPECT_STREQ(info.strDeviceName, sixteen);
    char seventeen[] = "Studio-A-Left-012";
    EXPECT_EQ(RSDK_WriteDeviceName(m_h, seventeen), -1);
    EXPECT_EQ(LastError(), (Error{0x1042, 0x1002}));
    // The refused name of 17 characters did not reach the camera, which still holds the one of 16.
    EXPECT_EQ(Sim().stringProperty(0xD20B), std::string(sixteen));
    // A null name is accepted and clears the one stored.
    ASSERT_EQ(RSDK_WriteDeviceName(m_h, nullptr), 0);
    EXPECT_EQ(Sim().stringProperty(0xD20B), std::string());
    // A longer name set on the camera itself reaches the record cut and terminated.
    ASSERT_TRUE(Sim().setStringProperty(0xD20B, std::string(40, 'N')));
    ASSERT_EQ(RSDK_GetDeviceInfo(m_h, &info), 0);
    EXPECT_EQ(std::string(info.strDeviceName), std::string(16, 'N'));
}

TEST_P(DeviceInfo, SupportedApiCodesFromTheCamerasLists)
{
    RSDK_DeviceInformation info{};
    long count = 0;
    // With a null list the call just reports how many codes there are; that number is then handed
    // back as the room for the second call.
    ASSERT_EQ(RSDK_GetDeviceInfoEx(m_h, &info, &count, nullptr), 0);
    ASSERT_GT(count, 10);
    // Four entries more than the room stated, filled with -7, so that a write past the room shows
    // up.
    std::vector<long> codes(static_cast<std::size_t>(count) + 4, -7);
    long room = count;
    ASSERT_EQ(RSDK_GetDeviceInfoEx(m_h, &info, &room, codes.data()), 0);
    EXPECT_EQ(room, count);
    EXPECT_EQ(codes[static_cast<std::size_t>(count)], -7) << "written past the room given";
    codes.resize(static_cast<std::size_t>(count));
    auto has = [&](long code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    EXPECT_TRUE(has(0x1201));  // needs no property
    EXPECT_TRUE(has(0x1200));  // the free frames 0xD20E
    EXPECT_TRUE(has(0x1304));  // the shutter speed 0x500D
    EXPECT_FALSE(has(0x3335)) << "a Q-M3 takes no live-view frames through the data export (0x9018)";
    EXPECT_EQ(RSDK_GetDeviceInfoEx(m_h, &info, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), (Error{0x1047, 0x1002}));
}

TEST_P(DeviceInfo, FirmwareVersionsAsHexBytes)
{
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = {{0x0120, "1.20"}, {0x0305, "3.05"}, {0x1A00, "1A.00"}};
    // The high byte is printed in hex without padding and the low byte with two digits: 0x0305
    // gives 3.05, and 0x1A00 gives 1A.00, not 26.00.
    for (const auto& c : cases) {
        ASSERT_TRUE(Sim().setProperty(kBodyFirmware, c.value));
        ASSERT_TRUE(Sim().setProperty(kLensFirmware, c.value));
        char body[256] = {}, lens[256] = {};
        ASSERT_EQ(RSDK_GetFirmwareVersion(m_h, body), 0);
        ASSERT_EQ(RSDK_GetLensVersion(m_h, lens), 0);
        EXPECT_STREQ(body, c.text);
        EXPECT_STREQ(lens, c.text);
    }
    EXPECT_EQ(RSDK_GetLensVersion(m_h, nullptr), -1);
    EXPECT_EQ(LastError(), (Error{0x1045, 0x1002}));
}

TEST_P(DeviceInfo, LensRecordSplitsTheLensText)
{
    RSDK_LensInformation lens{};
    ASSERT_EQ(RSDK_GetLensInfo(m_h, &lens), 0);
    EXPECT_STREQ(lens.strLensText1, "KX 18-55mm F2.8-4");
    EXPECT_STREQ(lens.strLensText2, "KORVALUX,KX 18-55mm F2.8-4 R LM OIS");
    EXPECT_STREQ(lens.strLensText3, "LN0123456");
    EXPECT_EQ(long{lens.lZoomPosCapability}, 1);
    // Fields too long for the record are cut and terminated; a third field keeps its at-signs; missing is empty.
    ASSERT_TRUE(Sim().setStringProperty(kLensText, "a@@b" + std::string(30, 'x') + ",," + "c@@d"));
    ASSERT_EQ(RSDK_GetLensInfo(m_h, &lens), 0);
    // Commas split the text into three fields, and "@@" in the first one becomes a comma. That
    // makes "a,b" and 30 x's, 33 characters, of which the record keeps 18.
    EXPECT_EQ(std::string(lens.strLensText1), "a,b" + std::string(15, 'x'));
    EXPECT_STREQ(lens.strLensText2, "");
    EXPECT_STREQ(lens.strLensText3, "c@@d");
}

TEST_P(DeviceInfo, ApertureAndZoomPositionLists)
{
    long n = 0;
    ASSERT_EQ(RSDK_CapAperture(m_h, 0, &n, nullptr), 0);
    EXPECT_EQ(n, 19);
    long fnumbers[4] = {-1, -1, -1, -1};
    n = 3;
    // The room goes in and the number written comes out, so it stays 3 although 19 apertures
    // exist. The fourth entry keeps its -1 as proof that nothing was written beyond.
    ASSERT_EQ(RSDK_CapAperture(m_h, 0, &n, fnumbers), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ((std::vector<long>(fnumbers, fnumbers + 4)), (std::vector<long>{280, 320, 360, -1}));
    EXPECT_EQ(RSDK_CapAperture(m_h, -1, &n, fnumbers), -1);
    EXPECT_EQ(LastError(), (Error{0x1324, 0x1002}));

    long zooms = 0;
    ASSERT_EQ(RSDK_CapLensZoomPos(m_h, &zooms, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(zooms, 101);
    long positions[3] = {}, focal[3] = {}, focal35[3] = {};
    zooms = 3;
    ASSERT_EQ(RSDK_CapLensZoomPos(m_h, &zooms, positions, focal, focal35), 0);
    EXPECT_EQ(zooms, 3);
    EXPECT_EQ((std::vector<long>(positions, positions + 3)), (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(focal[0], 18);
    EXPECT_EQ(focal35[0], 27);
    // A count of 0 was fine above, where every list was null and the call just reported the total.
    // With one list given, no room is an error.
    zooms = 0;
    EXPECT_EQ(RSDK_CapLensZoomPos(m_h, &zooms, nullptr, focal, nullptr), -1);
    EXPECT_EQ(LastError(), (Error{0x1321, 0x1002}));
    EXPECT_EQ(RSDK_CapLensZoomPos(m_h, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), (Error{0x1321, 0x1002}));
}

TEST_P(DeviceInfo, BatteryLevelsAndRatios)
{
    long v[8];
    std::fill(std::begin(v), std::end(v), -1);
    ASSERT_EQ(RSDK_CheckBatteryInfo(m_h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 0);
    EXPECT_EQ((std::vector<long>(v, v + 8)), (std::vector<long>{3, 0, 0, 100, 0, 0, 0, 0}));
    // The bytes are taken from the lowest up: 1, 2 and 3 go to the first three results and 4 to
    // the seventh. The ratios follow the same pattern, with 90, 80 and 70 in the fourth to sixth
    // and 60 in the eighth.
    ASSERT_TRUE(Sim().setProperty(0xD36A, 0x04030201));
    ASSERT_TRUE(Sim().setStringProperty(kBatteryRatios, "90,80,70,60"));
    ASSERT_EQ(RSDK_CheckBatteryInfo(m_h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 0);
    EXPECT_EQ((std::vector<long>(v, v + 8)), (std::vector<long>{1, 2, 3, 90, 80, 70, 4, 60}));
    // A text with two ratios fails the whole call, with the same number as a null output pointer.
    ASSERT_TRUE(Sim().setStringProperty(kBatteryRatios, "90,0"));
    EXPECT_EQ(RSDK_CheckBatteryInfo(m_h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), -1);
    EXPECT_EQ(LastError(), (Error{0x1046, 0x1002}));
    EXPECT_EQ(RSDK_CheckBatteryInfo(m_h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], nullptr), -1);
    EXPECT_EQ(LastError(), (Error{0x1046, 0x1002}));
}

TEST_P(DeviceInfo, VersionStringOfTheBundle)
{
    char text[256] = {};
    ASSERT_EQ(RSDK_GetVersionString(text), 0);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(std::string(text).rfind("Q Series Shooting SDK ", 0), 0u) << text;
    // The sample has a version of one digit and a full date; the text must be at least that long.
    EXPECT_GT(std::strlen(text), std::strlen("Q Series Shooting SDK 0 2000/01/01") - 1) << text;
    EXPECT_EQ(RSDK_GetVersionString(nullptr), -1);
}

// Each test above runs once per link, and GetParam tells it which one it is on.
INSTANTIATE_TEST_SUITE_P(Links, DeviceInfo, ::testing::Values(Link::Usb, Link::Network), LinkName);

}  // namespace

namespace {

TEST(SupportedApiCodes, FromTheListsOfTheDeviceInfo)
{
    // make_unique value-initialises the dataset, so both counts start at 0, as the first case
    // needs.
    auto device = std::make_unique<_KTL_PTP_DEVICE_INFO>();
    // Asks for the count first and then fills a list of that size. The dataset is captured by
    // reference, so each call sees the changes made since the last.
    auto codes = [&] {
        long count = 0;
        CCameraCommandGetDeviceInfo::ConvertPropToApi(*device, &count, nullptr);
        std::vector<long> list(static_cast<std::size_t>(count));
        CCameraCommandGetDeviceInfo::ConvertPropToApi(*device, &count, list.data());
        return list;
    };
    // No properties: not even the codes that need none.
    EXPECT_TRUE(codes().empty());
    device->dwOperationsSupportedCount = 1;
    device->wOperationsSupported[0] = 0x9018;
    // An operation brings its own code even without properties, but not the codes that need none.
    EXPECT_EQ(codes(), (std::vector<long>{0x3335}));
    // One property: the codes that need none, in table order, with those of that property.
    device->dwDevicePropertiesSupportedCount = 1;
    device->wDevicePropertiesSupported[0] = 0xD20E;
    const auto list = codes();
    ASSERT_GE(list.size(), 3u);
    // Codes that come from properties stand before those that come from operations, so 0x3335 is
    // last.
    EXPECT_EQ(list.front(), 0x1001);
    EXPECT_NE(std::find(list.begin(), list.end(), 0x1200), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), 0x1304), list.end());
    EXPECT_EQ(list.back(), 0x3335);
    // A count the camera overstates is held to the dataset's room.
    device->dwDevicePropertiesSupportedCount = 100000;
    EXPECT_FALSE(codes().empty());
}

// Starts from the plain camera fixture, because the link kind has to be changed before the camera
// is detected and opened.
class WifiDeviceInfo : public CameraFixture {};

TEST_F(WifiDeviceInfo, NetworkCameraOnWifiIsIP)
{
    std::string address;
    NetworkCamera("Q-W1", &address);
    // Replaces the "ethernet" set in SetUp and, being held in m_env, lasts until TearDown.
    m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_KIND", "wifi"));
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    long n = 0;
    ASSERT_EQ(RSDK_Detect(RSDK_INTERFACE_IP_ADDRESS, address.data(), nullptr, &n), 0);
    // Names the camera by its index in the list that the detection has just filled.
    char device[] = "IDEX:0";
    long mode = 0;
    RSDK_HANDLE h = nullptr;
    ASSERT_EQ(RSDK_OpenEx(device, &h, &mode, nullptr), 0);
    RSDK_DeviceInformation info{};
    EXPECT_EQ(RSDK_GetDeviceInfo(h, &info), 0);
    EXPECT_STREQ(info.strInterface, "IP");
    EXPECT_EQ(std::string(info.strIPAddress), address);
    // The camera is closed first because RSDK_Exit fails while a session is open. The exit is made
    // here, as the base fixture releases the bundle without ending the SDK.
    RSDK_Close(h);
    RSDK_Exit();
}

}  // namespace
