// The connection rules of the session against a scripted SDK module: which SDK errors mean that the camera is
// lost, and how the camera's media-record setting is brought in line with the card flags.
#include <cstring>

#include "ScriptedSdkFixture.h"
#include "session/SessionThread.h"

using ConnectionRulesTest = ScriptedSdkFixture;

TEST_F(ConnectionRulesTest, LostCameraRule)
{
    struct Case {
        bool extended;
        long error;
        bool retried;
        bool lost;
    };
    const Case cases[] = {
        {false, 0x1006, false, false}, {false, 0x1005, true, false}, {false, 0x1005, false, true},
        {false, 0x2002, false, true},  {false, 0x0004, false, true}, {true, 0x2001, false, true},
        {true, 0x2002, false, true},   {true, 0x1006, false, false}, {true, 0x0004, false, false},
    };
    for (const Case& c : cases) {
        m_info->boErrorAnalyseAddictionSupport = c.extended;
        EXPECT_EQ(IsDisconnectWithErrorCode(m_info.get(), c.error, c.retried), c.lost)
            << std::hex << c.error << " extended " << c.extended;
    }
}

TEST_F(ConnectionRulesTest, MediaRecordCodesFromTheCardFlags)
{
    struct Case {
        bool cardJPEG, cardRAW;
        long code;
    };
    for (const Case& c : {Case{true, true, 1}, Case{false, true, 2}, Case{true, false, 3}, Case{false, false, 4}}) {
        m_state->mediaRecord = 0;
        EXPECT_TRUE(SetMediaRecord(m_info.get(), c.cardJPEG, c.cardRAW));
        EXPECT_EQ(m_state->mediaRecord, c.code);
    }
    // Already so: nothing is set.
    m_state->mediaRecordsSet.clear();
    EXPECT_TRUE(SetMediaRecord(m_info.get(), false, false));
    EXPECT_TRUE(m_state->mediaRecordsSet.empty());
    // No camera open, or a camera mode without tethering: true without asking the camera.
    m_info->lOpenExCameraMode = 0x4;
    EXPECT_TRUE(SetMediaRecord(m_info.get(), true, true));
    m_info->lOpenExCameraMode = 0x5;
    m_info->boOpen = false;
    EXPECT_TRUE(SetMediaRecord(m_info.get(), true, true));
    EXPECT_TRUE(m_state->mediaRecordsSet.empty());
    EXPECT_FALSE(SetMediaRecord(nullptr, true, true));
}

TEST_F(ConnectionRulesTest, MediaRecordFailuresCloseOnlyALostCamera)
{
    struct Case {
        bool extended;
        long error;
        bool keep;
    };
    const Case cases[] = {
        {false, 0x1006, true}, {false, 0x1005, true}, {false, 0x2002, false}, {false, 0x0004, false},
        {true, 0x2001, false}, {true, 0x2002, false}, {true, 0x0004, true},
    };
    for (const Case& c : cases) {
        m_info->boErrorAnalyseAddictionSupport = c.extended;
        m_state->mediaAnswer = {-1, c.error};
        EXPECT_EQ(SetMediaRecord(m_info.get(), true, false), c.keep) << std::hex << c.error;
    }
}

TEST_F(ConnectionRulesTest, MediaRecordChangeAroundLiveViewAndZoom)
{
    // Live view without seamless support is stopped and started again; a zoom other than 1 is set to 1 and back.
    m_info->boLiveView = true;
    m_info->boRestartLiveView = true;
    m_state->throughImageZoom = 4;
    m_state->mediaRecord = 1;
    EXPECT_TRUE(SetMediaRecord(m_info.get(), true, false));
    EXPECT_EQ(m_state->propCodes, (std::vector<long>{0x3302, 0x3328, 0x3327, 0x3327, 0x3301}));
    EXPECT_FALSE(m_info->boRestartLiveView);

    // Seamless live view keeps running; the local variant starts with its own code; "Q-M1" keeps its zoom.
    m_state->propCodes.clear();
    m_info->boLiveviewSeamlessSupport = true;
    m_info->boRestartLiveView = true;
    std::strcpy(m_info->sDeviceInfo.strModelName, "Q-M1");
    EXPECT_TRUE(SetMediaRecord(m_info.get(), true, true));
    EXPECT_TRUE(m_state->propCodes.empty());
    EXPECT_FALSE(m_info->boRestartLiveView);
    m_info->boLiveviewSeamlessSupport = false;
    m_info->boLiveviewLocalSupport = true;
    EXPECT_TRUE(SetMediaRecord(m_info.get(), false, true));
    EXPECT_EQ(m_state->propCodes, (std::vector<long>{0x3302, 0x3334}));
}

TEST_F(ConnectionRulesTest, CloseClearsTheConnectionsOptionsAndTheCameraName)
{
    m_info->boSettingDisconnect = true;
    m_info->boCommonModel = true;
    m_info->lMFAssistMode = 3;
    m_info->boLiveviewLocalSupport = true;
    m_info->boGetLiveviewDataSupport = true;
    m_info->boTransferHEIFSupport = false;
    m_info->boAbortReadImage = true;
    m_info->pKorvSDK->boForceModeRetry = true;
    m_info->pKorvSDK->boNetworkConnected = true;
    m_info->nConnectStatus = RAVEL_CONNECTED_NETWORK;
    std::strcpy(m_info->sCameraCondition.ptchCameraName, "KORVALUX Q-M3");
    m_info->sCameraCondition.lAperture = 280;
    cameraClose(m_info.get());
    EXPECT_FALSE(m_info->boOpen);
    EXPECT_EQ(m_info->lOpenExCameraMode, 0);
    EXPECT_EQ(m_info->nConnectStatus, RAVEL_NOT_CONNECTED);
    EXPECT_EQ(m_info->hCamera, nullptr);
    EXPECT_FALSE(m_info->boSettingDisconnect || m_info->boCommonModel || m_info->boLiveviewLocalSupport ||
                 m_info->boGetLiveviewDataSupport);
    EXPECT_EQ(m_info->lMFAssistMode, 0);
    EXPECT_FALSE(m_info->pKorvSDK->boForceModeRetry || m_info->pKorvSDK->boNetworkConnected);
    // HEIF support and the abort flags survive a close; the name's first byte goes, the rest of the block stays.
    EXPECT_FALSE(m_info->boTransferHEIFSupport);
    EXPECT_TRUE(m_info->boAbortReadImage);
    EXPECT_EQ(m_info->sCameraCondition.ptchCameraName[0], '\0');
    EXPECT_EQ(m_info->sCameraCondition.ptchCameraName[1], 'O');
    EXPECT_EQ(+m_info->sCameraCondition.lAperture, 280);
}
