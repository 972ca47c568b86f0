// The assist-tool container and its panels without a camera session: the overlay's ranges and the codes each
// change raises at the hub and at the panel's own host, the HEIF names, the path bound; the container's routing by
// its masks and its children's lifetime; the guideline colours and names; the white/black warning reaching a shown
// histogram.
#include <string>

#include "AidsTestSupport.h"
#include "panels/aids/KVTContainerAssistTool.h"
#include "panels/aids/KVTCtrlGuideline.h"
#include "panels/aids/KVTCtrlHistogram.h"
#include "panels/aids/KVTCtrlOverlaySetting.h"
#include "panels/aids/KVTCtrlWhiteBlackWarn.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "session/NotifyListener.h"

using aidstest::CodeLog;

namespace {

// Builds the chain that the tests drive: a current hub, then a container whose three children are
// found by id and listened to one by one. Codes travel two ways: a child's setter raises codes
// that land in the hub's log, the child's own log or both, and a code given to the container's
// OnNotify comes out in the logs of the children it was routed to. Separate logs let a test say
// who heard a code and who did not. The logs grow until ClearCodes empties them, and the container
// has to go before the hub.
class AssistTool : public aidstest::WithHub {
protected:
    void SetUp() override
    {
        // The hub has to be current before the container is made, because the children register
        // with it while they are built.
        WithHub::SetUp();
        m_container = RefHolder<KVTContainerAssistTool>::Adopt(new KVTContainerAssistTool());
        // A missing child or one of another class gives null here, which the assertion below turns
        // into a stop before a test uses it.
        m_overlay = dynamic_cast<KVTCtrlOverlaySetting*>(m_container->FindChild(PANEL_ID_OVERLAY_SETTING));
        m_guideline = dynamic_cast<KVTCtrlGuideline*>(m_container->FindChild(PANEL_ID_GUIDELINE));
        m_warn = dynamic_cast<KVTCtrlWhiteBlackWarn*>(m_container->FindChild(PANEL_ID_WHITE_BLACK_WARN));
        ASSERT_TRUE(m_overlay && m_guideline && m_warn);
        // The children are heard from here on, while the hub's log has been open since the base
        // SetUp and may already hold codes from the construction. Tests that compare whole lists
        // therefore clear first.
        m_overlayCodes.Listen(m_overlay);
        m_guidelineCodes.Listen(m_guideline);
        m_warnCodes.Listen(m_warn);
    }
    void TearDown() override
    {
        // The children withdraw from the hub as they are destroyed, so the hub must still exist. A
        // test that already released the container meets an empty holder here.
        m_container.reset();
        WithHub::TearDown();
    }
    // Empties all four logs together. The tests compare complete lists, so a code left over from
    // an earlier step would fail the next comparison.
    void ClearCodes()
    {
        m_hubCodes.codes.clear();
        m_overlayCodes.codes.clear();
        m_guidelineCodes.codes.clear();
        m_warnCodes.codes.clear();
    }

    // The one owning reference; the three pointers below borrow from it and dangle once it is
    // reset.
    RefHolder<KVTContainerAssistTool> m_container;
    KVTCtrlOverlaySetting* m_overlay = nullptr;
    KVTCtrlGuideline* m_guideline = nullptr;
    KVTCtrlWhiteBlackWarn* m_warn = nullptr;
    // Listen hands the address of each log to its panel as callback context. Members are destroyed
    // in reverse order, so without the reset in TearDown these logs would go before the panels
    // that point to them.
    CodeLog m_overlayCodes, m_guidelineCodes, m_warnCodes;
};

using Codes = std::vector<long>;

}  // namespace

