/*
 * Serves the picture quality settings from the cached values and descriptions, which a settings
 * change refreshes. Image size and quality writes also bring a running live view back to the
 * unzoomed state. On cameras that support it, one grain code stands for a strength and a size;
 * kGrainComposition translates in both directions. The monochrome colour is a pair, wc and mg,
 * chosen on a grid: LayoutColorMonochromeGrid must run before the cell search, the hit test or the
 * marker can find a cell.
 */
#include "panels/settings/KVTCtrlImageQualitySettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/framework/PanelTimeLimits.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "platform/SectionGuard.h"
#include "props/PropValueKeyLookups.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

// The grid runs from -180 to 180, the upper end being the negated lower one.
constexpr int kGridStep = 10, kGridLowest = -180;

// The empty last row has a null key, which is what ends the loops over these tables. The codes are
// parts of a grain setting, not the codes the camera uses for the whole.
PropValueKey g_grainStrengthKeys[] = {
    {"KVCamera_GrainEffect_OFF", 1}, {"KVCamera_GrainEffect_P1", 2}, {"KVCamera_GrainEffect_P2", 4}, {}};
PropValueKey g_grainSizeKeys[] = {{"KVCamera_GrainEffectSize_SMALL", 1}, {"KVCamera_GrainEffectSize_LARGE", 2}, {}};

const PropValueKey* partKeys(bool sizes) { return sizes ? g_grainSizeKeys : g_grainStrengthKeys; }

// A code that is not in the table gives an empty string.
std::string keyOf(const PropValueKey* table, long code)
{
    for (const PropValueKey* row = table; row->key; ++row)
        if (row->code == code)
            return row->key;
    return {};
}

const std::vector<std::string> kWatchedNames = {
    "ImageSize",        "ImageQuality",   "RAWCompression",   "ImageFormat", "LookMode",  "BlackImageTone",
    "ColorMonochrome",  "DynamicRange",   "WideDynamicRange", "GrainEffect", "Shadowing", "BlueEffect",
    "SmoothSkinEffect", "HighLightTone",  "ShadowTone",       "Color",       "Sharpness", "NoiseReducation",
    "ClarityMode",      "LongExposureNR", "ColorSpace"};

}  // namespace

// Each row holds the camera's code, then the size, then the strength. Code 4, for example, is size
// 2 with strength 2, and code 7 is size 2 with strength 1, the OFF entry.
const std::array<GrainEffectComposition, 6> KVTCtrlImageQualitySettings::kGrainComposition = {{
    {1, 1, 1},
    {2, 1, 2},
    {3, 1, 4},
    {7, 2, 1},
    {4, 2, 2},
    {5, 2, 4},
}};

KVTCtrlImageQualitySettings::KVTCtrlImageQualitySettings() : KVTSettingsPanel(PANEL_ID_IMAGE_QUALITY_SETTINGS)
{
    InitKeyTableTexts(g_grainStrengthKeys);
    InitKeyTableTexts(g_grainSizeKeys);
}

KVTCtrlImageQualitySettings::~KVTCtrlImageQualitySettings() = default;

void KVTCtrlImageQualitySettings::OnNotify(std::uint64_t code, std::uint64_t)
{
    if (code == NOTIFY_CAMERA_SETTINGS_CHANGED && m_pCamera) {
        {
            SectionGuard hold(m_csDescCache);
            // On extended property models the existing descriptions stay in the map and the call
            // below updates it; on others the map is emptied first.
            if (!m_pCamera->IsExtendedPropertyModel())
                ClearDevicePropDescMap(m_DescCache);
            m_pCamera->GetImageQualityPropDescs(m_DescCache);
        }
        // Runs after the inner scope has released the description lock.
        RefillValuesFromDefaultSet();
    }
    ReportToCallback(code);
}

bool KVTCtrlImageQualitySettings::CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device)
{
    return CheckAvailableForPCPriority(priorityMode, device);
}

void KVTCtrlImageQualitySettings::CollectMonitorProperties(PropKeyList& watched)
{
    CollectShown(watched, kWatchedNames, true);
}

