// The live-view hub's core: its lifetime, the frame pipeline, the captured image, the registry of panels, the
// posting operations, the rotation and the fan-out of every code.
#include "panels/liveview/KVTCtrlLiveview.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>

#include "liveview/LiveViewSupport.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/SectionGuard.h"
#include "session/CKVCamera.h"

using liveview::HandTo;

namespace {

// Set by the first hub's constructor and cleared by that same hub's destructor, both by
// compare-and-exchange, so that a further hub neither replaces nor clears the registered one.
std::atomic<KVTCtrlLiveview*> g_instance{nullptr};
// Kept apart from the hub because a controller may be announced before any hub exists.
std::atomic<KVTBase*> g_cameraController{nullptr};

// These strings are the keys of the stored aspect; under another spelling, values already saved
// would no longer be found.
constexpr const char* kAspectXName = "asspectX";
constexpr const char* kAspectYName = "asspectY";
constexpr std::int64_t kHistogramIntervalUs = 1000000;

// The camera properties the live view follows, in the order they join the watched list. The last two are the
// model's focus sizes, from its profile: the first of each selects the rows of the model's focus-point grids.
constexpr const char* kWatchedProperties[] = {
    "LiveViewImageSize", "ImageSize",       "NumberFocusPoint",
    "FocusArea",         "AFMode",          "Zoom",
    "ViveAngleRatio",    "ZoomAFAreaRange", "CropAreaFrameInfo",
    "ThroughImageZoom",  "MFAssistMode",    "DigitalTeleconverter",
    "FocusAreaCustom",   "FocusSizeSingle", "FocusSizeZone",
};

// Both bounds are allowed: 1 and 100 pass, 0.5 and 101 do not, nor does a NaN or an infinity.
bool SaneAspect(float value) { return std::isfinite(value) && value >= 1.0f && value <= 100.0f; }

// The orientation an announced image carries in the low 32 bits of its value field.
std::uint32_t Orientation(const CCameraData* image)
{
    return image ? static_cast<std::uint32_t>(image->kind & 0xFFFFFFFFu) : 0;
}

}  // namespace

// Nothing is stored here, because the constructor registers the new hub itself.
KVTCtrlLiveview* KVTCtrlLiveview::GetInstance()
{
    if (KVTCtrlLiveview* hub = Current())
        return hub;
    return new KVTCtrlLiveview();
}

KVTCtrlLiveview* KVTCtrlLiveview::Current() { return g_instance.load(); }

KVTCtrlLiveview::KVTCtrlLiveview()
    : KVTController(PANEL_ID_LIVEVIEW), m_LiveViewImage(std::make_unique<std::uint8_t[]>(kLiveViewBufferSize)),
      m_HoldImage(std::make_unique<std::uint8_t[]>(kLiveViewBufferSize))
{
    KVTCtrlLiveview* none = nullptr;
    // A controller made before the process-wide hub registered with none: this hub takes it up, and the
    // controller's withdrawal when it goes finds it here.
    if (g_instance.compare_exchange_strong(none, this))
        m_pCameraControllerPanel = g_cameraController.load();
}

KVTCtrlLiveview::~KVTCtrlLiveview()
{
    m_pOverlayPanel = nullptr;
    ReleaseCapturedImage();
    KVTCtrlLiveview* self = this;
    // The exchange succeeds only if this hub is the registered one. It comes before the release
    // below, which may destroy the panel, whose destructor asks for the current hub.
    g_instance.compare_exchange_strong(self, nullptr);
    // The reference the registration took; the panel's own withdrawal finds no hub any more.
    if (KVTCtrlLiveViewSwitchAndZoom* panel = std::exchange(m_pSwitchAndZoomPanel, nullptr))
        panel->Release();
}

void KVTCtrlLiveview::Enable()
{
    KVTController::Enable();
    ReportToCallback(PANEL_ENABLE);
}

void KVTCtrlLiveview::Disable()
{
    KVTController::Disable();
    ReportToCallback(PANEL_DISABLE);
}

void KVTCtrlLiveview::CollectMonitorProperties(PropKeyList& watched)
{
    for (const char* name : kWatchedProperties)
        AddMonitorProperty(watched, name, false);
}

