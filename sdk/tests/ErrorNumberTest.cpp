// The error tables and the recorded pairs.
#include <gtest/gtest.h>

#include "Framework/CSDKAPI.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/Tool/Mac/CPlatformDependentForMac.h"
#include "camera/Common/CCameraGetErrorNumber.h"
#include "sdk/RSDKAPI.h"

namespace {

class TestHandle : public CHandleData {
public:
    void ReceivePTPEvent(unsigned short, unsigned int*, unsigned int) override {}
};

}  // namespace

TEST(ErrorNumber, TransportErrorsConvertByTheTable)
{
    // Transport code 0 is success here, so 0x2001 counts as unlisted. Unlisted codes fall to 25,
    // which code 3 also gets by its own row: 8 gives 30, but 9 gives 25.
    struct Case {
        int ktl;
        int sdk;
    } cases[] = {
        {-2, 15},
        {-1, 19},
        {0, 0},
        {1, 23},
        {2, 24},
        {3, 25},
        {4, 26},
        {8, 30},
        {0x12, 31},
        {0xFF, 32},
        {0x2000, 35},
        {0x2002, 36},
        {0x2005, 39},
        {0x2009, 43},
        {0x200C, 46},
        {0x200F, 49},
        {0x2019, 59},
        {0x201C, 62},
        {0x2020, 66},
        {0xA001, 67},
        {0xA002, 68},
        {0xA00A, 69},
        // Not listed: the PTP OK code, an unknown number, a vendor code without a row.
        {0x2001, 25},
        {0x55, 25},
        {0xA003, 25},
        {9, 25},
    };
    CCameraGetErrorNumber table(0x1031, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(table.KTLPTPErrToSDKErr(static_cast<NsKTLPTPLib::KTLPTPErr>(c.ktl)), c.sdk) << std::hex << c.ktl;
}

TEST(ErrorNumber, SdkErrorsNumberByTheTable)
{
    // Several SDK errors share a number, such as 1, 2, 9 and 29 for 0x1001, so the conversion
    // cannot be undone. The number 0 is not proof of success either: 17, 76 and 0x9002 give it as
    // well as 0.
    struct Case {
        int sdk;
        int number;
    } cases[] = {
        {0, 0},       {17, 0},      {1, 0x1001},  {2, 0x1001},  {9, 0x1001},  {29, 0x1001}, {3, 0x1002},
        {8, 0x1002},  {6, 0x1003},  {15, 0x1004}, {18, 0x1005}, {19, 0x1005}, {39, 0x1005}, {20, 0x1006},
        {59, 0x1006}, {11, 0x1007}, {10, 0x1008}, {46, 0x1009}, {70, 0x1010}, {30, 0x1011}, {72, 0x1012},
        {75, 0x1015}, {67, 0x1016}, {68, 0x1017}, {25, 0x2001}, {26, 0x2002}, {14, 0x2003}, {62, 0x2003},
        {12, 0x2004}, {13, 0x2005}, {71, 0x3001}, {7, 0x9001},  {22, 0x9001}, {31, 0x9001}, {36, 0x9001},
        {69, 0x9001}, {16, 0x9002}, {23, 0x9002}, {21, 0x9100}, {34, 0x9100}, {76, 0},      {0x9002, 0},
    };
    CCameraGetErrorNumber table(0x1031, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(table.SDKErrToCameraErr(static_cast<NsSDK::SDKErr>(c.sdk)), c.number) << c.sdk;

    // Every table row whose number is not 0x9001 is converted by the table; the rest ask the camera.
    for (const auto& row : CCameraGetErrorNumber::SDKErrAndCameraErrTbl) {
        auto e = static_cast<NsSDK::SDKErr>(row.sdkErr);
        if (row.sdkErr == 0)
            continue;
        // The number 0x9001 alone is not enough, the SDK error must also be 35 or higher: 36 gives
        // 0x9001 and is left to the camera's status, 31 gives 0x9001 but stays with the table, and
        // 59 stays because its number is 0x1006.
        bool cameraReported = row.sdkErr >= 35 && row.number == 0x9001;
        EXPECT_EQ(CCameraGetErrorNumber::IsTableConverted(e), !cameraReported) << row.sdkErr;
    }
}

TEST(ErrorNumber, CameraStatusGivesTheNumber)
{
    // Statuses outside the numbered ones give 0x9100, and so does 0, the value the camera's status
    // is reset to after a failure on a handle.
    const struct {
        long status;
        int number;
    } cases[] = {{1, 0x1002}, {2, 0x2003},  {3, 0x1005}, {4, 0x1006},  {5, 0x1010}, {6, 0x1009},
                 {7, 0x3001}, {10, 0x3001}, {0, 0x9100}, {11, 0x9100}, {-1, 0x9100}};
    for (const auto& c : cases)
        EXPECT_EQ(CCameraGetErrorNumber::ErrorStatusToNumber(c.status), c.number) << c.status;
}

TEST(ErrorNumber, PairsAreKeptPerHandleWithTheProcessPairAsFallback)
{
    long api = -5, number = -5;
    EXPECT_EQ(RSDK_GetErrorNumber(nullptr, nullptr, nullptr), -1);

    // The process-wide pair outlives a single test, so it is set here rather than assumed.
    CGetErrorNumber::SetErrorNumber(nullptr, 0x1011, 0x1002);
    TestHandle handle;
    RSDK_HANDLE h = handle.AsHandle();
    // A handle whose calls all succeeded reports the process-wide pair.
    EXPECT_EQ(RSDK_GetErrorNumber(h, &api, &number), 0);
    EXPECT_EQ(api, 0x1011);
    EXPECT_EQ(number, 0x1002);

    // The code recorded is the one passed to SetErrorCode, 0x1303, not the 0x1031 the recorder was
    // built with.
    CCameraGetErrorNumber recorder(0x1031, nullptr);
    recorder.SetErrorCode(h, 0x1303, NsSDK::SDKErr_PTP_BUSY);
    EXPECT_EQ(RSDK_GetErrorNumber(h, &api, &number), 0);
    EXPECT_EQ(api, 0x1303);
    EXPECT_EQ(number, 0x1006);
    // Only one half asked for.
    api = 0;
    // The handle's failure has left the process-wide pair alone, so api returns to 0x1011.
    EXPECT_EQ(RSDK_GetErrorNumber(nullptr, &api, nullptr), 0);
    EXPECT_EQ(api, 0x1011);

    // A camera-reported error of a call without a handle cannot read the status: the read's own failure (no
    // handle) numbers it.
    CSDKAPI* first = CSDKAPI::InitInstance();
    first->SetPlatformDependentPointer(new CPlatformDependentForMac);
    first->SetErrorNumberObj(new CCameraGetErrorNumber(0x1031, nullptr));
    recorder.SetErrorCode(nullptr, 0x1041, NsSDK::SDKErr_PTP_GENERAL);
    EXPECT_EQ(RSDK_GetErrorNumber(nullptr, &api, &number), 0);
    EXPECT_EQ(api, 0x1041);
    EXPECT_EQ(number, 0x1003);
    // SDK error 17 is the number 0.
    recorder.SetErrorCode(nullptr, 0x1010, NsSDK::SDKErr_NODEVICE);
    RSDK_GetErrorNumber(nullptr, &api, &number);
    EXPECT_EQ(number, 0);
    CSDKAPI::ExitInstance();
}