// The controls are disabled for the whole change, and both ways out after that enable them again.
void KVTCtrlImageQualitySettings::SetImageSize(long value)
{
    if (!m_pCamera)
        return;
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    // A property without a description is not written at all and is treated like a failed write.
    if (!HasDesc("ImageSize") || WriteLong("ImageSize", value, false) == -1) {
        std::this_thread::sleep_for(kFailurePause);
        SelfRefresh();
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
        return;
    }
    RefillValuesFromDefaultSet();
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current()) {
        // Live view is told directly that the settings changed, before its zoom is looked at.
        hub->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        // The zoom is touched only when live view is running and actually zoomed in.
        if (hub->IsLiveViewRunning() && hub->GetZoom() != kZoomUnzoomed)
            hub->SetZoom(kZoomUnzoomed, false, true, true, 0);
    }
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

// WriteLong's result separates three cases: -1 refreshes the panel and stops, another nonzero
// value reads the camera condition and stops, and 0 also updates the cached value and resets the
// live view zoom.
void KVTCtrlImageQualitySettings::SetImageQuality(long value)
{
    if (!m_pCamera)
        return;
    const long written = HasDesc("ImageQuality") ? WriteLong("ImageQuality", value) : -1;
    if (written == -1) {
        SelfRefresh();
        return;
    }
    CameraConditionBlock block{};
    m_pCamera->ReadCameraCondition(block, true);
    // Only a write the camera took goes on to the follow-up.
    if (written != 0)
        return;
    RefreshCachedValue("ImageQuality");
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current(); hub && hub->IsLiveViewRunning())
        hub->SetZoom(kZoomUnzoomed, false, true, true, 0);
}

// Decides whether a cached grain code is split through the table or used as it stands. Without a
// camera it is false.
bool KVTCtrlImageQualitySettings::GrainComposed() { return m_pCamera && m_pCamera->IsGrainEffectExSupport(); }

// A code without a row gives -1, the same answer the getters use for a missing value.
long KVTCtrlImageQualitySettings::GrainStrengthOf(long code)
{
    for (const GrainEffectComposition& row : kGrainComposition)
        if (row.code == code)
            return row.strength;
    return -1;
}

long KVTCtrlImageQualitySettings::GrainSizeOf(long code)
{
    for (const GrainEffectComposition& row : kGrainComposition)
        if (row.code == code)
            return row.size;
    return -1;
}

// On a composing camera code 5 is returned as strength 4; on others the code itself is returned.
long KVTCtrlImageQualitySettings::GetGrainEffect()
{
    const long code = CachedValue("GrainEffect");
    if (code == -1 || !FindPropValue("GrainEffect"))
        return -1;
    return GrainComposed() ? GrainStrengthOf(code) : code;
}

std::string KVTCtrlImageQualitySettings::GetGrainEffectName()
{
    if (!GrainComposed())
        return CachedKey("GrainEffect");
    // Goes through the strength, because the table keys belong to the parts and not to the
    // composed code.
    const long strength = GetGrainEffect();
    return strength == -1 ? std::string() : keyOf(g_grainStrengthKeys, strength);
}

long KVTCtrlImageQualitySettings::GetGrainEffectSize()
{
    if (!FindPropValue("GrainEffect"))
        return -1;
    // A missing cached value of -1 matches no row, so it comes out as -1 without a separate check.
    return GrainSizeOf(CachedValue("GrainEffect"));
}

std::string KVTCtrlImageQualitySettings::GetGrainEffectSizeName()
{
    const long size = GetGrainEffectSize();
    return size == -1 ? std::string() : keyOf(g_grainSizeKeys, size);
}

