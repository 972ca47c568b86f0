// The image-quality panel against camsim, as a Q Series and a VLM body: every family's values and names from
// camsim's descriptions, each write inside the busy codes and read back, a refused write re-read, and the grain
// code composed of a strength and a size.
#include "SettingsPanelFixture.h"
#include "ptp/Codes.h"

namespace panelstest {
namespace {

using Quality = KVTCtrlImageQualitySettings;

#define QUALITY_FAMILY(P) FAMILY_ROW_OF(Quality, P)
const std::vector<FamilyRow<Quality>> kFamilies = {QUALITY_FAMILY(ImageSize) QUALITY_FAMILY(ImageQuality)
                                                       IMAGE_QUALITY_STANDARD_FAMILIES(QUALITY_FAMILY)};

class ImageQualityPanel : public SettingsPanelFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImageQualityPanel, EveryFamilyFollowsCamsimAndWritesInsideTheBusyCodes)
{
    Panels(GetParam());
    EXPECT_GE(ExpectFamiliesFollowCamsim(QualityPanel(), PANEL_ID_IMAGE_QUALITY_SETTINGS, kFamilies), 8)
        << "most families are described and taken on this body";
}

TEST_P(ImageQualityPanel, ARefusedWriteRefreshesThePanelWithTheCamerasValue)
{
    Panels(GetParam());
    KVTCtrlImageQualitySettings& panel = QualityPanel();
    const std::vector<long> values = panel.GetLookModeValues();
    ASSERT_GE(values.size(), 3u);
    // The first write tells which camsim property it is.
    panel.SetLookMode(values[1]);
    ASSERT_EQ(Writes().size(), 1u);
    ASSERT_EQ(Writes().front().response, ptp::rc::OK);
    const std::uint16_t code = Writes().front().property;
    ASSERT_TRUE(waitUntil([&] {
        panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return panel.GetLookMode() == values[1];
    }));

    m_camera->failPropertyWrite(code, ptp::rc::GeneralError, 100);
    ClearRecords();
    panel.SetLookMode(values[2]);
    const std::vector<long> reported = CodeValues(PANEL_ID_IMAGE_QUALITY_SETTINGS);
    EXPECT_NE(std::find(reported.begin(), reported.end(), NOTIFY_CAMERA_SETTINGS_CHANGED), reported.end())
        << "the panel refreshed itself";
    EXPECT_EQ(panel.GetLookMode(), values[1]);
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
}

INSTANTIATE_TEST_SUITE_P(Bodies, ImageQualityPanel, ::testing::Values("Q-M4", "VLM90A"));

class GrainComposition : public SettingsPanelFixture {};

TEST_F(GrainComposition, StrengthAndSizeComposeTheCodeCamsimTakes)
{
    Panels("Q-M4");
    Quality& panel = QualityPanel();
    EXPECT_EQ(panel.GetGrainEffectValues(), (std::vector<long>{1, 2, 4}));
    EXPECT_EQ(panel.GetGrainEffectSizeNames(),
              (std::vector<std::string>{"KVCamera_GrainEffectSize_SMALL", "KVCamera_GrainEffectSize_LARGE"}));
    const struct {
        int strength;
        long size;
        long code;
        const char* strengthKey;
        const char* sizeKey;
    } rows[] = {{2, 2, 4, "KVCamera_GrainEffect_P1", "KVCamera_GrainEffectSize_LARGE"},
                {4, 1, 3, "KVCamera_GrainEffect_P2", "KVCamera_GrainEffectSize_SMALL"},
                {1, 2, 7, "KVCamera_GrainEffect_OFF", "KVCamera_GrainEffectSize_LARGE"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        ClearRecords();
        panel.SetGrainEffectBy(row.strength, row.size);
        ASSERT_FALSE(Writes().empty());
        EXPECT_EQ(Writes().front().value, std::to_string(row.code));
        ASSERT_TRUE(waitUntil([&] {
            panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
            return panel.GetGrainEffect() == row.strength;
        }));
        EXPECT_EQ(panel.GetGrainEffectSize(), row.size);
        EXPECT_EQ(panel.GetGrainEffectName(), row.strengthKey);
        EXPECT_EQ(panel.GetGrainEffectSizeName(), row.sizeKey);
    }
    // No code has strength 3: the panel refreshes instead of writing.
    ClearRecords();
    panel.SetGrainEffectBy(3, 1);
    EXPECT_TRUE(Writes().empty());
    const std::vector<long> reported = CodeValues(PANEL_ID_IMAGE_QUALITY_SETTINGS);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), NOTIFY_CAMERA_SETTINGS_CHANGED), 1);
}

}  // namespace
}  // namespace panelstest

namespace panelstest {
namespace {

class ImageSizeWithLiveView : public SettingsPanelFixture {};

// camsim's image size (live view pauses around its write, with writes of its own).
constexpr std::uint16_t kImageSizeProperty = 0x5003;

TEST_F(ImageSizeWithLiveView, AnImageSizeWriteBringsAZoomedLiveViewBackTo100AndARefusedOneLeavesIt)
{
    Panels("Q-M3");
    KVTCtrlImageQualitySettings& panel = QualityPanel();
    const std::vector<long> sizes = panel.GetImageSizeValues();
    ASSERT_GE(sizes.size(), 2u);
    bool taken = false, refused = false;
    for (const long size : sizes) {
        if (size == panel.GetImageSize() || (taken && refused))
            continue;
        SCOPED_TRACE(size);
        LiveViewAt(250);
        ClearRecords();
        panel.SetImageSize(size);
        const std::vector<camsim::HistoryEntry> writes = Writes(kImageSizeProperty);
        ASSERT_FALSE(writes.empty());
        const bool accepted = writes.back().response == ptp::rc::OK;
        EXPECT_EQ(Hub().GetZoom(), accepted ? 100 : 250);
        EXPECT_TRUE(Hub().IsLiveViewRunning());
        EXPECT_EQ(BusyCodes().front(), NOTIFY_CONTROLS_DISABLE);
        EXPECT_EQ(BusyCodes().back(), NOTIFY_CONTROLS_ENABLE);
        if (accepted) {
            EXPECT_EQ(panel.GetImageSize(), size) << "the values were read again";
        }
        (accepted ? taken : refused) = true;
    }
    EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace panelstest
