// What differs from one camera model to another, asked in one place. Each capability predicate is false without
// a model profile or a connected camera. The connection is asked of the bridge before the profile lock is taken
// and never under it: the bridge raises its disconnection with its own locks held, and the handler takes the
// profile lock to drop the profile.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "SectionGuard.h"
#include "models/CKVCameraDependent.h"
#include "platform/TextFields.h"
#include "platform/Threads.h"
#include "session/CKVCamera.h"

namespace {

// Answers questions about the connected camera from the model profile, the device information, the
// capability calls or their cached result, and the session's owner and bridge. Bit questions pass
// through ProfileBit and typed ones through PROFILE_VALUE; both fall back to a fixed answer
// instead of reporting an error. A caller therefore cannot tell a feature that is not supported
// from a camera that is not connected.
constexpr long kReleaseModeCancel = 15;
constexpr unsigned long kDefaultGetCommandIntervalMs = 300;

}  // namespace

// Looks at the profile twice. The first look spares a session without a profile the question to
// the bridge; the second is needed because the profile may be dropped while no lock is held.
bool CKVCamera::ProfileBit(int bit)
{
    {
        SectionGuard lock(m_csCameraDependent);
        if (!m_pCameraDependent)
            return false;
    }
    if (!IsCameraConnect())
        return false;
    SectionGuard lock(m_csCameraDependent);
    return m_pCameraDependent && m_pCameraDependent->HasCapability(bit);
}

namespace {

// A profile value read under the profile lock, or the default without a profile or a connected camera.
template <typename Read, typename T>
T profileValue(RavelCriticalSection& section, CKVCameraDependent*& profile, bool connected, Read read, T fallback)
{
    // The profile comes in as a reference to the pointer, so it is read here under the lock and
    // not when the arguments are evaluated. The read runs under the lock too and must not call the
    // bridge. T follows from the fallback alone.
    SectionGuard lock(section);
    if (!profile || !connected)
        return fallback;
    return read(*profile);
}

}  // namespace

// IsCameraConnect() stands in the argument list, so it has returned before profileValue takes the
// lock. The lambda captures nothing: expr can use p but no local variable.
#define PROFILE_VALUE(expr, fallback)                                                                                  \
    profileValue(                                                                                                      \
        m_csCameraDependent, m_pCameraDependent, IsCameraConnect(), [](const CKVCameraDependent& p) { return expr; },  \
        fallback)

// The bit numbers are an agreement with HasCapability and have gaps: 25 is followed by 28, 31 by
// 64 and 67 by 69. A new predicate needs the number the profile uses, not the next one in the
// list.
bool CKVCamera::IsAFSettingsPerFocusMode() { return ProfileBit(0); }
bool CKVCamera::IsBackupSettingsSupport() { return ProfileBit(1); }
bool CKVCamera::IsCropModeSupport() { return ProfileBit(2); }
bool CKVCamera::IsFoldernameSuffixSupport() { return ProfileBit(3); }
bool CKVCamera::IsWideDynamicRangeSupport() { return ProfileBit(4); }
bool CKVCamera::IsShadowingSupport() { return ProfileBit(5); }
bool CKVCamera::IsBlackImageToneSupport() { return ProfileBit(6); }
bool CKVCamera::IsSportsFinderModeSupport() { return ProfileBit(7); }
bool CKVCamera::IsReleaseStatusExSupport() { return ProfileBit(8); }
bool CKVCamera::IsFocusAreaSizeLimitSupport() { return ProfileBit(9); }
bool CKVCamera::IsNumberFocusPointSmallEx() { return ProfileBit(10); }
bool CKVCamera::IsNumberFocusPointLargeEx() { return ProfileBit(11); }
bool CKVCamera::IsFocusAreaNeedStopLiveView() { return ProfileBit(12); }
bool CKVCamera::IsSmoothSkinEffectSupport() { return ProfileBit(13); }
bool CKVCamera::IsCustomWBSupport() { return ProfileBit(14); }
bool CKVCamera::IsFocusLimiterPosSupport() { return ProfileBit(15); }
bool CKVCamera::IsBlueEffectSupport() { return ProfileBit(16); }
bool CKVCamera::IsColorMonochromeSupport() { return ProfileBit(17); }
bool CKVCamera::IsWBColorTempKelvinKeys() { return ProfileBit(18); }
bool CKVCamera::IsClarityModeSupport() { return ProfileBit(19); }
bool CKVCamera::IsGrainEffectExSupport() { return ProfileBit(20); }
bool CKVCamera::IsTempPCPriorityModeSupport() { return ProfileBit(21); }
bool CKVCamera::IsRAWCompressionSupport() { return ProfileBit(22); }
bool CKVCamera::IsPerformanceSettingsSupport() { return ProfileBit(23); }
bool CKVCamera::IsFeatureBit24Support() { return ProfileBit(24); }
bool CKVCamera::IsAELockSeparate() { return ProfileBit(25); }
bool CKVCamera::IsExtendedPropertyModel() { return ProfileBit(28); }
bool CKVCamera::IsCapModeSupport() { return ProfileBit(29); }
bool CKVCamera::IsSetDriveModeSupport() { return ProfileBit(30); }
bool CKVCamera::IsReleaseExSupport() { return ProfileBit(31); }
bool CKVCamera::IsLiveviewSeamlessSupport() { return ProfileBit(64); }
bool CKVCamera::IsSubjectDetectionSettingSupport() { return ProfileBit(65); }
bool CKVCamera::IsLensZoomPosSupport() { return ProfileBit(66); }
bool CKVCamera::IsLensZoomSpeedSupport() { return ProfileBit(67); }
bool CKVCamera::IsImageFormatSupport() { return ProfileBit(69); }
bool CKVCamera::IsDigitalTeleconverterSupport() { return ProfileBit(70); }
bool CKVCamera::IsLiveviewLocalSupport() { return ProfileBit(71); }
bool CKVCamera::IsFeatureBit72Support() { return ProfileBit(72); }
bool CKVCamera::IsGetLiveviewDataSupport() { return ProfileBit(73); }
bool CKVCamera::IsFocusAreaCustomSupport() { return ProfileBit(74); }
bool CKVCamera::IsMediaSlot3Support() { return ProfileBit(75); }