void KVTCtrlLiveview::RegisterSettings()
{
    KVTBase::RegisterSettings();
    AddSetting(kSettingBytes, kAspectXName, &m_fAspectX, sizeof m_fAspectX, 0);
    AddSetting(kSettingBytes, kAspectYName, &m_fAspectY, sizeof m_fAspectY, 0);
}

void KVTCtrlLiveview::LoadSettings()
{
    // Loads straight into the registered members, so the check has to follow.
    KVTController::LoadSettings();
    // The stored bytes are the file's: a value no aspect can have (not finite, below 1, huge) is not kept.
    if (!SaneAspect(m_fAspectX) || !SaneAspect(m_fAspectY)) {
        // Both are replaced even if only one is bad: a stored 0.5 by 3 becomes 4 by 3, since half
        // a ratio means nothing.
        m_fAspectX = 4.0f;
        m_fAspectY = 3.0f;
    }
}

// ---- Registration ----

void KVTCtrlLiveview::SetHistogramPanel(KVTBase* panel) { m_pHistogramPanel = panel; }

void KVTCtrlLiveview::SetLiveviewNavPanel(KVTCtrlLiveviewNav* panel) { m_pLiveviewNavPanel = panel; }

void KVTCtrlLiveview::SetLiveImagePanel(KVTBase* panel) { m_pLiveImagePanel = panel; }

void KVTCtrlLiveview::SetSwitchAndZoomPanel(KVTCtrlLiveViewSwitchAndZoom* panel)
{
    if (panel)
        panel->AddRef();
    m_pSwitchAndZoomPanel = panel;
}

void KVTCtrlLiveview::SetOverlayPanel(KVTBase* panel) { m_pOverlayPanel = panel; }

void KVTCtrlLiveview::SetFocusSettingPanel(KVTBase* panel) { m_pFocusSettingPanel = panel; }

void KVTCtrlLiveview::SetGuidelinePanel(KVTBase* panel) { m_pGuidelinePanel = panel; }

void KVTCtrlLiveview::SetWhiteBlackWarnPanel(KVTBase* panel) { m_pWhiteBlackWarnPanel = panel; }

void KVTCtrlLiveview::SetSequentialShootingPanel(KVTBase* panel) { m_pSequentialShootingPanel = panel; }

void KVTCtrlLiveview::SetAFAreaPanel(KVTBase* panel) { m_pAFAreaPanel = panel; }

void KVTCtrlLiveview::SetCameraControllerPanel(KVTBase* panel) { m_pCameraControllerPanel = panel; }

void KVTCtrlLiveview::AnnounceCameraController(KVTBase* controller)
{
    // Stored before the hub is looked for. If none is found, a hub registering later reads this
    // pointer in its constructor; in the opposite order a hub made between the two steps could
    // miss the controller.
    g_cameraController.store(controller);
    if (KVTCtrlLiveview* hub = Current())
        hub->SetCameraControllerPanel(controller);
}

void KVTCtrlLiveview::WithdrawCameraController(const KVTBase* controller)
{
    KVTBase* announced = const_cast<KVTBase*>(controller);
    // Clears the announcement only while it still names this controller. If a second one was
    // announced meanwhile, the first one's withdrawal leaves it in place, both here and in the
    // hub. The exchange needs a non-const pointer, hence the cast; the object is not touched.
    g_cameraController.compare_exchange_strong(announced, nullptr);
    if (KVTCtrlLiveview* hub = Current(); hub && hub->GetCameraControllerPanel() == controller)
        hub->SetCameraControllerPanel(nullptr);
}

// Panels are kept as plain KVTBase pointers and asked for their role at each use. The result is
// null when none is registered or the panel does not implement the role, so callers test it.
LiveViewFocusSettingRole* KVTCtrlLiveview::FocusSetting() const
{
    return dynamic_cast<LiveViewFocusSettingRole*>(m_pFocusSettingPanel);
}

LiveViewSequentialShootingRole* KVTCtrlLiveview::SequentialShooting() const
{
    return dynamic_cast<LiveViewSequentialShootingRole*>(m_pSequentialShootingPanel);
}

LiveViewOverlayRole* KVTCtrlLiveview::Overlay() const { return dynamic_cast<LiveViewOverlayRole*>(m_pOverlayPanel); }

LiveViewAFAreaRole* KVTCtrlLiveview::AFArea() const { return dynamic_cast<LiveViewAFAreaRole*>(m_pAFAreaPanel); }

