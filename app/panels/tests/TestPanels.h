#pragma once
// Panels for the framework's tests: they record what reached them (and on which thread), follow the request
// convention of concrete panels, and can be told to throw.
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/Thread.h"
#include "panels/framework/KVTContainer.h"
#include "panels/framework/KVTContainerDataSource.h"
#include "panels/framework/KVTController.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "platform/SectionGuard.h"
#include "session/CCameraData.h"

namespace panelstest {

// What happened to the test panels, in order, across all of them.
class PanelLog {
public:
    struct Event {
        std::uint32_t id;
        std::string what;  // "notify", "enable", "disable", "save", "destroyed", "report"
        std::uint64_t code;
        bool onMain;
    };
    void add(std::uint32_t id, const std::string& what, std::uint64_t code = 0)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.push_back({id, what, code, host::isMainThread()});
    }
    std::vector<Event> events() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_events;
    }
    // The codes that reached OnNotify of panel id, in order.
    std::vector<std::uint64_t> notified(std::uint32_t id) const
    {
        std::vector<std::uint64_t> codes;
        for (const Event& e : events())
            if (e.id == id && e.what == "notify")
                codes.push_back(e.code);
        return codes;
    }
    std::vector<std::string> of(std::uint32_t id) const
    {
        std::vector<std::string> what;
        for (const Event& e : events())
            if (e.id == id)
                what.push_back(e.what);
        return what;
    }
    std::vector<std::uint32_t> idsOf(const std::string& what) const
    {
        std::vector<std::uint32_t> ids;
        for (const Event& e : events())
            if (e.what == what)
                ids.push_back(e.id);
        return ids;
    }
    void clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<Event> m_events;
};

// A camera-backed panel as the concrete panels behave: a code with bit 31 set is a request (0x80000069 disables,
// 0x8000006A enables, each reported out of the callback), 100 and 101 refill its caches, and every session code is
// passed on to the callback. A failed write refreshes the caches and tells the host with 101.
class RecordingPanel : public KVTController {
public:
    RecordingPanel(std::uint32_t id, PanelLog* log) : KVTController(id), m_log(log) {}

    void OnNotify(std::uint64_t code, std::uint64_t param) override
    {
        if (m_log)
            m_log->add(GetCtrlID(), "notify", code);
        if (code == NOTIFY_IMAGE_CAPTURED && param) {
            const auto* image = reinterpret_cast<const CCameraData*>(param);
            std::lock_guard<std::mutex> hold(m_imageLock);
            m_imageStart.assign(image->GetData(), image->GetData() + std::min<std::uint64_t>(image->GetSize(), 4));
            m_imageSize = image->GetSize();
        }
        if (IsFrameworkNotifyCode(code)) {
            if (code == PANEL_DISABLE)
                Disable();
            else if (code == PANEL_ENABLE)
                Enable();
            return;
        }
        if (throwOn == code)
            throw "Not long";
        if (throwOutOfRange == code)
            throw std::out_of_range("no such row");
        if (code == NOTIFY_CONNECTED || code == NOTIFY_CAMERA_SETTINGS_CHANGED)
            RefillCaches();
        if (rebuildOnNotify)
            rebuildOnNotify->UpdateActiveChildren();
        if (duringNotify)
            duringNotify();
        if (IsSessionNotifyCode(code))
            ReportToCallback(code);
    }
    void Enable() override
    {
        KVTController::Enable();
        if (m_log)
            m_log->add(GetCtrlID(), "enable");
        ReportToCallback(PANEL_ENABLE);
    }
    void Disable() override
    {
        KVTController::Disable();
        if (m_log)
            m_log->add(GetCtrlID(), "disable");
        ReportToCallback(PANEL_DISABLE);
    }
    bool CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device) override
    {
        if (duringCheck)
            duringCheck();
        if (throwOnCheck)
            throw std::runtime_error("no device record");
        if (neededPriorityMode != 0 && priorityMode != neededPriorityMode)
            return false;
        return KVTBase::CheckAvailable(priorityMode, device);
    }
    void CollectMonitorProperties(PropKeyList& watched) override
    {
        if (!GetShowCtrl())
            return;
        for (const std::string& name : displayed)
            AddMonitorProperty(watched, name.c_str(), false);
    }
    void SaveSettings() override
    {
        if (m_log)
            m_log->add(GetCtrlID(), "save");
        KVTController::SaveSettings();
    }

    // A write as the concrete panels make it: one that fails refreshes the caches and tells the host.
    long Write(const std::string& name, std::uint64_t index)
    {
        const long result = SetPropByIndex(name, index, 5000);
        if (result != 0)
            OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return result;
    }
    // The cached entry's result, or -2 when the cache has no entry of that name.
    std::int64_t CachedResult(const std::string& name)
    {
        const auto it = m_ValueCache.find(name);
        return it == m_ValueCache.end() ? -2 : it->second.m_lResult;
    }
    std::vector<long> SupportedValues(const std::string& name)
    {
        const auto it = m_DescCache.find(name);
        return it == m_DescCache.end() || !it->second ? std::vector<long>{} : it->second->m_vecValues;
    }
    std::vector<std::uint8_t> ImageStart()
    {
        std::lock_guard<std::mutex> hold(m_imageLock);
        return m_imageStart;
    }
    std::uint64_t ImageSize()
    {
        std::lock_guard<std::mutex> hold(m_imageLock);
        return m_imageSize;
    }
    using KVTBase::ReportToCallback;
    using KVTController::RefillCaches;
    // Takes the description lock and leaves it again.
    void HoldDescriptionLock() { SectionGuard hold(m_csDescCache); }

    std::uint64_t throwOn = 0;          // OnNotify of this code throws a C string
    std::uint64_t throwOutOfRange = 0;  // OnNotify of this code throws out_of_range
    bool throwOnCheck = false;
    long neededPriorityMode = 0;         // 0: available in every mode
    std::vector<std::string> displayed;  // watched while shown
    KVTContainerDataSource* rebuildOnNotify = nullptr;
    std::function<void()> duringNotify;  // runs inside OnNotify of every session code
    std::function<void()> duringCheck;   // runs inside CheckAvailable

protected:
    ~RecordingPanel() override
    {
        if (m_log)
            m_log->add(GetCtrlID(), "destroyed");
    }

private:
    PanelLog* m_log;
    std::mutex m_imageLock;
    std::vector<std::uint8_t> m_imageStart;
    std::uint64_t m_imageSize = 0;
};

// The user-interface callback of the tests: every report with the panel it came from (the context).
struct ReportLog {
    static long record(long code, void* context, long, long)
    {
        auto* self = static_cast<ReportLog*>(context);
        std::lock_guard<std::mutex> hold(self->lock);
        self->codes.push_back(code);
        return 0;
    }
    std::vector<long> take()
    {
        std::lock_guard<std::mutex> hold(lock);
        return std::exchange(codes, {});
    }
    std::mutex lock;
    std::vector<long> codes;
};

}  // namespace panelstest