// The fallback 1L makes the result a long and is the answer without a profile or a connected
// camera.
long CKVCamera::GetAutoWBType() { return PROFILE_VALUE(static_cast<long>(p.GetAutoWBType()), 1L); }
long CKVCamera::GetAspectParam() { return PROFILE_VALUE(static_cast<long>(p.GetAspectParam()), 1L); }
long CKVCamera::GetPerformanceSettingsType()
{
    return PROFILE_VALUE(static_cast<long>(p.GetPerformanceSettingsType()), 1L);
}
long CKVCamera::GetBatteryReportType() { return PROFILE_VALUE(static_cast<long>(p.GetBatteryReportType()), 1L); }
bool CKVCamera::IsMonochromeToneExclusive() { return PROFILE_VALUE(p.IsMonochromeToneExclusive(), false); }
bool CKVCamera::IsCommonModel() { return PROFILE_VALUE(p.IsCommonModel(), false); }

std::string CKVCamera::DeviceModelText()
{
    RSDK_DeviceInformation device;
    // Cleared so that a field the query leaves unwritten reads as empty text.
    std::memset(&device, 0, sizeof device);
    if (GetDeviceInfo(&device) != 0)
        return std::string();
    return platform::fieldText(device.strModelName);
}

bool CKVCamera::IsQM1() { return IsModel("Q-M1"); }
// A plain negation, so it is true whenever the comparison fails and does not prove that some other
// known model is connected.
bool CKVCamera::IsNotQM1() { return !IsModel("Q-M1"); }
bool CKVCamera::IsQM2() { return IsModel("Q-M2"); }
bool CKVCamera::IsQM3() { return IsModel("Q-M3"); }
bool CKVCamera::IsQM4() { return IsModel("Q-M4"); }
bool CKVCamera::IsQAr2() { return IsModel("Q-Ar2"); }
bool CKVCamera::IsQAr3() { return IsModel("Q-Ar3"); }
bool CKVCamera::IsQV1() { return IsModel("Q-V1"); }
bool CKVCamera::IsQV2() { return IsModel("Q-V2"); }
bool CKVCamera::IsQV2R() { return IsModel("Q-V2R"); }
bool CKVCamera::IsQN10() { return IsModel("Q-N10"); }
bool CKVCamera::IsVLM40A() { return IsModel("VLM 40A"); }
bool CKVCamera::IsVLM40B() { return IsModel("VLM 40B"); }
bool CKVCamera::IsVLM90() { return IsModel("VLM 90"); }
bool CKVCamera::IsVLM90A() { return IsModel("VLM90A"); }
bool CKVCamera::IsVLM40AII() { return IsModel("VLM40A II"); }

bool CKVCamera::IsMovieMode()
{
    CKVCameraOwner* owner = m_pOwner.load();
    return IsCameraConnect() && owner && owner->IsMovieModeOn();
}
bool CKVCamera::IsModeDialSupport() { return IsCameraConnect() && m_bModeDialSupport != 0; }

bool CKVCamera::IsDigitalTeleconverterOn()
{
    // Only 140 and 200 count as on. Other values, 0 included, are off, which agrees with the scale
    // of 1.0 that GetDigitalTeleconverterScale gives them.
    return IsDigitalTeleconverterSupport() && (m_digitalTeleconverter == 140 || m_digitalTeleconverter == 200);
}

double CKVCamera::GetDigitalTeleconverterScale()
{
    if (!IsDigitalTeleconverterSupport())
        return 1.0;
    if (m_digitalTeleconverter == 140)
        return 1.4;
    if (m_digitalTeleconverter == 200)
        return 2.0;
    return 1.0;
}

