// Properties by their code through the generic calls, and the camera's property list 0xD235 as text both ways,
// on a simulated camera over each link.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "OpenCameraFixture.h"
#include "camera/Common/CCameraGetErrorNumber.h"
#include "camera/Common/Command/CCameraCommandCameraPropList.h"
#include "camsim/VendorCodes.h"

namespace {

constexpr long kUInt16 = 4;
constexpr long kString = 0xFFFF;
constexpr long kPropList = CCameraCommandCameraPropList::PROP_CAMERA_PROP_LIST;
constexpr std::size_t kListSize = CCameraCommandCameraPropList::LIST_BUFFER_SIZE;

long NumberOf(NsSDK::SDKErr e) { return CCameraGetErrorNumber(0, nullptr).SDKErrToCameraErr(e); }

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

using PropertyListTest = OpenCameraFixture;

}  // namespace

TEST(PropertyListText, WrittenTextBecomesCountAndSixteenBitValues)
{
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"1,0x10,,7", Bytes({4, 0, 1, 0, 0x10, 0, 0, 0, 7, 0})},
        {"5,", Bytes({1, 0, 5, 0})},                                                // a trailing comma adds no field
        {"", Bytes({1, 0, 0, 0})},                                                  // the whole text is one field
        {"010,-1,0x1D235,abc", Bytes({4, 0, 8, 0, 0xFF, 0xFF, 0x35, 0xD2, 0, 0})},  // octal, sign, low 16 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCameraCommandCameraPropList::EncodeList(c.text), c.bytes) << c.text;
}

TEST(PropertyListText, ReadWalkStopsAtTheBytesReceived)
{
    // Two entries; the second claims more value bytes than were sent and is left out.
    const unsigned char answer[] = {2, 0, 2, 0, 0, 0, 0x05, 0x50, 0x02, 0x00, 9, 0, 0, 0, 0x01, 0xD0, 0x01};
    EXPECT_EQ(CCameraCommandCameraPropList::DescribeList(answer, sizeof answer), "PropCode:0x5005 [02 00]");
    // An entry with no value bytes, and a count that promises more entries than follow.
    const unsigned char empty[] = {3, 0, 0, 0, 0, 0, 0x35, 0xD2};
    EXPECT_EQ(CCameraCommandCameraPropList::DescribeList(empty, sizeof empty), "PropCode:0xD235 []");
    EXPECT_EQ(CCameraCommandCameraPropList::DescribeList(answer, 1), "");
}

TEST_P(PropertyListTest, PropertyIsReadWrittenAndDescribedByItsCode)
{
    long temperature = 6500;
    ASSERT_EQ(RSDK_SetPropertyValue(m_h, 0xD017, kUInt16, &temperature), 0);
    EXPECT_EQ(Sim().property(0xD017), 6500);
    long read = 0;
    ASSERT_EQ(RSDK_GetPropertyValue(m_h, 0xD017, kUInt16, &read), 0);
    EXPECT_EQ(read, 6500);
    // The code is taken from the low 16 bits.
    read = 0;
    ASSERT_EQ(RSDK_GetPropertyValue(m_h, 0x7FFF0000L | 0xD017, kUInt16, &read), 0);
    EXPECT_EQ(read, 6500);

    // A range (2500 to 10000 in steps of 10) into a list of two: minimum, maximum, and the step as the count.
    long type = kUInt16, form = -1, count = 2;
    std::vector<long> values(3, -1);
    ASSERT_EQ(RSDK_GetPropertyCaps(m_h, 0xD017, &type, &form, &count, values.data()), 0);
    EXPECT_EQ(type, kUInt16);
    EXPECT_EQ(form, 1);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(values, (std::vector<long>{2500, 10000, -1}));

    // An enumeration, counted only; the type asked as 0 comes back as the camera's.
    type = 0;
    count = -1;
    ASSERT_EQ(RSDK_GetPropertyCaps(m_h, camsim::prop::WhiteBalance, &type, &form, &count, nullptr), 0);
    EXPECT_EQ(type, kUInt16);
    EXPECT_EQ(form, 2);
    EXPECT_EQ(count, 11);

    // A string range: minimum and maximum, counted as two; and a string enumeration into 256-byte texts.
    char first[256] = {}, second[256] = {}, third[256] = {};
    char* texts[] = {first, second, third};
    type = kString;
    count = 3;
    ASSERT_EQ(RSDK_GetPropertyCaps(m_h, camsim::prop::TestStringRange, &type, &form, &count, texts), 0);
    EXPECT_EQ(form, 1);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(first, "A");
    EXPECT_STREQ(second, "Z");
    count = 3;
    ASSERT_EQ(RSDK_GetPropertyCaps(m_h, camsim::prop::MovieShutter, &type, &form, &count, texts), 0);
    EXPECT_EQ(form, 2);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(third, "0.25,90");

    char name[256];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(RSDK_GetPropertyValue(m_h, camsim::prop::IopCode, kString, name), 0);
    EXPECT_STREQ(name, "IOP0001");
}

