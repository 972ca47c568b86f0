#pragma once
// The windows' view of the camera session over the application's one CKVCamera. Every call goes to the session
// while it is attached; Detach (the application's shutdown, before the tether service takes the session down)
// waits for the calls in flight and from then on every call answers as if no camera were there.
#include <shared_mutex>

#include "ui/StatusMenuController.h"

class CKVCamera;

class SessionStatusMenuCamera final : public StatusMenuCamera {
public:
    explicit SessionStatusMenuCamera(CKVCamera* camera) : m_camera(camera) {}

    void Detach();

    // CameraNotifyRegistry
    void AddNotifyListener(void* id, NotifyProc proc, void* context) override;
    void RemoveNotifyListener(void* id) override;
    // CameraStatusSource
    long GetDeviceInfo(RSDK_DeviceInformation* out) override;
    void ReadCameraCondition() override;
    long GetDeviceProps(DevicePropValueMap& values) override;
    std::vector<long> GetSupportedColorTemperatures() override;
    bool IsExtendedPropertyModel() override;
    long GetAutoWBType() override;
    void GetBufferCapacity(long* current, long* maximum) override;
    std::vector<std::uint8_t> AnnouncedThumbnail(bool* isPreview) override;
    // SettingsTransferCamera. The session has no priority-mode or settings-blob calls yet: those answer -1 (and
    // the format check "not recognised"), which the backup and restore report as a failed transfer.
    long SetForceMode(bool notify, long timeoutMs) override;
    long SetAppCameraPriorityMode(long mode, long timeoutMs) override;
    void EnterCriticalSectionForBackup(int kind) override;
    void LeaveCriticalSectionForBackup(int kind) override;
    long GetBackupSettings(std::uint8_t* buffer, long* size, long timeoutMs) override;
    long SetBackupSettings(const std::uint8_t* blob, long size, long timeoutMs, long* error) override;
    long CheckSettingsFormat(const std::uint8_t* blob, std::uint64_t length) override;
    // StatusMenuCamera
    bool DescribesProperty(const char* name) override;
    bool IsCameraConnect() override;
    long GetOpenExCameraMode() override;
    bool IsQM1() override;
    bool IsBackupSettingsSupport() override;
    void SetMonitorProperties(const std::vector<std::string>& names) override;
    IRavel_Property* SessionSettings() override;
    IRavel_Property* CreateSettingsInterface() override;

private:
    std::shared_mutex m_lock;  // shared by the calls, exclusive for Detach
    CKVCamera* m_camera;
};