LiveViewCameraControllerRole* KVTCtrlLiveview::CameraController() const
{
    return dynamic_cast<LiveViewCameraControllerRole*>(m_pCameraControllerPanel);
}

// ---- Posting operations ----

void KVTCtrlLiveview::NotifyOverlayImagePath() { OnNotify(LV_NOTIFY_OVERLAY_IMAGE_PATH, 0); }
void KVTCtrlLiveview::NotifyOverlayAlpha() { OnNotify(LV_NOTIFY_OVERLAY_ALPHA, 0); }
void KVTCtrlLiveview::NotifyOverlayOff() { OnNotify(LV_NOTIFY_OVERLAY_OFF, 0); }
void KVTCtrlLiveview::NotifyOverlayOn() { OnNotify(LV_NOTIFY_OVERLAY_ON, 0); }
void KVTCtrlLiveview::NotifyOverlayScale() { OnNotify(LV_NOTIFY_OVERLAY_SCALE, 0); }
void KVTCtrlLiveview::NotifyOverlayMoveVertical() { OnNotify(LV_NOTIFY_OVERLAY_MOVE_VERTICAL, 0); }
void KVTCtrlLiveview::NotifyOverlayMoveHorizontal() { OnNotify(LV_NOTIFY_OVERLAY_MOVE_HORIZONTAL, 0); }
void KVTCtrlLiveview::NotifyOverlayRotate() { OnNotify(LV_NOTIFY_OVERLAY_ROTATE, 0); }
void KVTCtrlLiveview::NotifyGuidelineOn() { OnNotify(LV_NOTIFY_GUIDELINE_ON, 0); }
void KVTCtrlLiveview::NotifyGuidelineOff() { OnNotify(LV_NOTIFY_GUIDELINE_OFF, 0); }
void KVTCtrlLiveview::NotifyGuidelineColor() { OnNotify(LV_NOTIFY_GUIDELINE_COLOR, 0); }

// Goes to the overlay panel alone: neither the hub's callback nor the other panels hear of it.
void KVTCtrlLiveview::NotifyOverlayMove() { HandTo(m_pOverlayPanel, LV_NOTIFY_OVERLAY_MOVE); }

void KVTCtrlLiveview::OverlayModeOn()
{
    // Set before the code goes out, so a receiver that asks the hub already sees the new mode.
    // OverlayModeOff keeps the same order.
    m_bOverlayMode = 1;
    OnNotify(LV_NOTIFY_OVERLAY_MODE_ON, 0);
}

void KVTCtrlLiveview::OverlayModeOff()
{
    m_bOverlayMode = 0;
    OnNotify(LV_NOTIFY_OVERLAY_MODE_OFF, 0);
}

void KVTCtrlLiveview::NotifyWhiteBlackWarnOn()
{
    OnNotify(LV_NOTIFY_WHITE_BLACK_WARN_ON, 0);
    // PassOn stops early when the callback returns a negative number; this direct call reaches a
    // shown histogram panel even then. Otherwise the panel has had the code from PassOn already,
    // so handling it twice must do no harm.
    if (m_pHistogramPanel && m_pHistogramPanel->GetShowCtrl())
        HandTo(m_pHistogramPanel, LV_NOTIFY_WHITE_BLACK_WARN_ON);
}

void KVTCtrlLiveview::NotifyWhiteBlackWarnOff()
{
    OnNotify(LV_NOTIFY_WHITE_BLACK_WARN_OFF, 0);
    if (m_pHistogramPanel && m_pHistogramPanel->GetShowCtrl())
        HandTo(m_pHistogramPanel, LV_NOTIFY_WHITE_BLACK_WARN_OFF);
}

void KVTCtrlLiveview::SetLiveViewSwitch(std::uint8_t& which, bool on, std::uint64_t code)
{
    // The three switches exclude each other: one turned on clears the other two.
    if (on)
        m_bLiveViewSwitch1 = m_bLiveViewSwitch2 = m_bLiveViewSwitch3 = 0;
    // Has to follow the clearing, because the reference names one of those three flags. Turning
    // switch 2 on while switch 1 is on first zeroes all three, then sets the second. Turning a
    // switch off leaves the others alone.
    which = on ? 1 : 0;
    OnNotify(code, 0);
}