// Runs the setters at and just past their limits, then the paired move, the switches and the
// reset, on one overlay whose state carries over from step to step.
TEST_F(AssistTool, TheOverlaysSettersTakeTheirRangesAndAnnounceEachChangeAtTheHubAndToItsOwnHost)
{
    struct Case {
        const char* what;
        // A plain function pointer, which the lambdas below can convert to because they capture
        // nothing. The common long parameter lets one table serve setters of different argument
        // types.
        void (*set)(KVTCtrlOverlaySetting&, long);
        long value;
        bool taken;
        long code;
        std::int32_t (KVTCtrlOverlaySetting::*get)() const;
    };
    // The cast to unsigned turns -1 into 4294967295, so the negative row tests a huge value that
    // must be refused just as 101 is.
    auto alpha = [](KVTCtrlOverlaySetting& o, long v) { o.SetAlpha(static_cast<std::uint32_t>(v)); };
    auto scale = [](KVTCtrlOverlaySetting& o, long v) { o.SetScale(static_cast<std::int32_t>(v)); };
    auto rotate = [](KVTCtrlOverlaySetting& o, long v) { o.SetRotate(static_cast<std::int32_t>(v)); };
    auto vertical = [](KVTCtrlOverlaySetting& o, long v) { o.SetMoveVertical(static_cast<std::int32_t>(v)); };
    auto horizontal = [](KVTCtrlOverlaySetting& o, long v) { o.SetMoveHorizontal(static_cast<std::int32_t>(v)); };
    // The order of rows matters: a refused value must leave what the row before stored. After
    // alpha 0, both 101 and -1 must still read 0; after scale 400, both 24 and 401 must still read
    // 400. The two offsets are given extreme values because no range is expected of them.
    const Case cases[] = {
        {"alpha", alpha, 100, true, 514, &KVTCtrlOverlaySetting::GetAlpha},
        {"alpha", alpha, 0, true, 514, &KVTCtrlOverlaySetting::GetAlpha},
        {"alpha", alpha, 101, false, 514, &KVTCtrlOverlaySetting::GetAlpha},
        {"alpha", alpha, -1, false, 514, &KVTCtrlOverlaySetting::GetAlpha},
        {"scale", scale, 25, true, 518, &KVTCtrlOverlaySetting::GetScale},
        {"scale", scale, 400, true, 518, &KVTCtrlOverlaySetting::GetScale},
        {"scale", scale, 24, false, 518, &KVTCtrlOverlaySetting::GetScale},
        {"scale", scale, 401, false, 518, &KVTCtrlOverlaySetting::GetScale},
        {"rotate", rotate, -180, true, 521, &KVTCtrlOverlaySetting::GetRotate},
        {"rotate", rotate, 180, true, 521, &KVTCtrlOverlaySetting::GetRotate},
        {"rotate", rotate, 181, false, 521, &KVTCtrlOverlaySetting::GetRotate},
        {"rotate", rotate, -181, false, 521, &KVTCtrlOverlaySetting::GetRotate},
        {"vertical", vertical, -2147483647, true, 519, &KVTCtrlOverlaySetting::GetMoveVertical},
        {"horizontal", horizontal, 99999, true, 520, &KVTCtrlOverlaySetting::GetMoveHorizontal},
    };
    for (const Case& c : cases) {
        // Read before the call, since a refused value is judged by the old one still being there.
        const std::int32_t before = (m_overlay->*c.get)();
        ClearCodes();
        c.set(*m_overlay, c.value);
        const std::int32_t after = (m_overlay->*c.get)();
        EXPECT_EQ(after, c.taken ? c.value : before) << c.what << " " << c.value;
        // A refusal is silent: neither the hub nor the overlay's host may hear a code for a value
        // that was not stored.
        EXPECT_EQ(m_hubCodes.codes, c.taken ? Codes{c.code} : Codes{}) << c.what << " " << c.value;
        EXPECT_EQ(m_overlayCodes.codes, c.taken ? Codes{c.code} : Codes{}) << c.what << " " << c.value;
    }

    // Both offsets at once: the hub hands 515 straight back to the overlay, and its UI hears nothing.
    ClearCodes();
    // The first argument is the vertical offset and the second the horizontal one; unequal values
    // of opposite sign would expose a swap.
    m_overlay->SetMove(3, -7);
    EXPECT_EQ(m_overlay->GetMoveVertical(), 3);
    EXPECT_EQ(m_overlay->GetMoveHorizontal(), -7);
    EXPECT_EQ(m_overlayCodes.codes, Codes{515});
    EXPECT_TRUE(m_hubCodes.codes.empty());

    // The switches announce at the hub only; the editing mode is the hub's too.
    ClearCodes();
    // The expected list follows the order of these calls: showing gives 517, hiding 516, entering
    // the mode 522 and leaving it 523.
    m_overlay->ShowOverlay();
    m_overlay->HideOverlay();
    m_overlay->OverlayModeOn();
    EXPECT_TRUE(m_hub->IsOverlayMode());
    m_overlay->OverlayModeOff();
    EXPECT_EQ(m_hubCodes.codes, (Codes{517, 516, 522, 523}));
    EXPECT_TRUE(m_overlayCodes.codes.empty());
    EXPECT_FALSE(m_hub->IsOverlayMode());
    EXPECT_FALSE(m_overlay->IsOverlayOn());

    // The transform back to its defaults, each value announced as its setter does; the path stays.
    ASSERT_TRUE(m_overlay->SetImagePath("/pictures/reference.jpg"));
    // Switched on so that the reset can be seen to leave the switch alone. By now alpha is 0,
    // scale becomes 300, rotation is 180 and the offsets are 3 and -7, so all five values differ
    // from their defaults.
    m_overlay->ShowOverlay();
    m_overlay->SetScale(300);
    ClearCodes();
    m_overlay->ResetTransform();
    EXPECT_EQ(m_hubCodes.codes, (Codes{514, 518, 521, 519, 520}));
    EXPECT_EQ(m_overlayCodes.codes, (Codes{514, 518, 521, 519, 520}));
    EXPECT_EQ(m_overlay->GetAlpha(), 50);
    EXPECT_EQ(m_overlay->GetScale(), 100);
    // The bitwise or of the three is 0 only if each of them is 0, and a negative value would show
    // as well.
    EXPECT_EQ(m_overlay->GetRotate() | m_overlay->GetMoveVertical() | m_overlay->GetMoveHorizontal(), 0);
    EXPECT_STREQ(m_overlay->GetImagePath(), "/pictures/reference.jpg");
    EXPECT_TRUE(m_overlay->IsOverlayOn());
}

