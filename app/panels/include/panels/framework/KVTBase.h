#pragma once
// The root of the panel framework: every panel and every group of panels is a KVTBase. It gives each one a control
// id, a reference count, a settings archive, a user-interface callback through which the panel reports to its
// host, the show-control and disabled flags, and the operations through which a host and the containers drive it.
//
// Calling order: construct; SetCallback; LoadSettings; then any number of CheckAvailable, OnNotify, Enable and
// Disable and panel-specific calls; SaveSettings before the end; Release. Panels are driven from one thread, the
// main thread (the panel host hands every camera-session code over to it), so the framework takes no locks of its
// own beyond those the Parts' caches need.
#include <atomic>
#include <cstdint>
#include <vector>

#include "panels/framework/ControlSettingArchive.h"
#include "panels/framework/PanelsExport.h"
#include "sdk/RSDKCameraAPI.h"
#include "session/PropKeyRecord.h"

// The user-interface callback: (code, context, 0, 0); the framework never uses the result.
using PanelNotifyProc = long (*)(long code, void* context, long param1, long param2);

class PANELS_API KVTBase {
public:
    explicit KVTBase(std::uint32_t controlId);
    KVTBase(const KVTBase&) = delete;
    KVTBase& operator=(const KVTBase&) = delete;

    // The new count.
    long AddRef();
    // Gives one reference back. The last one clears the callback and deletes the panel; true when it did. Whoever
    // holds a reference gives it back this way, never with a direct delete.
    bool Release();
    // Null switches the reports off.
    void SetCallback(PanelNotifyProc callback, void* context);
    std::uint32_t GetCtrlID() const { return m_nCtrlID; }

    virtual void OnNotify(std::uint64_t code, std::uint64_t param) = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual void Refresh() = 0;
    // Whether the panel can work with the connected camera in that priority mode (1 camera, 2 computer), judged
    // from its device record. The base clears the disabled flag and answers true.
    virtual bool CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device);
    virtual void SetShowCtrl(bool show);
    virtual bool GetShowCtrl() const;
    // Appends the camera properties the panel displays to the session's watched list while it is shown. The base
    // displays none.
    virtual void CollectMonitorProperties(PropKeyList& watched);
    // Register the panel's members with its control id, then write or read them.
    virtual void SaveSettings();
    virtual void LoadSettings();
    virtual bool IsDisabled() const;
    // Registers "m_bShowCtrl". A panel that registers more calls this first.
    virtual void RegisterSettings();
    virtual void AddSetting(std::uint32_t type, const char* name, void* field, std::uint32_t size,
                            std::uint32_t cacheOnly);

protected:
    // Only the last Release deletes a panel.
    virtual ~KVTBase();
    // The callback, when one is set, as callback(code, context, 0, 0).
    void ReportToCallback(std::uint64_t code);

    ControlSettingArchive m_Archive;
    PanelNotifyProc m_pCallback = nullptr;
    void* m_pCallbackContext = nullptr;
    std::uint8_t m_bShowCtrl = 0;
    std::uint32_t m_bDisabled = 0;

private:
    std::atomic<std::int32_t> m_nRefCount{1};
    const std::uint32_t m_nCtrlID;
};
