// The focus-setting panel on the real session connected to camsim: its families, the focus-size candidates and
// their stepping, the face and eye composition and the AF mode shown under a camera-side zoom.
#include "PanelFixture.h"
#include "camsim/VendorCodes.h"
#include "panels/focus/KVTCtrlFocusSetting.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "ptp/Codes.h"

using namespace panelstest;

namespace {

class FocusSetting : public PanelFixture {
protected:
    void Connect(const std::string& model)
    {
        m_camera = &Connected(model);
        m_hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
        m_panel = RefHolder<KVTCtrlFocusSetting>::Adopt(new KVTCtrlFocusSetting());
        m_panel->SetShowCtrl(true);
        Refresh();
    }
    void Refresh() { SessionRound({m_hub.get(), m_panel.get()}, {m_panel.get()}); }
    void TearDown() override
    {
        m_panel.reset();
        m_hub.reset();
        PanelFixture::TearDown();
    }
    camsim::Simulator* m_camera = nullptr;
    RefHolder<KVTCtrlLiveview> m_hub;
    RefHolder<KVTCtrlFocusSetting> m_panel;
};

// The AF mode in use and in the slot this model reads.
void SetAFMode(camsim::Simulator& camera, long mode)
{
    ASSERT_TRUE(camera.setPropertyText(camsim::prop::AFMode, std::to_string(mode), 0));
    ASSERT_TRUE(camera.setPropertyText(camsim::prop::AFMode, std::to_string(mode), 1));
}

constexpr long kManual = 1, kAFS = 0x8001, kSinglePoint = 0x8001, kZone = 0x8002, kWide = 0x8003;

}  // namespace

TEST_F(FocusSetting, FamiliesFollowTheCameraAndTheAFModeShownUnderACameraSideZoom)
{
    Connect("Q-M2");
    EXPECT_EQ(m_panel->GetFocusModeValues(), (std::vector<long>{kAFS, kManual}));
    EXPECT_EQ(m_panel->GetAFModeNames(), (std::vector<std::string>{"KVCamera_AFMode_SINGLE", "KVCamera_AFMode_ZONE",
                                                                   "KVCamera_AFMode_WIDETRACKING"}));
    SetAFMode(*m_camera, kZone);
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::FocusMode, kManual));
    Refresh();
    EXPECT_EQ(m_panel->GetFocusMode(), kManual);
    EXPECT_EQ(m_panel->GetFocusModeName(), "KVCamera_FocusMode_MANUAL");
    EXPECT_EQ(m_panel->GetAFMode(), kZone) << "not zoomed: the camera's";
    EXPECT_EQ(m_panel->GetAFModeName(), "KVCamera_AFMode_ZONE");
    EXPECT_EQ(m_panel->GetNumberFocusPoint(), Session().GetNumberFocusPointSmall()) << "zone AF: the small grid";

    ASSERT_EQ(m_hub->StartLiveView(0), 0);
    m_hub->SetZoom(200, false, false, true, 0);
    ASSERT_EQ(m_hub->GetZoom(), 200);
    struct Case {
        long focusMode, sessionAFMode, shown;
    };
    // Zoomed camera-side on a model without seamless live view the camera reports single point: manual focus
    // shows single point, another focus mode the AF mode the session kept from before the zoom.
    const Case cases[] = {{kManual, kZone, kSinglePoint}, {kAFS, kZone, kZone}, {kAFS, kWide, kWide}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m_camera->setProperty(camsim::prop::FocusMode, c.focusMode));
        Refresh();
        Session().m_afMode = c.sessionAFMode;
        EXPECT_EQ(m_panel->GetAFMode(), c.shown) << c.focusMode << "/" << c.sessionAFMode;
        EXPECT_EQ(m_hub->GetAFMode(), c.shown) << "the hub is told";
    }
    m_hub->StopLiveView(false, 0, true, 0, 0);
}

TEST_F(FocusSetting, FocusSizesStepWithinTheCandidatesOfTheAFMode)
{
    Connect("Q-V2");
    const long count = m_panel->GetFocusSizeCount(kSinglePoint);
    ASSERT_GE(count, 3);
    std::vector<long> sizes;
    for (long n = 1; n <= count; ++n)
        sizes.push_back(m_panel->GetFocusSizeValue(kSinglePoint, n));
    EXPECT_EQ(m_panel->GetSmallestFocusSize(), sizes.front());
    EXPECT_EQ(m_panel->GetLargestFocusSize(), sizes.back());
    struct Case {
        long current;
        bool larger;
        long result, next;
    };
    const long untouched = -77;
    const Case cases[] = {
        {sizes[1], true, 0, sizes[2]}, {sizes[2], false, 0, sizes[1]}, {sizes[0], true, 0, sizes[1]},
        {sizes.back(), true, -1, -1},  {sizes[0], false, -1, -1},      {9999, true, -1, untouched},
    };
    for (const Case& c : cases) {
        long next = untouched;
        EXPECT_EQ(m_panel->StepFocusSize(kSinglePoint, c.current, c.larger, &next), c.result) << c.current;
        EXPECT_EQ(next, c.next) << c.current << (c.larger ? " larger" : " smaller");
    }
    // Outside the list a lookup fails instead of throwing; AF modes without candidates have size 1.
    EXPECT_EQ(m_panel->GetFocusSizeValue(kSinglePoint, 0), -1);
    EXPECT_EQ(m_panel->GetFocusSizeValue(kSinglePoint, count + 1), -1);
    EXPECT_EQ(m_panel->GetFocusSizeCount(kWide), 0);
    EXPECT_EQ(m_panel->GetFocusSizeValue(kWide, 5), 1);
    EXPECT_EQ(m_panel->GetFocusSizeIndex(kSinglePoint, sizes[2]), 3);
    EXPECT_EQ(m_panel->GetFocusSizeIndex(kSinglePoint, 9999), 1);
}