// Covers the longest path that fits, the first that does not, and null, then the name rule asked
// of both the overlay and the hub.
TEST_F(AssistTool, AnOverlayPathThatDoesNotFitIsRefusedWholeAndHeifFilesAreKnownByTheirLastExtension)
{
    ClearCodes();
    // One character less than the size leaves room for the terminating null, so this is the
    // longest path taken.
    const std::string fits(KVTCtrlOverlaySetting::kImagePathSize - 1, 'a');
    ASSERT_TRUE(m_overlay->SetImagePath(fits.c_str()));
    EXPECT_EQ(std::string(m_overlay->GetImagePath()), fits);
    EXPECT_EQ(m_hubCodes.codes, Codes{513});
    EXPECT_TRUE(m_overlayCodes.codes.empty());
    const std::string tooLong(KVTCtrlOverlaySetting::kImagePathSize, 'b');
    EXPECT_FALSE(m_overlay->SetImagePath(tooLong.c_str()));
    EXPECT_FALSE(m_overlay->SetImagePath(nullptr));
    EXPECT_EQ(std::string(m_overlay->GetImagePath()), fits) << "kept, not cut";
    // Still the single 513 of the accepted path, so neither refusal announced anything.
    EXPECT_EQ(m_hubCodes.codes, Codes{513});

    // The text after the last dot must match as a whole, in either case. In "dir.heic/file" that
    // text is "heic/file", in "e.heif." it is empty, and "c.heics" has one letter too many. A name
    // that is nothing but the extension counts.
    const std::pair<const char*, bool> names[] = {
        {"photo.HEIC", true}, {"a.hif", true},    {"b.Heif", true},  {"/x.jpg/y.heic", true},
        {"c.heics", false},   {"d.jpg", false},   {"no dot", false}, {"dir.heic/file", false},
        {".heif", true},      {"e.heif.", false}, {"", false},
    };
    for (const auto& [name, heif] : names) {
        EXPECT_EQ(m_overlay->IsHeifFile(name), heif) << name;
        EXPECT_EQ(m_hub->IsOverlayHeifFile(name), heif) << name << " through the hub";
    }
    // An arbitrary mark: still finding 7 afterwards shows that a failed read leaves the caller's
    // size untouched.
    long size = 7;
    EXPECT_EQ(m_overlay->ReadHeifInJpeg("photo.heic", &size), nullptr) << "no bridge without a session";
    EXPECT_EQ(size, 7);

    // Without an overlay panel the hub still knows a HEIF file by its path; only reading one needs the panel.
    m_hub->SetOverlayPanel(nullptr);
    EXPECT_TRUE(m_hub->IsOverlayHeifFile("photo.heic"));
    EXPECT_FALSE(m_hub->IsOverlayHeifFile("photo.jpg"));
    EXPECT_EQ(m_hub->ReadOverlayHeifInJpeg("photo.heic", &size), nullptr);
    // Registers the overlay again, so that the teardown starts from the registrations SetUp left.
    m_hub->SetOverlayPanel(m_overlay);
}

