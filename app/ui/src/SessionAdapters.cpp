#include "ui/SessionAdapters.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "session/CKVCamera.h"
#include "session/PropKeyRecord.h"

namespace {
std::uint64_t listenerId(void* id) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id)); }
} // namespace

void SessionStatusMenuCamera::Detach()
{
    std::unique_lock<std::shared_mutex> hold(m_lock);
    m_camera = nullptr;
}

void SessionStatusMenuCamera::AddNotifyListener(void* id, NotifyProc proc, void* context)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (m_camera)
        m_camera->AddNotifyListener(listenerId(id), proc, context);
}

void SessionStatusMenuCamera::RemoveNotifyListener(void* id)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (m_camera)
        m_camera->RemoveNotifyListener(listenerId(id));
}

long SessionStatusMenuCamera::GetDeviceInfo(RSDK_DeviceInformation* out)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return m_camera ? m_camera->GetDeviceInfo(out) : -1;
}

void SessionStatusMenuCamera::ReadCameraCondition()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (!m_camera)
        return;
    auto block = std::make_unique<std::uint8_t[]>(kCameraConditionBlockSize);
    m_camera->ReadCameraCondition(block.get(), false, false);
}

long SessionStatusMenuCamera::GetDeviceProps(DevicePropValueMap& values)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (!m_camera)
        return -1;
    // The tether service keeps the condition block fresh and tells the windows (event 101) when it changed.
    m_camera->GetDeviceProps(values, true);
    return 0;
}

std::vector<long> SessionStatusMenuCamera::GetSupportedColorTemperatures()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (!m_camera)
        return {};
    long error = 0;
    std::unique_ptr<DevicePropDesc> desc(m_camera->GetDevicePropDesc("WBColorTemp", &error, 0, false));
    return desc ? desc->m_vecValues : std::vector<long>{};
}

bool SessionStatusMenuCamera::IsExtendedPropertyModel()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return m_camera && m_camera->IsExtendedPropertyModel();
}

long SessionStatusMenuCamera::GetAutoWBType()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return m_camera ? m_camera->GetAutoWBType() : 1;
}

void SessionStatusMenuCamera::GetBufferCapacity(long* current, long* maximum)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    *current = 0, *maximum = 0;
    if (m_camera)
        m_camera->GetBufferCapacity(current, maximum);
}

std::vector<std::uint8_t> SessionStatusMenuCamera::AnnouncedThumbnail(bool* isPreview)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    *isPreview = false;
    CCameraData* image = m_camera ? m_camera->m_pAnnouncedImage : nullptr;
    if (!image || !image->GetData())
        return {};
    *isPreview = image->isPreview != 0;
    if (*isPreview)
        return {};
    return std::vector<std::uint8_t>(image->GetData(), image->GetData() + image->GetSize());
}

long SessionStatusMenuCamera::SetForceMode(bool notify, long timeoutMs)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (!m_camera)
        return -1;
    DevicePropValueMap props;
    props["ForceMode"].SetLong(1);
    m_camera->SetDeviceProp(props, notify, timeoutMs, false);
    return static_cast<long>(props["ForceMode"].m_lResult);
}

long SessionStatusMenuCamera::SetAppCameraPriorityMode(long mode, long timeoutMs)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return m_camera ? m_camera->SetAppCameraPriorityMode(mode, timeoutMs, 0, 0) : -1;
}

void SessionStatusMenuCamera::EnterCriticalSectionForBackup(int kind)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (m_camera)
        m_camera->EnterCriticalSectionForBackup(kind);
}

void SessionStatusMenuCamera::LeaveCriticalSectionForBackup(int kind)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (m_camera)
        m_camera->LeaveCriticalSectionForBackup(kind);
}

long SessionStatusMenuCamera::GetBackupSettings(std::uint8_t* buffer, long* size, long timeoutMs)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (!m_camera) {
        if (size)
            *size = 0;
        return -1;
    }
    return m_camera->GetBackupSettings(buffer, size, timeoutMs);
}

long SessionStatusMenuCamera::SetBackupSettings(const std::uint8_t* blob, long size, long timeoutMs, long* error)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (!m_camera) {
        if (error)
            *error = 0;
        return -1;
    }
    return m_camera->SetBackupSettings(blob, size, timeoutMs, error);
}

long SessionStatusMenuCamera::CheckSettingsFormat(const std::uint8_t* blob, std::uint64_t length)
{
    // A file longer than a blob can be is no settings file of a camera.
    if (length > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
        return 0;
    return CKVCamera::CheckSettingsFormat(blob, static_cast<long>(length));
}

bool SessionStatusMenuCamera::DescribesProperty(const char* name)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (!m_camera)
        return false;
    long error = 0;
    std::unique_ptr<DevicePropDesc> desc(m_camera->GetDevicePropDesc(name, &error, 5000, false));
    return desc != nullptr;
}

bool SessionStatusMenuCamera::IsCameraConnect()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return m_camera && m_camera->IsCameraConnect();
}

long SessionStatusMenuCamera::GetOpenExCameraMode()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return m_camera && m_camera->m_pRavel ? m_camera->m_pRavel->GetOpenExCameraMode() : 0;
}

bool SessionStatusMenuCamera::IsQM1()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return m_camera && m_camera->IsQM1();
}

bool SessionStatusMenuCamera::IsBackupSettingsSupport()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return m_camera && m_camera->IsBackupSettingsSupport();
}

void SessionStatusMenuCamera::SetMonitorProperties(const std::vector<std::string>& names)
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (!m_camera)
        return;
    PropKeyList list;
    for (const std::string& name : names)
        AddMonitorProperty(list, name.c_str(), false);
    m_camera->SetMonitorProperties(list);
}

IRavel_Property* SessionStatusMenuCamera::SessionSettings()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return m_camera ? m_camera->m_pRavelProperty : nullptr;
}

IRavel_Property* SessionStatusMenuCamera::CreateSettingsInterface()
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (!m_camera)
        return nullptr;
    IRavel_Property* settings = nullptr;
    if (CKVCamera::CreateInterface(RAVEL_IF_PROPERTY, reinterpret_cast<void**>(&settings)) != 0)
        return nullptr;
    return settings;
}
