// The panels' stored settings read back from an "AppSettings.plist" that anyone may have edited: each value is
// checked as its setter would check it, and one outside that range takes its default (and is saved so), also a
// number that a 32-bit member cannot hold.
#include <filesystem>

#include "CameraControllerFixture.h"
#include "host/PropertyList.h"
#include "panels/aids/KVTContainerAssistTool.h"
#include "panels/aids/KVTCtrlGuideline.h"
#include "panels/aids/KVTCtrlOverlaySetting.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/sequences/KVTCtrlSequentialShooting.h"
#include "panels/sequences/KVTCtrlTimelapse.h"

namespace panelstest {
namespace {

namespace plist = host::plist;

constexpr std::int64_t kBeyond32Bits = std::int64_t{1} << 40;  // 1099511627776
constexpr std::int64_t kAllOnes32 = 4294967295;                // -1 once narrowed
constexpr std::int64_t kYellow = 16776960, kViolet = 16711935;

// What the panels hold: time-lapse hour, minute, second, count; overlay alpha, scale, rotation, vertical and
// horizontal offsets; guideline colour; bracketing order, step, count.
struct Held {
    std::int64_t hour, minute, second, count, alpha, scale, rotate, moveV, moveH, colour, order, step, bktCount;
    bool operator==(const Held&) const = default;
};

void PrintTo(const Held& h, std::ostream* os)
{
    *os << "time-lapse " << h.hour << ":" << h.minute << ":" << h.second << " x" << h.count << ", overlay " << h.alpha
        << "/" << h.scale << "/" << h.rotate << "/" << h.moveV << "/" << h.moveH << ", colour " << h.colour
        << ", bracket " << h.order << "/" << h.step << "/" << h.bktCount;
}

// Where each value is stored: the panel's id and the member's name.
const struct {
    const char* id;
    const char* name;
    std::int64_t Held::*value;
} kStoredAs[] = {
    {"259", "hour", &Held::hour},
    {"259", "min", &Held::minute},
    {"259", "sec", &Held::second},
    {"259", "count", &Held::count},
    {"260", "m_OverlayAlphaVal", &Held::alpha},
    {"260", "m_OverlayScaleVal", &Held::scale},
    {"260", "m_OverlayRotateVal", &Held::rotate},
    {"260", "m_OverlayMoveVerticalVal", &Held::moveV},
    {"260", "m_OverlayMoveHorizontalVal", &Held::moveH},
    {"261", "m_CurrentGidelineColor", &Held::colour},
    {"276", "ExposureBKTShootOrder", &Held::order},
    {"276", "ExposureBKTShootStep", &Held::step},
    {"276", "ExposureBKTShootCnt", &Held::bktCount},
};

class StoredSettings : public CameraControllerFixture {
protected:
    // The panels as a host makes them, started over a settings file holding these values.
    void Start(const Held& stored)
    {
        m_camera = &Connected("Q-M4");
        Write(stored);
        Host({Entry("camera-operation", [] { return new KVTContainerCameraOperation(); }),
              Entry(
                  "camera", [] { return new KVTCtrlCamera(); }, PANEL_ID_CONTAINER_CAMERA_OPERATION, kControllerEvents),
              Entry("liveview", [] { return new KVTCtrlLiveview(); }),
              Entry("sequential-shooting", [] { return new KVTCtrlSequentialShooting(); }),
              Entry("assist-tool", [] { return new KVTContainerAssistTool(); })});
        m_bracketing = static_cast<KVTCtrlSequentialShooting*>(m_host->FindPanel(PANEL_ID_SEQUENTIAL_SHOOTING));
        auto* tools = static_cast<KVTContainerAssistTool*>(m_host->FindPanel(PANEL_ID_CONTAINER_ASSIST_TOOL));
        m_overlay = static_cast<KVTCtrlOverlaySetting*>(tools->FindChild(PANEL_ID_OVERLAY_SETTING));
        m_guideline = static_cast<KVTCtrlGuideline*>(tools->FindChild(PANEL_ID_GUIDELINE));
    }
    void Write(const Held& stored)
    {
        plist::Dictionary root;
        for (const auto& m : kStoredAs) {
            if (!root[m.id].dictionary())
                root[m.id] = plist::Value(plist::Dictionary{});
            (*root[m.id].dictionary())[m.name] = plist::Value(stored.*m.value);
        }
        std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
        ASSERT_TRUE(plist::writeXmlFile(SettingsFile(), plist::Value(root)));
    }
    Held Holding()
    {
        KVTCtrlTimelapse& t = m_bracketing->Timelapse();
        return {t.GetHour(),
                t.GetMinute(),
                t.GetSecond(),
                t.GetCount(),
                m_overlay->GetAlpha(),
                m_overlay->GetScale(),
                m_overlay->GetRotate(),
                m_overlay->GetMoveVertical(),
                m_overlay->GetMoveHorizontal(),
                static_cast<std::int64_t>(m_guideline->GetGuidelineColor()),
                m_bracketing->GetExposureBKTShootOrder(),
                m_bracketing->GetExposureBKTShootStep(),
                m_bracketing->GetExposureBKTShootCnt()};
    }
    // The values of the saved file.
    Held Saved()
    {
        auto read = plist::readFile(SettingsFile());
        const auto* root = std::get_if<plist::Value>(&read);
        EXPECT_TRUE(root);
        Held saved{};
        for (const auto& m : kStoredAs) {
            const plist::Value* entry = root ? root->find(m.id) : nullptr;
            const plist::Value* value = entry ? entry->find(m.name) : nullptr;
            EXPECT_TRUE(value && value->integer()) << m.id << " " << m.name;
            saved.*m.value = value ? value->integer().value_or(-12345) : -12345;
        }
        return saved;
    }