// A panel event passes when it shares a bit with the child's mask. The rows pin the overlay's
// bits: 0x408 and 0x800 are held back, so 0x402 and 0x2002 must pass by bit 1, 0x801 by bit 0, and
// 0x207 and 0x208 by 0x200.
TEST_F(AssistTool, SessionCodesReachAllThreeChildrenAndPanelEventsOnlyTheOverlayByItsMask)
{
    struct Case {
        std::uint64_t code;
        bool overlay, others;  // whether the code reached them
        long reported;         // what each that got it reported (the code itself unless a request)
    };
    const Case cases[] = {
        {NOTIFY_LIVEVIEW_FRAME, true, true, NOTIFY_LIVEVIEW_FRAME},
        {NOTIFY_CAMERA_SETTINGS_CHANGED, true, true, NOTIFY_CAMERA_SETTINGS_CHANGED},
        {NOTIFY_CONTROLS_DISABLE, true, true, static_cast<long>(PANEL_DISABLE)},
        {NOTIFY_CONTROLS_ENABLE, true, true, static_cast<long>(PANEL_ENABLE)},
        {0x200, true, false, 0x200},
        {LV_NOTIFY_OVERLAY_IMAGE_PATH, true, false, LV_NOTIFY_OVERLAY_IMAGE_PATH},
        {LV_NOTIFY_OVERLAY_MOVE_VERTICAL, true, false, LV_NOTIFY_OVERLAY_MOVE_VERTICAL},      // 0x207
        {LV_NOTIFY_OVERLAY_MOVE_HORIZONTAL, true, false, LV_NOTIFY_OVERLAY_MOVE_HORIZONTAL},  // 0x208
        {LV_NOTIFY_FOCUS_AREA_MODE_ENTERED, true, false, LV_NOTIFY_FOCUS_AREA_MODE_ENTERED},  // 0x402
        {LV_NOTIFY_GUIDELINE_ON, true, false, LV_NOTIFY_GUIDELINE_ON},                        // 0x801
        {LV_NOTIFY_LIVEVIEW_STOPPED, true, false, LV_NOTIFY_LIVEVIEW_STOPPED},                // 0x2002
        {0x800, false, false, 0},
        {0x408, false, false, 0},
        {PANEL_DISABLE, true, false, static_cast<long>(PANEL_DISABLE)},  // 0x80000069 meets bit 0
    };
    for (const Case& c : cases) {
        ClearCodes();
        // The code enters at the container, so what the logs hold has gone through its routing and
        // the child's own handling; the two controls codes come out as the panel requests.
        m_container->OnNotify(c.code, 0);
        EXPECT_EQ(m_overlayCodes.codes, c.overlay ? Codes{c.reported} : Codes{}) << std::hex << c.code;
        EXPECT_EQ(m_guidelineCodes.codes, c.others ? Codes{c.reported} : Codes{}) << std::hex << c.code;
        EXPECT_EQ(m_warnCodes.codes, c.others ? Codes{c.reported} : Codes{}) << std::hex << c.code;
    }
    // Called on the container itself, the request reaches all three children, unlike PANEL_DISABLE
    // sent as an event in the last row, which met the overlay's mask alone.
    m_container->Disable();
    EXPECT_TRUE(m_overlay->IsDisabled() && m_guideline->IsDisabled() && m_warn->IsDisabled());
    m_container->Enable();
    EXPECT_FALSE(m_overlay->IsDisabled() || m_guideline->IsDisabled() || m_warn->IsDisabled());
}

TEST_F(AssistTool, TheChildrenGoWithTheContainerAndWithdrawTheirRegistrationsFromTheHub)
{
    // Nothing in the fixture registers the children, so these pointers show that making the
    // container was enough.
    EXPECT_EQ(m_hub->GetOverlayPanel(), m_overlay);
    EXPECT_EQ(m_hub->GetGuidelinePanel(), m_guideline);
    EXPECT_EQ(m_hub->GetWhiteBlackWarnPanel(), m_warn);
    // From here the three child pointers dangle and must not be used; the checks below ask the hub
    // alone.
    m_container.reset();
    EXPECT_EQ(m_hub->GetOverlayPanel(), nullptr);
    EXPECT_EQ(m_hub->GetGuidelinePanel(), nullptr);
    EXPECT_EQ(m_hub->GetWhiteBlackWarnPanel(), nullptr);
    EXPECT_EQ(m_hub->ReadOverlayHeifInJpeg("a.heic", nullptr), nullptr);
}

