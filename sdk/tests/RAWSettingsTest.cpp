// The RAW conversion settings: the record to and from the camera's block, the exposure and string conversions,
// and the image-processor codes, on a simulated camera over each link.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OpenCameraFixture.h"
#include "camera/Common/CCameraGetErrorNumber.h"
#include "camera/Common/Command/CCameraCommandCameraPropList.h"
#include "camera/Common/Command/CCameraCommandRAWSettings.h"
#include "camsim/VendorCodes.h"
#include "sdk/RSDKSettingsAPI.h"

namespace {

using Command = CCameraCommandRAWSettings;

// Expected error numbers go through the SDK's own mapping, so the tests name an SDKErr and compare
// its number with the second half of LastError().
long NumberOf(NsSDK::SDKErr e) { return CCameraGetErrorNumber(0, nullptr).SDKErrToCameraErr(e); }

// Zeroing the record first matters: the bytes behind the short code stay 0, which the whole-record
// memcmp after a round trip relies on.
RSDK_RAWSettings Record()
{
    RSDK_RAWSettings r{};
    r.lStructVer = RSDK_RAWSETTINGS_VERSION;
    std::strcpy(r.IOPCode, "ABC");
    // Walks the members from ShootCond on as one array, so the record must keep 28 consecutive
    // 64-bit fields there. They get 10 to 37 before four of them are overwritten below.
    std::int64_t* fields = &r.ShootCond;
    for (int i = 0; i < 28; ++i)
        fields[i] = 10 + i;  // each field its own value, so that a swapped pair shows
    r.Exposure = 1;
    r.WBShift_R = -2;
    r.WBColorTemp = 0xFFFFFFFEll;  // unsigned: reads back zero-extended
    r.Clarity = -5;
    return r;
}

using RAWSettingsTest = OpenCameraFixture;

// The block as the camera holds it, read back through the camera's property list.
std::vector<unsigned char> CameraBlock(RSDK_HANDLE h)
{
    // The property list is selected first and read second. A failure of either call, or a list
    // without a bracket, gives an empty block, so callers check the size before indexing.
    char selection[] = "0xD185";
    if (RSDK_SetPropertyValue(h, CCameraCommandCameraPropList::PROP_CAMERA_PROP_LIST, 0, selection) != 0)
        return {};
    std::vector<char> text(CCameraCommandCameraPropList::LIST_BUFFER_SIZE);
    if (RSDK_GetPropertyValue(h, CCameraCommandCameraPropList::PROP_CAMERA_PROP_LIST, 0, text.data()) != 0)
        return {};
    std::vector<unsigned char> block;
    const char* at = std::strchr(text.data(), '[');
    // Each step covers two hex digits and one separator: from the bracket, at + 1 is the first
    // byte and at + 3 the character before the next. The loop ends where no hex number follows.
    for (unsigned int byte = 0; at != nullptr && std::sscanf(at + 1, "%2x", &byte) == 1; at += 3)
        block.push_back(static_cast<unsigned char>(byte));
    return block;
}

// Reads a little-endian word; the caller guarantees four bytes from that offset.
std::uint32_t WordAt(const std::vector<unsigned char>& b, std::size_t at)
{
    // The top byte is widened before the shift, because a value of 0x80 or more shifted by 24
    // would not fit an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

}  // namespace

TEST(RAWSettingsConversion, ExposureTravelsInHundredthsOfAStop)
{
    struct Case {
        int thirds, hundredths;
    };
    // Thirds become hundredths rounded to the nearest: -2 thirds is -66.67, hence -67. The limit
    // of 150 thirds is 50 stops, or 5000.
    for (const Case& c :
         {Case{1, 33}, Case{3, 100}, Case{-2, -67}, Case{-4, -133}, Case{150, 5000}, Case{-150, -5000}, Case{0, 0}}) {
        int v = c.thirds;
        ASSERT_EQ(Command::ConvExposureBiasParamForSet(&v), NsSDK::SDKErr_OK) << c.thirds;
        EXPECT_EQ(v, c.hundredths) << c.thirds;
        v = c.hundredths;
        ASSERT_EQ(Command::ConvExposureBiasParamForGet(&v), NsSDK::SDKErr_OK) << c.hundredths;
        EXPECT_EQ(v, c.thirds) << c.hundredths;
    }
    for (int bad : {151, -151}) {
        int v = bad;
        EXPECT_EQ(Command::ConvExposureBiasParamForSet(&v), NsSDK::SDKErr_OUTOFRANGE) << bad;
    }
    // 34 and -50 match no rounded third. 5033 does, but stands for 151 thirds, one past the limit;
    // both kinds give the same error here, unlike the other direction.
    for (int bad : {34, -50, 5033, 5100, -5167, 99999}) {
        int v = bad;
        EXPECT_EQ(Command::ConvExposureBiasParamForGet(&v), NsSDK::SDKErr_DATATYPE) << bad;
    }
}

TEST(RAWSettingsConversion, StringsAreCountedSixteenBitUnits)
{
    unsigned char out[16];
    std::memset(out, 0xEE, sizeof out);
    // Three letters and the terminator make 4 units, so the length is 1 + 4 * 2 = 9 bytes. The
    // tenth byte must keep its 0xEE fill, which shows that nothing is written past the end.
    ASSERT_EQ(Command::StringToPtpBytes("ABC", out), 9);
    const unsigned char expected[] = {4, 'A', 0, 'B', 0, 'C', 0, 0, 0, 0xEE};
    EXPECT_EQ(std::memcmp(out, expected, sizeof expected), 0);
    // An empty string is the count byte 0 alone, without a terminator unit.
    EXPECT_EQ(Command::StringToPtpBytes("", out), 1);
    EXPECT_EQ(out[0], 0);

    char text[8];
    std::memset(text, 'x', sizeof text);
    // The returned pointer stands just behind the string read, where a following field would
    // begin.
    EXPECT_EQ(Command::ptpBytesToString(text, expected), expected + 9);
    EXPECT_STREQ(text, "ABC");
}

TEST_P(RAWSettingsTest, SettingsRoundTripThroughTheCameraBlock)
{
    RSDK_RAWSettings written = Record();
    ASSERT_EQ(RSDK_SetRAWSettings(m_h, &written), 0);

    const std::vector<unsigned char> block = CameraBlock(m_h);
    ASSERT_EQ(block.size(), Command::DATA_SIZE);
    // The block opens with a 16-bit count of the numeric fields, low byte first.
    EXPECT_EQ(block[0] | (block[1] << 8), 28);
    const unsigned char code[] = {4, 'A', 0, 'B', 0, 'C', 0, 0, 0};
    EXPECT_EQ(std::memcmp(block.data() + 2, code, sizeof code), 0);
    // The string field spans 511 bytes, from 2 to 512, and the 502 behind the code must be zero.
    EXPECT_EQ(std::count(block.begin() + 2 + sizeof code, block.begin() + 513, 0),
              511 - static_cast<long>(sizeof code));
    EXPECT_EQ(WordAt(block, 513), 10u);            // ShootCond
    // Words start at 513, four bytes each, so this is index (529 - 513) / 4 = 4. The record's 1
    // third travels as 33.
    EXPECT_EQ(WordAt(block, 529), 33u);            // Exposure, in hundredths
    EXPECT_EQ(WordAt(block, 545), written.Grain);  // the block's own order: Grain after LookMode
    EXPECT_EQ(WordAt(block, 561), 0xFFFFFFFEu);    // WBShift_R
    EXPECT_EQ(WordAt(block, 601), written.BlackImageTone);
    // Index 27, the last of the 28 words.
    EXPECT_EQ(WordAt(block, 621), written.DigitalTeleConv);

    RSDK_RAWSettings read;
    // The fill exposes every byte the read leaves unwritten, since the whole record is compared
    // below.
    std::memset(&read, 0x55, sizeof read);
    read.lStructVer = 7;  // a read takes any version and sets its own
    ASSERT_EQ(RSDK_GetRAWSettings(m_h, &read), 0);
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
    EXPECT_EQ(read.WBShift_R, -2);
    // Both fields travel as 0xFFFFFFFE; only the field's signedness decides between -2 and
    // 4294967294.
    EXPECT_EQ(read.WBColorTemp, 4294967294ll);
}

TEST_P(RAWSettingsTest, RefusedRecordsReachNothing)
{
    const std::vector<unsigned char> before = CameraBlock(m_h);
    ASSERT_EQ(before.size(), Command::DATA_SIZE);
    struct Case {
        const char* what;
        void (*spoil)(RSDK_RAWSettings&);
        NsSDK::SDKErr error;
    };
    const Case cases[] = {
        {"version", [](RSDK_RAWSettings& r) { r.lStructVer = 0x10001; }, NsSDK::SDKErr_OUTOFRANGE},
        {"exposure", [](RSDK_RAWSettings& r) { r.Exposure = 151; }, NsSDK::SDKErr_OUTOFRANGE},
        // A code whose string does not fit the block, and one that fills its field without a terminator.
        {"long code",
         [](RSDK_RAWSettings& r) {
             // 255 letters and a terminator need 1 + 256 * 2 = 513 bytes, two more than the string
             // field has.
             std::memset(r.IOPCode, 'A', 255);
             r.IOPCode[255] = 0;
         },
         NsSDK::SDKErr_OUTOFRANGE},
        {"unterminated code", [](RSDK_RAWSettings& r) { std::memset(r.IOPCode, 'A', sizeof r.IOPCode); },
         NsSDK::SDKErr_OUTOFRANGE},
    };
    for (const Case& c : cases) {
        // A fresh record for each case leaves the spoiled field as the only reason for refusal.
        RSDK_RAWSettings r = Record();
        c.spoil(r);
        EXPECT_EQ(RSDK_SetRAWSettings(m_h, &r), -1) << c.what;
        EXPECT_EQ(LastError(), std::make_pair(0x1382L, NumberOf(c.error))) << c.what;
    }
    // Comparing the whole block shows that no refused record was written even in part.
    EXPECT_EQ(CameraBlock(m_h), before);
    EXPECT_EQ(RSDK_SetRAWSettings(m_h, nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1382L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
    EXPECT_EQ(RSDK_GetRAWSettings(m_h, nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1383L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));

    // The longest code that fits goes through whole.
    RSDK_RAWSettings longest = Record();
    // The zeroed rest of the field still terminates the code after the letters are overwritten.
    std::memset(longest.IOPCode, 'Z', Command::IOPCODE_MAX_LENGTH);
    ASSERT_EQ(RSDK_SetRAWSettings(m_h, &longest), 0);
    RSDK_RAWSettings read{};
    ASSERT_EQ(RSDK_GetRAWSettings(m_h, &read), 0);
    EXPECT_EQ(std::string(read.IOPCode), std::string(Command::IOPCODE_MAX_LENGTH, 'Z'));
}

TEST_P(RAWSettingsTest, ProcessorCodesAreRead)
{
    struct Case {
        long (*get)(RSDK_HANDLE, char*);
        const char* expected;
    };
    for (const Case& c : {Case{RSDK_GetIOPCode, "IOP0001"}, Case{RSDK_GetTetherRAWConditionCode, "TRC0100"},
                          Case{RSDK_GetTetherRawCompatibilityCode, "TRX0100"}}) {
        char code[256];
        // The fill makes the string comparison fail unless the call writes the terminator itself.
        std::memset(code, 'x', sizeof code);
        ASSERT_EQ(c.get(m_h, code), 0);
        EXPECT_STREQ(code, c.expected);
    }
    EXPECT_EQ(RSDK_GetIOPCode(m_h, nullptr), -1);
    EXPECT_EQ(LastError().first, 0x1385L);
}

// The camera tests run once per link; the two conversion tests need no camera and run once.
INSTANTIATE_TEST_SUITE_P(Links, RAWSettingsTest, ::testing::Values(Link::Usb, Link::Network), LinkName);
