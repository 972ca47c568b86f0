/*
 * Holds the overlay image's path, opacity, scale, rotation, offsets and visibility, stores them as
 * settings, and reads the image file itself. A setter refuses a value out of range, stores a good
 * one and then announces it to the live view hub; the setters of a single transform value also
 * report a code to the panel's own callback. HEIF files are turned into JPEG by the connected
 * camera's bridge object, so that path needs a camera. The panel registers with the hub when built
 * and withdraws when destroyed.
 */
#include "panels/aids/KVTCtrlOverlaySetting.h"

#include <cstring>
#include <memory>

#include "host/OutsideFile.h"
#include "liveview/HubRegistration.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "session/CKVCamera.h"

namespace {

// Both ends of each range are allowed. The setters and LoadSettings share these limits, so a
// stored value is held to the same rule as a new one.
constexpr std::uint32_t kLargestAlpha = 100;
constexpr std::int32_t kSmallestScale = 25, kLargestScale = 400;
constexpr std::int32_t kLargestRotation = 180;

// The hub's posting operation, when there is a hub.
template <typename Post>
void Announce(Post post)
{
    // Without a hub only the announcement is skipped; the caller has already stored its value.
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        (hub->*post)();
}

}  // namespace

KVTCtrlOverlaySetting::KVTCtrlOverlaySetting() : KVTController(PANEL_ID_OVERLAY_SETTING)
{
    KVTCtrlLiveview::GetInstance()->SetOverlayPanel(this);
}

KVTCtrlOverlaySetting::~KVTCtrlOverlaySetting()
{
    liveview::WithdrawFromHub(this, &KVTCtrlLiveview::GetOverlayPanel, &KVTCtrlLiveview::SetOverlayPanel);
}

void KVTCtrlOverlaySetting::OnNotify(std::uint64_t code, std::uint64_t) { ReportToCallback(code); }

void KVTCtrlOverlaySetting::Enable()
{
    KVTController::Enable();
    ReportToCallback(PANEL_ENABLE);
}

void KVTCtrlOverlaySetting::Disable()
{
    KVTController::Disable();
    ReportToCallback(PANEL_DISABLE);
}

void KVTCtrlOverlaySetting::RegisterSettings()
{
    KVTBase::RegisterSettings();
    // The settings are bound to the members' own storage, so loading writes straight into them.
    // m_bOverlayModeOn is not among them and so is not kept with the others.
    AddSetting(kSettingCString, "m_OverlayImagePath", m_OverlayImagePath, sizeof m_OverlayImagePath, 0);
    AddSetting(kSettingInt32, "m_OverlayAlphaVal", &m_OverlayAlphaVal, sizeof m_OverlayAlphaVal, 0);
    AddSetting(kSettingInt32, "m_OverlayScaleVal", &m_OverlayScaleVal, sizeof m_OverlayScaleVal, 0);
    AddSetting(kSettingInt32, "m_OverlayMoveHorizontalVal", &m_OverlayMoveHorizontalVal,
               sizeof m_OverlayMoveHorizontalVal, 0);
    AddSetting(kSettingInt32, "m_OverlayMoveVerticalVal", &m_OverlayMoveVerticalVal, sizeof m_OverlayMoveVerticalVal,
               0);
    AddSetting(kSettingInt32, "m_OverlayRotateVal", &m_OverlayRotateVal, sizeof m_OverlayRotateVal, 0);
    AddSetting(kSettingBool, "m_OverlayImageOn", &m_OverlayImageOn, sizeof m_OverlayImageOn, 0);
}

void KVTCtrlOverlaySetting::LoadSettings()
{
    // The base class fills the members, so the checks can only follow it. The opacity is compared
    // as unsigned, which lets one test catch both ends: a stored -1 becomes 4294967295 and is
    // above 100. The offsets go unchecked because their setters accept any number.
    KVTController::LoadSettings();
    // The file may hold anything: a value its setter would refuse takes its default, so that it is neither drawn
    // nor saved back.
    if (static_cast<std::uint32_t>(m_OverlayAlphaVal) > kLargestAlpha)
        m_OverlayAlphaVal = kDefaultAlpha;
    if (m_OverlayScaleVal < kSmallestScale || m_OverlayScaleVal > kLargestScale)
        m_OverlayScaleVal = kDefaultScale;
    if (m_OverlayRotateVal < -kLargestRotation || m_OverlayRotateVal > kLargestRotation)
        m_OverlayRotateVal = 0;
}

// True means that the path was stored, not that the file exists or can be read. The terminator
// needs a byte too, so the longest path accepted has kImagePathSize - 1 characters.
bool KVTCtrlOverlaySetting::SetImagePath(const char* path)
{
    // A path that does not fit is refused whole: a shortened one would name another file.
    if (!path || strnlen(path, kImagePathSize) >= kImagePathSize)
        return false;
    std::strcpy(m_OverlayImagePath, path);
    Announce(&KVTCtrlLiveview::NotifyOverlayImagePath);
    return true;
}

// A value out of range is ignored without a report: the old one stays and neither the hub nor the
// callback hears of it. A good one is stored before the announcement, so whoever reads the panel
// in response finds the new value.
void KVTCtrlOverlaySetting::SetAlpha(std::uint32_t alpha)
{
    if (alpha > kLargestAlpha)
        return;
    m_OverlayAlphaVal = static_cast<std::int32_t>(alpha);
    Announce(&KVTCtrlLiveview::NotifyOverlayAlpha);
    OnNotify(LV_NOTIFY_OVERLAY_ALPHA, 0);
}