void KVTCtrlLiveview::LiveViewSwitch1On() { SetLiveViewSwitch(m_bLiveViewSwitch1, true, LV_NOTIFY_SWITCH1_ON); }
void KVTCtrlLiveview::LiveViewSwitch1Off() { SetLiveViewSwitch(m_bLiveViewSwitch1, false, LV_NOTIFY_SWITCH1_OFF); }
void KVTCtrlLiveview::LiveViewSwitch2On() { SetLiveViewSwitch(m_bLiveViewSwitch2, true, LV_NOTIFY_SWITCH2_ON); }
void KVTCtrlLiveview::LiveViewSwitch2Off() { SetLiveViewSwitch(m_bLiveViewSwitch2, false, LV_NOTIFY_SWITCH2_OFF); }
void KVTCtrlLiveview::LiveViewSwitch3On() { SetLiveViewSwitch(m_bLiveViewSwitch3, true, LV_NOTIFY_SWITCH3_ON); }
void KVTCtrlLiveview::LiveViewSwitch3Off() { SetLiveViewSwitch(m_bLiveViewSwitch3, false, LV_NOTIFY_SWITCH3_OFF); }

void KVTCtrlLiveview::SetAFMode(long mode)
{
    // An unchanged mode posts nothing, so a receiver that sets the same mode again cannot start an
    // endless round.
    if (mode == m_lAFMode)
        return;
    m_lAFMode = mode;
    OnNotify(LV_NOTIFY_AF_MODE_CHANGED, 0);
}

void KVTCtrlLiveview::SetAspect(float x, float y)
{
    if (x == m_fAspectX && y == m_fAspectY)
        return;
    m_fAspectX = x;
    m_fAspectY = y;
    OnNotify(LV_NOTIFY_ASPECT_CHANGED, 0);
}

void KVTCtrlLiveview::GetAspect(float* x, float* y) const
{
    if (x)
        *x = m_fAspectX;
    if (y)
        *y = m_fAspectY;
}

// Pairs with NotifyCameraFree: a caller that sends the disable code has to send the enable code on
// every way out, or the controls stay disabled.
void KVTCtrlLiveview::NotifyCameraBusy()
{
    if (m_pCamera)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
}