// Follows the name table from unlisted to listed, then sets a colour outside it and one inside it.
TEST_F(AssistTool, TheGuidelineColoursAreNamedOnceListedAndAColourOfNoRowIsKeptWithoutAName)
{
    // This is 0xFFFF00, full red and green without blue, the colour that reads as yellow once the
    // names are listed.
    EXPECT_EQ(m_guideline->GetGuidelineColor(), 16776960u);
    EXPECT_EQ(m_guideline->GetCurrentColorName(), "") << "the names are not listed yet";
    const std::vector<std::string> names = m_guideline->GetColorNames();
    // The order counts from 0 to 7 in binary with red as 4, green as 2 and blue as 1: cyan is 3
    // and yellow is 6.
    EXPECT_EQ(names, (std::vector<std::string>{"GUIDELINE_COLOR_BLACK", "GUIDELINE_COLOR_BLUE", "GUIDELINE_COLOR_GREEN",
                                               "GUIDELINE_COLOR_CYAN", "GUIDELINE_COLOR_RED", "GUIDELINE_COLOR_VIOLET",
                                               "GUIDELINE_COLOR_YELLOW", "GUIDELINE_COLOR_WHITE"}));
    const std::vector<long> values = m_guideline->GetColorValues();
    // Names and values pair up by index, so the loop below may run only if both lists have the
    // same length.
    ASSERT_EQ(values.size(), names.size());
    // Red in bits 16 to 23, green in 8 to 15, blue in 0 to 7: each name's channels are full or empty.
    const std::uint8_t channels[8][3] = {{0, 0, 0},   {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                         {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    // For violet the channels give 255 << 16 | 0 << 8 | 255, which is 16711935, the value set by
    // number further down.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], channels[i][0] << 16 | channels[i][1] << 8 | channels[i][2]) << names[i];
    EXPECT_EQ(m_guideline->GetCurrentColorName(), "GUIDELINE_COLOR_YELLOW");

    ClearCodes();
    m_guideline->SetGuidelineColor(0x123456);
    EXPECT_EQ(m_guideline->GetGuidelineColor(), 0x123456u);
    EXPECT_EQ(m_guideline->GetCurrentColorName(), "");
    m_guideline->SetGuidelineColor(16711935);
    EXPECT_EQ(m_guideline->GetCurrentColorName(), "GUIDELINE_COLOR_VIOLET");
    m_guideline->GuidelineOn();
    EXPECT_TRUE(m_guideline->IsGuidelineOn());
    m_guideline->GuidelineOff();
    // Both colour changes announce 2052, the unnamed one included; then come 2049 for on and 2050
    // for off.
    EXPECT_EQ(m_hubCodes.codes, (Codes{2052, 2052, 2049, 2050}));
    EXPECT_TRUE(m_guidelineCodes.codes.empty()) << "announced at the hub only";
}

// The histogram stands outside the container, so it can hear of the warning only by way of the hub
// or the warning panel.
TEST_F(AssistTool, SwitchingTheWarningReachesAShownHistogramTwiceAndAHiddenOneNot)
{
    auto histogram = RefHolder<KVTCtrlHistogram>::Adopt(new KVTCtrlHistogram());
    CodeLog histogramCodes;
    histogramCodes.Listen(histogram.get());
    m_warn->WhiteBlackWarnOn();
    EXPECT_TRUE(m_warn->IsWhiteBlackWarn());
    EXPECT_EQ(histogramCodes.codes, Codes{}) << "hidden";
    histogram->SetShowCtrl(true);
    // The warning is already on, yet switching it on again is announced once more, now to a
    // histogram that is shown.
    m_warn->WhiteBlackWarnOn();
    m_warn->WhiteBlackWarnOff();
    EXPECT_FALSE(m_warn->IsWhiteBlackWarn());
    EXPECT_EQ(histogramCodes.codes, (Codes{4097, 4097, 4098, 4098})) << "through the fan-out and directly";
    // The hub hears each switch once: two for on, counting the one made while the histogram was
    // hidden, and one for off.
    EXPECT_EQ(m_hubCodes.count(4097), 2);
    EXPECT_EQ(m_hubCodes.count(4098), 1);
    EXPECT_TRUE(m_warnCodes.codes.empty());
}
