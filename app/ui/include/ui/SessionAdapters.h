#pragma once
// The windows' view of the camera session over the application's one CKVCamera. Every call goes to the session
// while it is attached; Detach (the application's shutdown, before the windows go and the tether service takes the
// session down) waits for the calls in flight (a settings backup's hold of the camera counts as one until it is
// let go) and from then on every call answers as if no camera were there. The windows' listeners are registered
// with the session through the view: Detach takes every one of them off the session and waits for those the
// session is calling, so that no event the service raises later reaches a window, gone or not.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "ui/StatusMenuController.h"

class CKVCamera;

class SessionStatusMenuCamera final : public StatusMenuCamera {
public:
    explicit SessionStatusMenuCamera(CKVCamera* camera);
    ~SessionStatusMenuCamera() override;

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
    // SettingsTransferCamera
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
    std::string RecoveryFolder() override;
    std::string AnnouncedSavedPath() override;

private:
    class Call;
    struct Listener;
    // One call into the session, as the transport's withSession: f(camera) while the view is attached, counted so
    // that Detach waits for it; when it is not, detached as f's result (or what detached() returns).
    template <typename F, typename Detached>
    auto withCamera(Detached detached, F&& f);
    static long Forward(RSDK_HANDLE camera, long code, void* context);
    void finishCall();
    // Guards the fields below and is never held across a call into the session: the session's own locks (a backup
    // holds one across several calls) then never meet it in another order.
    std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_attached = true;
    int m_inFlight = 0;
    int m_callbacksInFlight = 0;
    std::map<int, int> m_backupHolds;  // by lock kind: holds taken through this view and not yet let go
    // By listener id; kept while the view lives, since the session may still hold a record it is about to call.
    std::map<void*, std::unique_ptr<Listener>> m_listeners;
    CKVCamera* m_camera;
};