void KVTCtrlLiveview::NotifyCameraFree()
{
    if (m_pCamera)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

// ---- The captured image ----

CameraDataRef KVTCtrlLiveview::GetCapturedImage()
{
    // The reference is copied under the lock, so the caller's image stays alive when a new one
    // replaces it.
    SectionGuard hold(m_csCapturedImage);
    return m_pCapturedImage;
}

// The caller owns the returned copy and gives it back through FreeCapturedImageCopy, which matches
// the array allocation here. With no image, or an empty one, it returns null and sets the size to
// 0.
std::uint8_t* KVTCtrlLiveview::GetCapturedImageData(long* size)
{
    // A copy, made under the lock: the held image may be replaced on another thread as soon as it is left.
    SectionGuard hold(m_csCapturedImage);
    const CCameraData* image = m_pCapturedImage.get();
    if (!image || !image->GetData() || image->GetSize() == 0) {
        if (size)
            *size = 0;
        return nullptr;
    }
    auto* copy = new std::uint8_t[image->GetSize()];
    std::memcpy(copy, image->GetData(), image->GetSize());
    if (size)
        *size = static_cast<long>(image->GetSize());
    return copy;
}

void KVTCtrlLiveview::FreeCapturedImageCopy(std::uint8_t* copy) { delete[] copy; }

long KVTCtrlLiveview::GetCapturedImageSize()
{
    SectionGuard hold(m_csCapturedImage);
    return m_pCapturedImage ? static_cast<long>(m_pCapturedImage.get()->GetSize()) : 0;
}

// Reads the held image itself, not m_nImageRotation, which HandleFrame sets to 0 once live-view
// frames arrive.
std::uint64_t KVTCtrlLiveview::GetCapturedImageRotation()
{
    SectionGuard hold(m_csCapturedImage);
    return Orientation(m_pCapturedImage.get());
}

void KVTCtrlLiveview::ReleaseCapturedImage()
{
    // Declared outside the locked block, so the last reference, and with it the image, is let go
    // only after the lock is left.
    CameraDataRef gone;
    {
        SectionGuard hold(m_csCapturedImage);
        gone = std::move(m_pCapturedImage);
    }
}

// ---- Rotation ----

void KVTCtrlLiveview::RotateLiveView(bool liveViewShown)
{
    // The captured image's orientation counts while its picture is shown: live view off, and no live view when it
    // was taken (as far as the controller knows).
    LiveViewCameraControllerRole* controller = CameraController();
    const bool imageCounts = !liveViewShown && !(controller && controller->IsLiveViewOnAtShot());
    // Rotation counts in steps from 0 to 3 and wraps, so 3 is followed by 0. With the step going
    // from 1 to 2 and an image orientation of 3, the displayed rotation is (2 + 3) % 4 = 1 when
    // the image counts, and 2 when it does not.
    m_nRotation = (m_nRotation + 1) % 4;
    std::uint32_t imageRotation = 0;
    {
        // Only the read is locked: the codes below run panel and callback code, which may ask the
        // hub for the captured image.
        SectionGuard hold(m_csCapturedImage);
        imageRotation = m_nImageRotation;
    }
    m_nDisplayRotation = imageCounts ? (m_nRotation + imageRotation) % 4 : m_nRotation;
    OnNotify(LV_NOTIFY_DISPLAY_ROTATION, 0);
    NotifyNavigatorRotation();
}

// Sets the same two values as RotateLiveView, but to a given step and without posting any code; a
// caller that wants the display to follow posts one itself.
void KVTCtrlLiveview::SetRotation(std::uint32_t step, bool withImage)
{
    m_nRotation = step % 4;
    std::uint32_t imageRotation = 0;
    {
        SectionGuard hold(m_csCapturedImage);
        imageRotation = m_nImageRotation;
    }
    m_nDisplayRotation = withImage ? (m_nRotation + imageRotation) % 4 : m_nRotation;
}

void KVTCtrlLiveview::NotifyNavigatorRotation() { HandTo(m_pLiveviewNavPanel, LV_NOTIFY_ROTATION_CHANGED); }

// ---- Other state ----

bool KVTCtrlLiveview::IsLiveViewRunning()
{
    const bool running = m_pCamera && m_pCamera->IsBridgeLiveViewOn();
    // The answer comes from the camera at each call; the member only keeps the latest one.
    m_bLiveViewRunning = running ? 1 : 0;
    return running;
}

void KVTCtrlLiveview::ResetFocusAreaModeFlags()
{
    m_bFocusAreaMode = m_bFocusAreaModeRequested = m_bLiveViewStartedForFocusArea = m_bStoppingLiveView = 0;
}

void KVTCtrlLiveview::SetNavMarker(int x, int y)
{
    m_nNavMarkerX = x;
    m_nNavMarkerY = y;
    // The code carries no position, so the marker is stored first for the navigator to read back.
    HandTo(m_pLiveviewNavPanel, LV_NOTIFY_NAV_MARKER_MOVED);
}

void KVTCtrlLiveview::GetNavMarker(int* x, int* y) const
{
    if (x)
        *x = m_nNavMarkerX;
    if (y)
        *y = m_nNavMarkerY;
}

bool KVTCtrlLiveview::IsOverlayHeifFile(const char* path) { return path && IsHeifPath(path); }

bool KVTCtrlLiveview::IsHeifPath(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    // Takes everything from the last dot on, so "a.heic.jpg" gives ".jpg" and does not match,
    // while "IMG.HIF" becomes ".hif" and does. A dot in a folder name is harmless: "x.heic/file"
    // gives ".heic/file".
    std::string extension = path.substr(dot);
    // The unsigned parameter matters: passing tolower a negative char, as bytes of non-ASCII names
    // can be, is undefined.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".hif" || extension == ".heif" || extension == ".heic";
}

std::uint8_t* KVTCtrlLiveview::ReadOverlayHeifInJpeg(const char* path, long* size)
{
    LiveViewOverlayRole* overlay = Overlay();
    // On this early return the size is not written, so callers go by the null pointer.
    if (!overlay || !path)
        return nullptr;
    return overlay->ReadHeifInJpeg(std::string(path), size);
}

// ---- Codes ----

void KVTCtrlLiveview::OnNotify(std::uint64_t code, std::uint64_t param)
{
    switch (code) {
    case NOTIFY_LIVEVIEW_FRAME: HandleFrame(); return;
    case NOTIFY_DISCONNECTED: HandleDisconnected(); break;
    case NOTIFY_CONNECTED: m_bLiveViewStopped = 0; break;
    case NOTIFY_CAMERA_SETTINGS_CHANGED: HandleSettingsChanged(); break;
    case NOTIFY_IMAGE_CAPTURED: HandleCapturedImage(param); return;
    case NOTIFY_LIVEVIEW_RUNNING: HoldFrame(); break;
    case LV_NOTIFY_FOCUS_AREA_MODE_ENTERED:
    case LV_NOTIFY_FOCUS_AREA_MODE_LEFT:
        HandTo(m_pSwitchAndZoomPanel, code);
        HandTo(m_pLiveviewNavPanel, code);
        HandTo(m_pFocusSettingPanel, code);
        break;
    case LV_NOTIFY_LIVEVIEW_STARTED:
        // Lets frames through again; until then HandleFrame fetches them but passes none on.
        m_bLiveViewStopped = 0;
        HandTo(m_pLiveviewNavPanel, code);
        HandTo(m_pFocusSettingPanel, code);
        HandTo(m_pSequentialShootingPanel, code);
        HandTo(m_pSwitchAndZoomPanel, code);
        break;
    case LV_NOTIFY_LIVEVIEW_STOPPED: {
        // Brings back the held image's orientation, which the first live-view frame had set to 0,
        // now that the still picture may be shown again. The block ends before the panels are
        // called, so none of them runs with the lock held.
        SectionGuard hold(m_csCapturedImage);
        m_nImageRotation = Orientation(m_pCapturedImage.get());
    }
        m_bLiveViewStopped = 1;
        HandTo(m_pLiveviewNavPanel, code);
        HandTo(m_pSwitchAndZoomPanel, code);
        HandTo(m_pSequentialShootingPanel, code);
        break;
    case LV_NOTIFY_OPERATION_AREA_MODE_ENTERED:
    case LV_NOTIFY_OPERATION_AREA_MODE_LEFT:
        HandTo(m_pSwitchAndZoomPanel, code);
        HandTo(m_pLiveviewNavPanel, code);
        break;
    default: break;
    }
    PassOn(code);
}

void KVTCtrlLiveview::HandleFrame()
{
    bool passed = false;
    {
        SectionGuard hold(m_csLiveView);
        std::memset(m_LiveViewImage.get(), 0, kLiveViewBufferSize);
        // Goes in as the buffer's capacity and comes back as the frame's size.
        long size = kLiveViewBufferSize;
        const long result = m_pCamera ? m_pCamera->GetLiveViewImage(m_LiveViewImage.get(), &size) : -1;
        const bool fetched = result == 0 && size > 0 && size <= kLiveViewBufferSize;
        // A refused frame leaves no size behind: the bridge reports the size of a frame too large for the buffer.
        m_LiveViewImageSize = fetched ? size : 0;
        // A frame that arrives after the stop is still kept in the buffer but not announced, so a
        // late one cannot draw over what is shown once live view has ended.
        passed = fetched && !m_bLiveViewStopped;
    }
    if (!passed)
        return;
    bool orientationCleared = false;
    {
        SectionGuard hold(m_csCapturedImage);
        // The captured image's orientation does not apply to live-view frames. Only the first
        // frame after it was set finds it nonzero, so the rotation code goes out once rather than
        // with each frame.
        if (m_nImageRotation != 0) {
            m_nImageRotation = 0;
            orientationCleared = true;
        }
    }
    // Posted after the lock is left and ahead of the frame, so receivers can settle the
    // orientation before they draw.
    if (orientationCleared)
        OnNotify(LV_NOTIFY_DISPLAY_ROTATION, 0);
    PassOn(NOTIFY_LIVEVIEW_FRAME);
}

void KVTCtrlLiveview::HandleCapturedImage(std::uint64_t param)
{
    auto* image = reinterpret_cast<CCameraData*>(static_cast<std::uintptr_t>(param));
    // Outlives the lock, also on the early return below, so the old image is freed outside it.
    CameraDataRef previous;
    {
        SectionGuard hold(m_csCapturedImage);
        previous = std::move(m_pCapturedImage);
        // An announcement without usable data still drops the old image, and no code is passed on.
        if (!image || !image->GetData() || image->GetSize() == 0)
            return;
        // The pointer in the parameter is only lent for this call, so the hub takes a reference of
        // its own. Receivers get the bare code and fetch the picture through GetCapturedImage.
        m_pCapturedImage = CameraDataRef::Retain(image);
        m_nImageRotation = Orientation(image);
    }
    PassOn(NOTIFY_IMAGE_CAPTURED);
}

void KVTCtrlLiveview::HoldFrame()
{
    // While zoomed, the frame held earlier is kept, so the hold buffer is filled only from
    // unzoomed frames.
    if (m_nZoom != kZoomUnzoomed)
        return;
    SectionGuard hold(m_csLiveView);
    const std::size_t n = static_cast<std::size_t>(
        std::clamp<std::int64_t>(m_LiveViewImageSize, 0, kLiveViewBufferSize));
    // The size stored below is that of the whole buffer, so a reader also takes the bytes behind
    // the frame; they are zeroed lest remains of a longer, earlier frame follow the new one. With
    // no frame, n is 0 and the whole buffer is cleared.
    std::memset(m_HoldImage.get() + n, 0, kLiveViewBufferSize - n);
    std::memcpy(m_HoldImage.get(), m_LiveViewImage.get(), n);
    m_HoldImageSize = kLiveViewBufferSize;
}

void KVTCtrlLiveview::HandleDisconnected()
{
    m_bLiveViewStopped = 0;
    if (m_pCamera && m_pCamera->m_pRavel)
        m_pCamera->m_pRavel->SetCanShoot(true);
    ReleaseCapturedImage();
    SetZoom(kZoomUnzoomed, false, true, true, 0);
    // RotateLiveView adds one step, so 3 becomes (3 + 1) % 4 = 0: the rotation returns to its
    // start through the usual path, which also posts the rotation codes.
    m_nRotation = m_nDisplayRotation = 3;
    RotateLiveView(false);
    if (m_pCamera) {
        m_pCamera->m_throughImageZoom = 1;
        m_pCamera->SetForceEqualZoom(false, false);
    }
    ResetModeAndGeometry();
}

// Shared by a disconnection and ResetDisplayState. It only sets members and posts no code, so what
// is displayed follows only once some other code makes the receivers read the state again.
void KVTCtrlLiveview::ResetModeAndGeometry()
{
    // The chosen picture aspect is a setting of the user's, kept across cameras; everything else starts afresh.
    ResetFocusAreaModeFlags();
    // Cleared directly rather than through the Off methods, which would post a code for each
    // switch.
    m_bOverlayMode = m_bLiveViewSwitch1 = m_bLiveViewSwitch2 = m_bLiveViewSwitch3 = 0;
    m_bOperationAreaMode = m_bOperationAreaModeRequested = m_bLiveViewStartedForOperationArea = 0;
    m_bLiveViewStopped = 0;
    m_lFocusMode = kFocusModeAFS;
    m_fGridAreaX = m_fGridAreaY = m_fGridAreaWidth = m_fGridAreaHeight = 0;
    m_lFocusFrameUnit = 0;
    m_lThroughImageZoom = 1;
    m_dViewWidth = m_dViewHeight = 0;
    m_dVisibleBottom = m_dVisibleLeft = m_dVisibleWidth = m_dVisibleHeight = 0;
    m_dNavTopRatio = m_dNavLeftRatio = 0;
    m_nZoomPosX = m_nZoomPosY = 0;
    m_SavedZoomPos[0] = m_SavedZoomPos[1] = 0;
    m_nDefaultGridColumns = m_nDefaultGridRows = 0;
    // The view's aspect, unlike m_fAspectX and m_fAspectY, is not a stored setting and goes back
    // to 4 by 3.
    m_fViewAspectX = 4.0f;
    m_fViewAspectY = 3.0f;
    m_nAFAreaPointX = m_nAFAreaPointY = 0;
    m_lAFMode = kAFModeSingle;
    m_fFocusFrameX = m_fFocusFrameY = m_fFocusFrameWidth = m_fFocusFrameHeight = 0;
    m_lLiveViewImageSizeRequest = 0;
    m_nZoomPosLimitX = m_nZoomPosLimitY = 0;
    m_dImageAreaRatioX = m_dImageAreaRatioY = 1.0;
}

long KVTCtrlLiveview::ResetDisplayState()
{
    ResetModeAndGeometry();
    return 0;
}

void KVTCtrlLiveview::HandleSettingsChanged()
{
    // While one of these modes is on, the hub does not follow the camera's settings, so zoom and
    // position stay as the mode left them.
    if (m_bFocusAreaMode || m_bOperationAreaMode || !m_pCamera)
        return;
    {
        // Clearing and refilling share one lock, so nobody who takes it finds the zoom
        // descriptions missing. The others are fetched again when FindPropDesc needs them.
        SectionGuard hold(m_csDescCache);
        ClearDevicePropDescMap(m_DescCache);
        UpdateZoomDescriptions(m_DescCache);
    }
    if (m_pCamera->IsLiveviewSeamlessSupport()) {
        if (!IsLiveViewRunning())
            return;
        DevicePropValueMap props;
        // The names placed in the map are the request; the camera's answers come back in the same
        // entries.
        for (const char* name : {"FocusArea", "ImageSize"})
            props[name].SetEmptyAlloc();
        m_pCamera->GetDeviceProps(props, true);
        // The hub follows a zoom the camera changed, never the one a block read before its own zoom write holds:
        // following that would take back the zoom just written.
        long zoom = 0;
        if (!m_pCamera->IsForceEqualZoom() && m_pCamera->GetCachedThroughImageZoom(&zoom)) {
            m_pCamera->m_throughImageZoom = zoom;
            SyncZoomFromCamera(zoom);
        }
        const DevicePropValue& area = props["FocusArea"];
        const DevicePropValue& size = props["ImageSize"];
        // Each entry has its own result and kind. Both are tested before the typed getters, and
        // both properties are needed: the position is worked out from the area together with the
        // image size.
        if (area.m_lResult == 0 && size.m_lResult == 0 && area.Kind() == kPropKindFocusArea &&
            size.Kind() == kPropKindLong)
            SetZoomPositionFromFocusArea(*area.GetFocusArea(), size.GetLong());
        return;
    }
    long through = 1;
    // A failed read counts as 1, the unzoomed value.
    if (m_pCamera->GetThroughImageZoom(&through) != 0)
        through = 1;
    // The camera left its zoom by itself: the hub follows.
    if (IsLiveViewRunning() && through == 1 && m_lThroughImageZoom != 1)
        SetZoom(kZoomUnzoomed, true, true, false, 0);
}

// The last step for a code: the hub's callback first, then the navigator, the live image and the
// histogram. A negative answer from the callback ends the round before any panel is reached. The
// callback runs outside the try block, so what it throws goes on to the caller.
void KVTCtrlLiveview::PassOn(std::uint64_t code)
{
    if (m_pCallback && m_pCallback(static_cast<long>(code), m_pCallbackContext, 0, 0) < 0)
        return;
    try {
        // OnNotify gave these four codes to the navigator before the callback ran; handing them
        // over again would make it act twice.
        const bool navigatorHadIt = code == LV_NOTIFY_FOCUS_AREA_MODE_ENTERED ||
                                    code == LV_NOTIFY_FOCUS_AREA_MODE_LEFT || code == LV_NOTIFY_LIVEVIEW_STARTED ||
                                    code == LV_NOTIFY_LIVEVIEW_STOPPED;
        if (!navigatorHadIt)
            HandTo(m_pLiveviewNavPanel, code);
        if (code == NOTIFY_LIVEVIEW_FRAME)
            HandTo(m_pLiveImagePanel, code);
        if (!m_pHistogramPanel || !m_pHistogramPanel->GetShowCtrl())
            return;
        if (code == NOTIFY_LIVEVIEW_FRAME) {
            // The histogram sees at most one frame a second.
            const std::int64_t now = liveview::SystemMicroseconds();
            m_tLastFrame = now;
            // Measured from the last frame the histogram got, not from the last one seen. After
            // one at 5,000,000, a frame at 5,900,000 is skipped and one at 6,000,000 passes.
            if (now - m_tLastHistogramFrame < kHistogramIntervalUs)
                return;
            m_tLastHistogramFrame = now;
            HandTo(m_pHistogramPanel, code);
        } else if (code == LV_NOTIFY_WHITE_BLACK_WARN_ON || code == LV_NOTIFY_WHITE_BLACK_WARN_OFF ||
                   code == LV_NOTIFY_HOST_CODE || code == NOTIFY_IMAGE_CAPTURED) {
            HandTo(m_pHistogramPanel, code);
        }
    } catch (...) {
        // A panel's failure ends this code's round; the hub goes on with the next one.
    }
}