TEST_F(FocusSetting, FaceAndEyeChoicesAreComposedFromBothSettings)
{
    Connect("Q-V2");
    // The camera's face detection is off: only the choices with eye detection off are offered.
    EXPECT_EQ(m_panel->GetFaceEyeDetectionSettingValues(), (std::vector<long>{17, 33}));
    EXPECT_EQ(m_panel->GetFaceEyeDetectionSettingNames(),
              (std::vector<std::string>{"KVCamera_FaceEyeDetection_OFF", "KVCamera_FaceEyeDetection_OFFOFF"}));
    EXPECT_EQ(m_panel->GetFaceDetectionSettingValues(), (std::vector<long>{2}));
    EXPECT_EQ(m_panel->GetFaceDetectionSettingNames(), (std::vector<std::string>{"KVCamera_FaceDetection_OFF"}));

    m_panel->RebuildDetectionDescs(1);
    EXPECT_EQ(m_panel->GetFaceEyeDetectionSettingValues(), (std::vector<long>{18, 19, 20, 17, 33}));
    EXPECT_EQ(m_panel->GetFaceDetectionSettingNames(), (std::vector<std::string>{"KVCamera_FaceDetection_ON"}));

    // Composed from the camera's own two lists: face off only with eye detection off.
    ASSERT_EQ(m_panel->RebuildFaceEyeDetectionDesc(), 0);
    for (long code : m_panel->GetFaceEyeDetectionSettingValues())
        EXPECT_TRUE(code / 16 == 1 || code % 16 == 1) << code;
}

TEST_F(FocusSetting, AvailableInComputerPriorityOrWithATemporaryOneAndNeverWithoutAModel)
{
    Connect("Q-M2");
    ASSERT_FALSE(Session().IsTempPCPriorityModeSupport());
    RSDK_DeviceInformation device{};
    ASSERT_EQ(Session().GetDeviceInfo(&device), 0);
    RSDK_DeviceInformation nameless{};
    const struct {
        long priority;
        const RSDK_DeviceInformation* device;
        bool available;
    } cases[] = {{2, &device, true}, {1, &device, false}, {2, &nameless, false}, {2, nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(m_panel->CheckAvailable(c.priority, c.device), c.available) << c.priority;
}

// A composed face and eye choice reaches the camera as its two settings, face detection first; a plain eye
// detection code is written as it stands; a choice the composed list does not offer is not written.
TEST_F(FocusSetting, AComposedFaceAndEyeChoiceIsWrittenAsItsTwoSettings)
{
    Connect("Q-V2");
    constexpr std::uint16_t kFaceDetection = 0xD020, kEyeDetection = 0xD024;
    // Face detection is off: only 17 and 33 are offered until the camera has it on.
    EXPECT_EQ(m_panel->SetFaceEyeDetectionSetting(18), -1);
    EXPECT_EQ(m_camera->property(kFaceDetection), 2) << "nothing written";
    const struct {
        long code, face, eye;
    } cases[] = {{17, 1, 1}, {18, 1, 2}, {20, 1, 4}, {33, 2, 1}, {3, 2, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_panel->SetFaceEyeDetectionSetting(c.code), 0) << c.code;
        EXPECT_EQ(m_camera->property(kFaceDetection), c.face) << c.code;
        EXPECT_EQ(m_camera->property(kEyeDetection), c.eye) << c.code;
        Refresh();
    }
}

// The families written with the standard setter reach the camera; a value the camera refuses leaves the panel
// showing the camera's own.
TEST_F(FocusSetting, TheStandardFamiliesWriteTheCameraAndAFailedWriteShowsItsValue)
{
    Connect("Q-V2");
    const struct {
        const char* family;
        std::uint16_t property;
        long value;
        long (KVTCtrlFocusSetting::*set)(long);
        long (KVTCtrlFocusSetting::*get)();
    } cases[] = {
        {"face detection", 0xD020, 1, &KVTCtrlFocusSetting::SetFaceDetectionSetting,
         &KVTCtrlFocusSetting::GetFaceDetectionSetting},
        {"subject detection", 0xD1BD, 3, &KVTCtrlFocusSetting::SetSubjectDetectionSetting,
         &KVTCtrlFocusSetting::GetSubjectDetectionSetting},
        {"focus limiter", 0xD228, 2, &KVTCtrlFocusSetting::SetFocusLimiterMode,
         &KVTCtrlFocusSetting::GetFocusLimiterMode},
    };
    for (const auto& c : cases) {
        const std::int64_t before = m_camera->property(c.property).value_or(-1);
        ASSERT_NE(before, c.value) << c.family;
        EXPECT_EQ((m_panel.get()->*c.set)(c.value), 0) << c.family;
        EXPECT_EQ(m_camera->property(c.property), c.value) << c.family;
        Refresh();
        EXPECT_EQ((m_panel.get()->*c.get)(), c.value) << c.family;
        m_camera->failPropertyWrite(c.property, ptp::rc::InvalidDevicePropValue, 1);
        EXPECT_EQ((m_panel.get()->*c.set)(before), -1) << c.family;
        EXPECT_EQ((m_panel.get()->*c.get)(), c.value) << c.family << ": the camera's value";
    }
}