TEST_P(PropertyListTest, RefusalsAreRecordedWithTheCallsCode)
{
    // A string property asked for as an integer: refused, with the camera's type reported.
    long type = kUInt16, form = -1, count = 0;
    EXPECT_EQ(RSDK_GetPropertyCaps(m_h, camsim::prop::DeviceName, &type, &form, &count, nullptr), -1);
    EXPECT_EQ(type, kString);
    EXPECT_EQ(form, -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1511L, NumberOf(NsSDK::SDKErr_TRANSPORT_2)));

    EXPECT_EQ(RSDK_GetPropertyCaps(m_h, 0xD017, &type, nullptr, &count, nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1511L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
    EXPECT_EQ(RSDK_SetPropertyValue(m_h, kPropList, kUInt16, nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1512L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
    EXPECT_EQ(RSDK_GetPropertyValue(m_h, kPropList, kUInt16, nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1513L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
}

TEST_P(PropertyListTest, ListIsWrittenAndReadAsText)
{
    char selection[] = "0x5005,0xD017,0x500E";
    ASSERT_EQ(RSDK_SetPropertyValue(m_h, kPropList, 0, selection), 0);
    ASSERT_TRUE(Sim().setProperty(camsim::prop::WhiteBalance, 4));
    ASSERT_TRUE(Sim().setProperty(0xD017, 0x157C));
    ASSERT_TRUE(Sim().setProperty(camsim::prop::ExposureProgram, 3));

    std::vector<char> buffer(kListSize, 'x');
    ASSERT_EQ(RSDK_GetPropertyValue(m_h, kPropList, 0, buffer.data()), 0);
    const std::string expected = "PropCode:0x5005 [04 00],PropCode:0xD017 [7C 15],PropCode:0x500E [03 00]";
    EXPECT_EQ(std::string(buffer.data()), expected);
    // The rest of the buffer is zeros up to its end.
    EXPECT_EQ(std::count(buffer.begin() + static_cast<long>(expected.size()), buffer.end(), '\0'),
              static_cast<long>(kListSize - expected.size()));
}

TEST_P(PropertyListTest, EmptyListLeavesTheBufferAsItWas)
{
    char nothing[] = "";  // one code, 0, that the camera does not have: it answers with no entries
    ASSERT_EQ(RSDK_SetPropertyValue(m_h, kPropList, 0, nothing), 0);
    std::vector<char> buffer(kListSize, 'x');
    ASSERT_EQ(RSDK_GetPropertyValue(m_h, kPropList, 0, buffer.data()), 0);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 'x'), static_cast<long>(kListSize));
}

INSTANTIATE_TEST_SUITE_P(Links, PropertyListTest, ::testing::Values(Link::Usb, Link::Network), LinkName);
