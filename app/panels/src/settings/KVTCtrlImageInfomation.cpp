#include "panels/settings/KVTCtrlImageInfomation.h"

#include <chrono>
#include <thread>

#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/framework/PanelTimeLimits.h"
#include "platform/TextFields.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

constexpr long kTextTimeoutMs = 10000;

}  // namespace

KVTCtrlImageInfomation::KVTCtrlImageInfomation() : KVTSettingsPanel(PANEL_ID_IMAGE_INFORMATION) {}

KVTCtrlImageInfomation::~KVTCtrlImageInfomation() { SaveSettings(); }

void KVTCtrlImageInfomation::OnNotify(std::uint64_t code, std::uint64_t)
{
    // Fetches the strings again, so that they belong to the camera just connected.
    if (code == NOTIFY_CONNECTED)
        ReadImageInfo();
    ReportToCallback(code);
}

bool KVTCtrlImageInfomation::CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device)
{
    // Without a device, or with an empty model name, the panel is unavailable whatever the mode.
    if (!device || device->strModelName[0] == '\0')
        return false;
    if (m_pCamera && m_pCamera->GetAppCameraPriorityMode(false, true) == kPriorityCamera && m_pCamera->IsQM1())
        return false;
    return KVTController::CheckAvailable(priorityMode, device);
}

void KVTCtrlImageInfomation::LoadSettings()
{
    KVTController::LoadSettings();
    ReadImageInfo();
}

// The locals start empty, so without a camera the three stored strings are cleared and keep
// nothing from an earlier one.
void KVTCtrlImageInfomation::ReadImageInfo()
{
    std::string first, second, third;
    if (m_pCamera)
        m_pCamera->GetImageInfomation(&first, &second, &third);
    m_strImageInfo1 = first;
    m_strImageInfo2 = second;
    m_strImageInfo3 = third;
}

void KVTCtrlImageInfomation::SetImageInfo(const std::string& first, const std::string& second, const std::string& third)
{
    m_strImageInfo1 = first;
    m_strImageInfo2 = second;
    m_strImageInfo3 = third;
}

void KVTCtrlImageInfomation::WriteImageInfo()
{
    if (!m_pCamera)
        return;
    // While the camera has priority, ForceMode is switched on ahead of the text write.
    if (m_pCamera->GetAppCameraPriorityMode(false, true) == kPriorityCamera) {
        DevicePropValueMap props;
        props["ForceMode"].SetEmptyAlloc();
        props["ForceMode"].AssignLong(kForceModeOn);
        m_pCamera->SetDeviceProp(props, true, kForceModeTimeoutMs, true);
    }
    m_pCamera->SetImageInfomation(m_strImageInfo1, m_strImageInfo2, m_strImageInfo3);
}

// Fills *record only when it returns true; a failed result, another kind or a null pointer leaves
// it as it was.
bool KVTCtrlImageInfomation::ReadCopyright(CopyrightRecord* record)
{
    if (!m_pCamera)
        return false;
    DevicePropValueMap props;
    props["Copyright"].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(props, false);
    const DevicePropValue& value = props["Copyright"];
    const CopyrightRecord* read = value.m_lResult == 0 && value.Kind() == kPropKindCopyright ? value.GetCopyright()
                                                                                             : nullptr;
    if (!read)
        return false;
    *record = *read;
    return true;
}

std::string KVTCtrlImageInfomation::GetCopyrightText1()
{
    CopyrightRecord record{};
    // A failed read and an empty field look the same to the caller: both give an empty string.
    return ReadCopyright(&record) ? platform::fieldText(record.text[0]) : std::string();
}

std::string KVTCtrlImageInfomation::GetCopyrightText2()
{
    CopyrightRecord record{};
    return ReadCopyright(&record) ? platform::fieldText(record.text[1]) : std::string();
}

void KVTCtrlImageInfomation::SetCopyrightText1(const std::string& text) { SetCopyrightText(0, text); }

void KVTCtrlImageInfomation::SetCopyrightText2(const std::string& text) { SetCopyrightText(1, text); }

void KVTCtrlImageInfomation::SetCopyrightText(int which, const std::string& text)
{
    if (!m_pCamera)
        return;
    // Each way out below has to send the matching enable: the failed read does so itself, the
    // normal path through WriteInsideBusyCodes.
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    CopyrightRecord current{};
    if (!ReadCopyright(&current)) {
        // Without the camera's other text a write would wipe it: nothing is written, the host re-reads.
        OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
        return;
    }
    CopyrightRecord record{};
    platform::copyTextField(record.text[which], text);
    platform::copyTextField(record.text[1 - which], platform::fieldText(current.text[1 - which]));
    DevicePropValueMap props;
    props["Copyright"].SetEmptyAlloc();
    // record is a local, and stays alive until WriteInsideBusyCodes has returned.
    props["Copyright"].SetCopyright(&record);
    WriteInsideBusyCodes(props, "Copyright");
}

std::string KVTCtrlImageInfomation::GetUserComment()
{
    if (!m_pCamera)
        return {};
    DevicePropValueMap props;
    props["UserComment"].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(props, false);
    const DevicePropValue& value = props["UserComment"];
    // The result and the kind are checked before the string is asked for, and a null pointer ends
    // as an empty comment.
    const char* text = value.m_lResult == 0 && value.Kind() == kPropKindString ? value.GetString() : nullptr;
    return text ? std::string(text) : std::string();
}

void KVTCtrlImageInfomation::SetUserComment(const std::string& text)
{
    if (!m_pCamera)
        return;
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    DevicePropValueMap props;
    props["UserComment"].SetEmptyAlloc();
    props["UserComment"].SetString(text.c_str());
    WriteInsideBusyCodes(props, "UserComment");
}

// Second half of a text write. The caller has checked m_pCamera and already sent the disable
// message; this sends the enable on success and failure alike.
void KVTCtrlImageInfomation::WriteInsideBusyCodes(DevicePropValueMap& props, const char* name)
{
    m_pCamera->SetDeviceProp(props, false, kTextTimeoutMs, true);
    if (props[name].m_lResult != 0) {
        // Passes the change code to the host's callback so that it re-reads the value the camera
        // still has; the pause then holds back the enable.
        OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        std::this_thread::sleep_for(kFailurePause);
    } else {
        CameraConditionBlock block{};
        m_pCamera->ReadCameraCondition(block);
    }
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}