    KVTCtrlSequentialShooting* m_bracketing = nullptr;
    KVTCtrlOverlaySetting* m_overlay = nullptr;
    KVTCtrlGuideline* m_guideline = nullptr;
};

// The defaults: 0 h 0 m 10 s and 10 shots; alpha 50, scale 100, no rotation or offsets; yellow; bracketing order
// 0, step 0, 3 shots.
constexpr Held kDefaults{0, 0, 10, 10, 50, 100, 0, 0, 0, kYellow, 0, 0, 3};

TEST_F(StoredSettings, ValuesTheirSettersWouldNotKeepTakeTheirDefaultsAtStartAndAreSavedSo)
{
    // Numbers beyond 32 bits (4294967295 would be -1, "no limit", once narrowed) and values outside each range;
    // the offsets are unbounded, so the largest 32-bit one stands.
    Start({25, 60, -1, kAllOnes32, 1000000, 0, -99999, 2147483647, kBeyond32Bits, 12345, 7, -3, kBeyond32Bits});
    Held expected = kDefaults;
    expected.moveV = 2147483647;
    EXPECT_EQ(Holding(), expected);
    m_host->SaveSettings();
    EXPECT_EQ(Saved(), expected);
}

TEST_F(StoredSettings, ALoadOverValuesTheUserSetReplacesOnlyThoseOutOfRangeAndKeepsTheEdges)
{
    Start(kDefaults);
    KVTCtrlTimelapse& timelapse = m_bracketing->Timelapse();
    timelapse.SetCount(7);
    m_overlay->SetAlpha(20);
    m_overlay->SetScale(200);
    m_guideline->SetGuidelineColor(16711680);
    m_bracketing->SetExposureBKTShootOrder(1);
    m_bracketing->SetExposureBKTShootStep(1);
    m_bracketing->SetExposureBKTShootCnt(5);
    const struct {
        const char* what;
        Held stored, held;
    } cases[] = {
        // An even count, or one beyond the step's range of 3 to 21, is no count the setter keeps.
        {"just out of range",
         {-1, -1, 60, 1000, 101, 401, 181, -5, 5, 16777216, 3, 1, 23},
         {0, 0, 10, 10, 50, 100, 0, -5, 5, kYellow, 0, 1, 3}},
        {"the edges",
         {24, 59, 0, -1, 100, 25, -180, -2147483648, 0, kViolet, 2, 2, 11},
         {24, 59, 0, -1, 100, 25, -180, -2147483648, 0, kViolet, 2, 2, 11}},
        {"the other edges",
         {0, 0, 59, 999, 0, 400, 180, 0, 2147483647, 0, 0, 0, 31},
         {0, 0, 59, 999, 0, 400, 180, 0, 2147483647, 0, 0, 0, 31}},
        {"an even count",
         {1, 2, 3, 1, 50, 100, 0, 0, 0, kYellow, 0, 2, 4},
         {1, 2, 3, 1, 50, 100, 0, 0, 0, kYellow, 0, 2, 3}},
    };
    for (const auto& c : cases) {
        Write(c.stored);
        m_host->LoadSettings();
        EXPECT_EQ(Holding(), c.held) << c.what;
    }
}

}  // namespace
}  // namespace panelstest