long CKVCamera::GetNumberFocusPointSmall() { return IsNumberFocusPointSmallEx() ? 3 : 1; }
long CKVCamera::GetNumberFocusPointLarge() { return IsNumberFocusPointLargeEx() ? 4 : 2; }
// Follows the same bit as the large point count, so 17 rows go with 4 and 13 rows with 2.
long CKVCamera::GetFocusGridRows() { return IsNumberFocusPointLargeEx() ? 17 : 13; }

long CKVCamera::GetAFModeIndex()
{
    // Models with AF settings per focus mode use index 0. BuildPropDesc passes the index on to the
    // AF mode capability call.
    if (IsAFSettingsPerFocusMode())
        return 0;
    return PROFILE_VALUE(p.GetDefaultAFModeIndex(), 1L);
}

bool CKVCamera::IsShootCancelSupport(bool viaCache)
{
    // The extended release call counts as cancel support by itself, so no list is searched.
    if (IsReleaseExSupport())
        return true;
    if (viaCache) {
        // From the cached description of "CapRelease", which the property descriptions keep.
        SectionGuard lock(m_csDescCache);
        // The camera is not called on this path, so the answer is as old as the cache; a missing
        // or null entry means no.
        const auto it = m_descCache.find("CapRelease");
        if (it == m_descCache.end() || !it->second)
            return false;
        for (long value : it->second->m_vecValues)
            if (value == kReleaseModeCancel)
                return true;
        return false;
    }
    if (!m_pRavelRSDKAPI)
        return false;
    // The first call has no buffer and yields the count. In the second, written goes in as the
    // capacity and comes back as the number of modes written.
    long count = 0;
    if (m_pRavelRSDKAPI->RVL_CapRelease(&count, nullptr) != 0 || count < 1)
        return false;
    std::vector<long> modes(static_cast<std::size_t>(count), 0);
    long written = count;
    if (m_pRavelRSDKAPI->RVL_CapRelease(&written, modes.data()) != 0)
        return false;
    // If the first call said 6 and the second wrote 4, the list shrinks to 4 and the two untouched
    // zeros are not searched.
    modes.resize(static_cast<std::size_t>(std::min(written, count)));
    for (long mode : modes)
        if (mode == kReleaseModeCancel)
            return true;
    return false;
}

double CKVCamera::GetFirmwareVersionNumber()
{
    RSDK_DeviceInformation device;
    std::memset(&device, 0, sizeof device);
    if (GetDeviceInfo(&device) != 0)
        return 0;
    const char* text = device.strDeviceVersion;
    // strnlen keeps the scan inside the field even when the text fills it without a closing zero.
    const std::size_t length = strnlen(text, sizeof device.strDeviceVersion);
    // Leading digits with at most one point; anything else does not begin with a number.
    std::size_t end = 0;
    // Tells a number from a lone point: "3.11.2" yields 3.11 and ".5" yields 0.5, while "." and
    // "V2" yield 0.
    bool digit = false;
    while (end < length && text[end] >= '0' && text[end] <= '9') {
        ++end;
        digit = true;
    }
    if (end < length && text[end] == '.') {
        ++end;
        while (end < length && text[end] >= '0' && text[end] <= '9') {
            ++end;
            digit = true;
        }
    }
    if (!digit)
        return 0;
    double number = 0;
    // from_chars does not depend on the locale, so the point is the decimal mark everywhere.
    std::from_chars(text, text + end, number);
    return number;
}

bool CKVCamera::IsLiveViewRunning(long notify)
{
    // Models without seamless live view get false even while the bridge has live view on;
    // IsBridgeLiveViewOn asks without that condition.
    if (!IsLiveviewSeamlessSupport() || !m_pRavel)
        return false;
    const bool running = m_pRavel->IsAppStartLiveView() != 0;
    // With notify 1 the listeners' answer replaces the state: a running live view is reported as
    // false when no listener returns a non-zero answer.
    if (running && notify == 1)
        return NotificationCallback(m_pRavel->GetCameraHandle(), NOTIFY_LIVEVIEW_RUNNING, this) != 0;
    return running;
}

bool CKVCamera::IsBridgeLiveViewOn() { return m_pRavel && m_pRavel->IsAppStartLiveView() != 0; }

void CKVCamera::WaitGetCommandInterval()
{
    // A negative interval selects the default of 300 ms; 0 is taken as it stands and gives no real
    // pause.
    Sleep(m_lIntervalWifiGetCommand < 0 ? kDefaultGetCommandIntervalMs
                                        : static_cast<unsigned long>(m_lIntervalWifiGetCommand));
}

bool CKVCamera::IsHeifTransferEnabled()
{
    CKVCameraOwner* owner = m_pOwner.load();
    return owner && owner->IsHeifTransferOn();
}

bool CKVCamera::IsServiceAvailable()
{
    CKVCameraOwner* owner = m_pOwner.load();
    return owner && owner->IsAvailable();
}