void KVTCtrlOverlaySetting::SetScale(std::int32_t scale)
{
    if (scale < kSmallestScale || scale > kLargestScale)
        return;
    m_OverlayScaleVal = scale;
    Announce(&KVTCtrlLiveview::NotifyOverlayScale);
    OnNotify(LV_NOTIFY_OVERLAY_SCALE, 0);
}

void KVTCtrlOverlaySetting::SetRotate(std::int32_t degrees)
{
    if (degrees < -kLargestRotation || degrees > kLargestRotation)
        return;
    m_OverlayRotateVal = degrees;
    Announce(&KVTCtrlLiveview::NotifyOverlayRotate);
    OnNotify(LV_NOTIFY_OVERLAY_ROTATE, 0);
}

void KVTCtrlOverlaySetting::SetMoveVertical(std::int32_t offset)
{
    m_OverlayMoveVerticalVal = offset;
    Announce(&KVTCtrlLiveview::NotifyOverlayMoveVertical);
    OnNotify(LV_NOTIFY_OVERLAY_MOVE_VERTICAL, 0);
}

void KVTCtrlOverlaySetting::SetMoveHorizontal(std::int32_t offset)
{
    m_OverlayMoveHorizontalVal = offset;
    Announce(&KVTCtrlLiveview::NotifyOverlayMoveHorizontal);
    OnNotify(LV_NOTIFY_OVERLAY_MOVE_HORIZONTAL, 0);
}

void KVTCtrlOverlaySetting::SetMove(std::int32_t vertical, std::int32_t horizontal)
{
    // Both offsets are in place before the single announcement, so the overlay is not seen moved
    // along one axis only.
    m_OverlayMoveVerticalVal = vertical;
    m_OverlayMoveHorizontalVal = horizontal;
    // The hub hands 515 straight back to the registered overlay panel.
    Announce(&KVTCtrlLiveview::NotifyOverlayMove);
}

void KVTCtrlOverlaySetting::ShowOverlay()
{
    m_OverlayImageOn = 1;
    Announce(&KVTCtrlLiveview::NotifyOverlayOn);
}

void KVTCtrlOverlaySetting::HideOverlay()
{
    m_OverlayImageOn = 0;
    Announce(&KVTCtrlLiveview::NotifyOverlayOff);
}

void KVTCtrlOverlaySetting::OverlayModeOn()
{
    m_bOverlayModeOn = 1;
    Announce(&KVTCtrlLiveview::OverlayModeOn);
}

void KVTCtrlOverlaySetting::OverlayModeOff()
{
    m_bOverlayModeOn = 0;
    Announce(&KVTCtrlLiveview::OverlayModeOff);
}

// Goes through the setters, so the hub and the callback are told of each value separately. The
// image path and the visibility stay as they are.
void KVTCtrlOverlaySetting::ResetTransform()
{
    SetAlpha(kDefaultAlpha);
    SetScale(kDefaultScale);
    SetRotate(0);
    SetMoveVertical(0);
    SetMoveHorizontal(0);
}

bool KVTCtrlOverlaySetting::IsHeifFile(const std::string& path) { return KVTCtrlLiveview::IsHeifPath(path); }

std::optional<std::vector<std::uint8_t>> KVTCtrlOverlaySetting::ReadImageFile(const std::string& path)
{
    // The path is the user's or the settings file's: whatever it names must not hold the host's thread.
    auto read = host::readOutsideFile(path, kImageFileSizeLimit);
    // The read yields either the bytes or some other outcome; whatever the other is, the caller
    // just gets no value. The bytes are moved out rather than copied, as an image may be large.
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read))
        return std::move(*bytes);
    return std::nullopt;
}

// The caller owns the returned array and must free it with delete[]. On failure the result is null
// and *size is left untouched.
std::uint8_t* KVTCtrlOverlaySetting::ReadHeifInJpeg(const std::string& path, long* size)
{
    // Checked before the file is read, since without the bridge the bytes would be of no use.
    if (!m_pCamera || !m_pCamera->m_pRavel)
        return nullptr;
    std::optional<std::vector<std::uint8_t>> file = ReadImageFile(path);
    if (!file || file->empty())
        return nullptr;
    IRavel* bridge = m_pCamera->m_pRavel;
    const long fileSize = static_cast<long>(file->size());
    long length = 0;
    // The first call passes no buffer and only asks for the length; 0 means success. The answer
    // sizes the allocation below, so it must be positive and no larger than the file: for a file
    // of 3,000,000 bytes, a reply of 3,500,000 is refused.
    if (bridge->GetHeifInJpeg(file->data(), fileSize, nullptr, &length) != 0 || length <= 0 || length > fileSize)
        return nullptr;
    // Held by a unique_ptr so that a failing second call frees it; release() hands it to the
    // caller only at the end.
    std::unique_ptr<std::uint8_t[]> jpeg(new std::uint8_t[static_cast<std::size_t>(length)]);
    if (bridge->GetHeifInJpeg(file->data(), fileSize, jpeg.get(), &length) != 0)
        return nullptr;
    if (size)
        *size = length;
    return jpeg.release();
}