// Collects the parts the given codes contain, then lists them in table order. Unsupported parts
// become 0, and repeats are dropped. With codes 1 and 3 the strengths are 1 and 4, so the table 1,
// 2, 4 gives {1, 0, 4}; with code 1 alone it gives {1, 0}.
std::vector<long> KVTCtrlImageQualitySettings::SupportedGrainParts(const std::vector<long>& codes, bool sizes)
{
    std::vector<long> supported;
    for (const long code : codes)
        for (const GrainEffectComposition& row : kGrainComposition)
            if (row.code == code) {
                const long part = sizes ? row.size : row.strength;
                // Several codes share a part, as codes 1, 2 and 3 all have size 1, so it is added
                // once.
                if (std::find(supported.begin(), supported.end(), part) == supported.end())
                    supported.push_back(part);
            }
    std::vector<long> values;
    for (const PropValueKey* row = partKeys(sizes); row->key; ++row) {
        const long part = static_cast<long>(row->code);
        const long value = std::find(supported.begin(), supported.end(), part) != supported.end() ? part : 0;
        if (std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(value);
    }
    return values;
}

// Builds the keys by the same walk as SupportedGrainParts, with an empty key where that has 0. For
// codes 1 and 3 this gives the OFF key, an empty key and the P2 key, so both lists line up.
std::vector<std::string> KVTCtrlImageQualitySettings::SupportedGrainPartKeys(const std::vector<long>& codes, bool sizes)
{
    const std::vector<long> values = SupportedGrainParts(codes, sizes);
    std::vector<std::string> keys;
    for (const PropValueKey* row = partKeys(sizes); row->key; ++row) {
        const bool listed = std::find(values.begin(), values.end(), row->code) != values.end();
        const std::string key = listed ? row->key : std::string();
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    return keys;
}

// Without a camera, or on a model without extended properties, the whole table is offered.
// Otherwise the camera's description limits the list, and a missing description gives an empty
// one.
std::vector<long> KVTCtrlImageQualitySettings::GrainPartValues(bool sizes)
{
    if (!m_pCamera || !m_pCamera->IsExtendedPropertyModel()) {
        std::vector<long> all;
        for (const PropValueKey* row = partKeys(sizes); row->key; ++row)
            all.push_back(static_cast<long>(row->code));
        return all;
    }
    if (!HasDesc("GrainEffect"))
        return {};
    return SupportedGrainParts(DescValues("GrainEffect"), sizes);
}

// Follows the same cases as GrainPartValues, so keys and values stay paired by position.
std::vector<std::string> KVTCtrlImageQualitySettings::GrainPartKeys(bool sizes)
{
    if (!m_pCamera || !m_pCamera->IsExtendedPropertyModel()) {
        std::vector<std::string> all;
        for (const PropValueKey* row = partKeys(sizes); row->key; ++row)
            all.push_back(row->key);
        return all;
    }
    if (!HasDesc("GrainEffect"))
        return {};
    return SupportedGrainPartKeys(DescValues("GrainEffect"), sizes);
}

std::vector<long> KVTCtrlImageQualitySettings::GetGrainEffectValues()
{
    return GrainComposed() ? GrainPartValues(false) : DescValues("GrainEffect");
}

std::vector<std::string> KVTCtrlImageQualitySettings::GetGrainEffectNames()
{
    return GrainComposed() ? GrainPartKeys(false) : DescKeys("GrainEffect");
}

std::vector<long> KVTCtrlImageQualitySettings::GetGrainEffectSizeValues() { return GrainPartValues(true); }

std::vector<std::string> KVTCtrlImageQualitySettings::GetGrainEffectSizeNames() { return GrainPartKeys(true); }

// The way back from two parts to one code: strength 2 with size 2 writes code 4. A pair without a
// row writes nothing and only refreshes the panel.
void KVTCtrlImageQualitySettings::SetGrainEffectBy(int strength, long size)
{
    for (const GrainEffectComposition& row : kGrainComposition)
        if (row.strength == strength && row.size == size) {
            SetGrainEffect(static_cast<long>(row.code));
            return;
        }
    SelfRefresh();
}

// Returns 0 on success and -1 without a readable pair, in which case the outputs are left alone.
// Either pointer may be null if that half is not wanted.
long KVTCtrlImageQualitySettings::GetColorMonochrome(long* wc, long* mg)
{
    // pair points into the cached value, so the lock is held until both numbers are copied out.
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& value = m_ValueCache["ColorMonochrome"];
    const ColorMonochromeRecord* pair = value.m_lResult == 0 ? value.GetColorMonochrome() : nullptr;
    if (!pair)
        return -1;
    if (wc)
        *wc = static_cast<long>(pair->value[0]);
    if (mg)
        *mg = static_cast<long>(pair->value[1]);
    return 0;
}

std::string KVTCtrlImageQualitySettings::GetColorMonochromeName()
{
    long wc = 0, mg = 0;
    if (GetColorMonochrome(&wc, &mg) != 0)
        return {};
    char text[64];
    // Shown in grid steps of ten: 30 reads as 3 and -180 as -18.
    std::snprintf(text, sizeof text, "WC:%ld MG:%ld", wc / 10, mg / 10);
    return text;
}

// With updateCacheFirst the panel shows the new pair before the camera has answered. The result is
// the camera's own for this property, or -1 without a camera.
long KVTCtrlImageQualitySettings::SetColorMonochrome(long wc, long mg, bool refreshOnFailure, bool updateCacheFirst)
{
    if (!m_pCamera)
        return -1;
    long oldWc = 0, oldMg = 0;
    if (updateCacheFirst) {
        // The old pair has to be read before the cache is overwritten; if there is none, 0 and 0
        // stand in for it.
        if (GetColorMonochrome(&oldWc, &oldMg) != 0)
            oldWc = oldMg = 0;
        UpdatePropValue("ColorMonochrome", wc, mg, 0);
        SelfRefresh();
    }
    DevicePropValueMap props;
    // A local record passed by pointer, which lives until after SetDeviceProp has returned.
    const ColorMonochromeRecord pair{{wc, mg}};
    props["ColorMonochrome"].AssignColorMonochromePtr(&pair);
    m_pCamera->SetDeviceProp(props, true, kWriteTimeoutMs, true);
    const long result = static_cast<long>(props["ColorMonochrome"].m_lResult);
    if (result == -1 && refreshOnFailure) {
        // Undoes the early cache update before the refresh, so the panel shows the earlier pair
        // again.
        if (updateCacheFirst)
            UpdatePropValue("ColorMonochrome", oldWc, oldMg, 0);
        SelfRefresh();
    }
    return result;
}

// Returns a copy that belongs to the caller, so it can be used after the lock is released and the
// cache has changed. It is null when there is no description or it has no list pair.
std::unique_ptr<DevicePropDescLists2> KVTCtrlImageQualitySettings::GetColorMonochromeRanges()
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = m_DescCache.try_emplace("ColorMonochrome", nullptr).first->second;
    if (!desc || !desc->m_pLists2)
        return nullptr;
    return std::make_unique<DevicePropDescLists2>(*desc->m_pLists2);
}

long KVTCtrlImageQualitySettings::RefreshColorMonochromeDesc()
{
    if (!m_pCamera)
        return -1;
    SectionGuard hold(m_csDescCache);
    return m_pCamera->GetDevicePropDescWithLiveViewStop("ColorMonochrome", m_DescCache);
}

// Refreshes the description first so that the test sees the camera's current ranges. The temporary
// copy lives until the call using its pointer has ended.
bool KVTCtrlImageQualitySettings::IsColorMonochromeGridUsable()
{
    RefreshColorMonochromeDesc();
    return IsColorMonochromeRangeUsable(GetColorMonochromeRanges().get());
}

// Each value in both lists must fall on a grid step: -180 and 40 pass, 175 is no multiple of ten
// and 190 lies beyond the end. An empty list also fails, since all_of alone would accept it.
bool KVTCtrlImageQualitySettings::IsColorMonochromeRangeUsable(const DevicePropDescLists2* ranges)
{
    if (!ranges || ranges->list1.empty() || ranges->list2.empty())
        return false;
    const auto onGrid = [](long v) { return v % kGridStep == 0 && v >= kGridLowest && v <= -kGridLowest; };
    return std::all_of(ranges->list2.begin(), ranges->list2.end(), onGrid) &&
           std::all_of(ranges->list1.begin(), ranges->list1.end(), onGrid);
}

// Cells are stored row by row. wc grows with the column and mg with the row, so column 3 of row 0
// stands for wc -150 and mg -180.
void KVTCtrlImageQualitySettings::LayoutColorMonochromeGrid(float left, float top, float width, float height)
{
    m_nColorCellCount = kColorGridCells;
    // The array is allocated once; a later layout, such as after a resize, overwrites the same
    // cells.
    if (!m_pColorCells)
        m_pColorCells = std::make_unique<ColorMonochromeCell[]>(kColorGridCells);
    const float w = width / kColorGridSide, h = height / kColorGridSide;
    for (int r = 0; r < kColorGridSide; ++r)
        for (int c = 0; c < kColorGridSide; ++c) {
            ColorMonochromeCell& cell = m_pColorCells[static_cast<std::size_t>(r * kColorGridSide + c)];
            cell.left = static_cast<float>(c) * w + left;
            cell.top = static_cast<float>(r) * h + top;
            cell.width = w;
            cell.height = h;
            cell.centerX = cell.left + w / 2;
            cell.centerY = cell.top + h / 2;
            cell.wc = kGridLowest + kGridStep * c;
            cell.mg = kGridLowest + kGridStep * r;
        }
}

// Compares exactly, so a value between steps such as 15 finds no cell. Before the first layout the
// answer is -1 as well.
int KVTCtrlImageQualitySettings::FindColorMonochromeCell(long wc, long mg) const
{
    if (m_nColorCellCount != kColorGridCells || !m_pColorCells)
        return -1;
    for (int i = 0; i < kColorGridCells; ++i)
        if (m_pColorCells[static_cast<std::size_t>(i)].wc == wc && m_pColorCells[static_cast<std::size_t>(i)].mg == mg)
            return i;
    return -1;
}

// The returned marker belongs to the panel and is overwritten by the next call. For a pair without
// a cell it keeps wc and mg, but its rectangle stays zero.
ColorMonochromeMarker* KVTCtrlImageQualitySettings::SetColorMonochromeMarker(long wc, long mg)
{
    if (!m_pColorMarker)
        m_pColorMarker = std::make_unique<ColorMonochromeMarker>();
    *m_pColorMarker = ColorMonochromeMarker{wc, mg, 0, 0, 0, 0};
    const int index = FindColorMonochromeCell(wc, mg);
    if (index >= 0) {
        const ColorMonochromeCell& cell = m_pColorCells[static_cast<std::size_t>(index)];
        // The marker is a square as high as the cell and centred across it: in a cell 20 wide and
        // 10 high it starts 5 from the left.
        const float side = cell.height;
        m_pColorMarker->left = cell.left + (cell.width - side) / 2;
        m_pColorMarker->top = cell.top + (cell.height - side) / 2;
        m_pColorMarker->width = m_pColorMarker->height = side;
    }
    return m_pColorMarker.get();
}

int KVTCtrlImageQualitySettings::HitTestColorMonochromeGrid(double x, double y) const
{
    if (m_nColorCellCount != kColorGridCells || !m_pColorCells)
        return -1;
    for (int i = 0; i < kColorGridCells; ++i) {
        const ColorMonochromeCell& cell = m_pColorCells[static_cast<std::size_t>(i)];
        const double left = cell.left, top = cell.top;
        // The left and top edges belong to the cell, the right and bottom ones do not: a cell at 0
        // with width 10 takes x = 0 but not x = 10.
        if (left <= x && x < left + static_cast<double>(cell.width) && top <= y &&
            y < top + static_cast<double>(cell.height))
            return i;
    }
    return -1;
}

// Without a camera the answer is false, which callers cannot tell from a different model.
bool KVTCtrlImageQualitySettings::IsQM1() { return m_pCamera && m_pCamera->IsQM1(); }

bool KVTCtrlImageQualitySettings::IsCropModeOn() { return m_pCamera && m_pCamera->IsCropModeOn(); }
