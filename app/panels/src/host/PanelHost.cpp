#include "panels/host/PanelHost.h"

#include <exception>

#include "notify/NotifyCodes.h"
#include "panels/framework/ControlSettingArchive.h"
#include "panels/framework/KVTContainer.h"
#include "panels/framework/KVTContainerDataSource.h"
#include "platform/DebugLog.h"
#include "session/CKVCamera.h"
#include "session/CameraDataRef.h"

namespace {

void* tokenContext(std::uint64_t token) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(token)); }

// Runs one panel operation; what it throws is logged and goes no further, so that neither the other panels nor
// the thread that raised the code see it.
template <typename Operation>
void guarded(const char* what, const KVTBase& panel, Operation operation)
{
    try {
        operation();
    } catch (const char* text) {
        debugmsg("PanelHost: %s of panel %u failed: %s", what, panel.GetCtrlID(), text);
    } catch (const std::exception& error) {
        debugmsg("PanelHost: %s of panel %u failed: %s", what, panel.GetCtrlID(), error.what());
    } catch (...) {
        debugmsg("PanelHost: %s of panel %u failed", what, panel.GetCtrlID());
    }
}

}  // namespace

PanelHost::PanelHost(CKVCamera* camera, std::vector<std::string> statusMenuProperties)
    : m_pCamera(camera), m_statusMenuProperties(std::move(statusMenuProperties))
{
}

PanelHost::~PanelHost() { Finish(); }

void PanelHost::SetReportSink(ReportSink sink) { m_reportSink = std::move(sink); }

void PanelHost::SetDeliverySink(DeliverySink sink) { m_deliverySink = std::move(sink); }

PanelHost::Slot* PanelHost::FindSlot(std::uint32_t controlId) const
{
    for (const auto& slot : m_slots) {
        if (slot->panel->GetCtrlID() == controlId)
            return slot.get();
    }
    return nullptr;
}

bool PanelHost::Start(const std::vector<PanelEntry>& entries)
{
    if (m_inbox || !m_slots.empty())
        return false;
    bool whole = true;
    for (const PanelEntry& entry : entries) {
        PanelRef panel = entry.make ? entry.make() : PanelRef();
        if (!panel) {
            debugmsg("PanelHost::Start: %s was not made", entry.name.c_str());
            whole = false;
            break;
        }
        if (entry.parentId != 0) {
            Slot* parent = FindSlot(entry.parentId);
            auto* container = parent ? dynamic_cast<KVTContainer*>(parent->panel.get()) : nullptr;
            if (!container) {
                debugmsg("PanelHost::Start: no container %u for %s", entry.parentId, entry.name.c_str());
                whole = false;
                break;
            }
            container->AddChild(panel.get(), entry.eventMask, true);
        }
        auto slot = std::make_unique<Slot>();
        slot->host = this;
        slot->name = entry.name;
        slot->panel = std::move(panel);
        slot->parentId = entry.parentId;
        slot->fedByHost = entry.fedByHost;
        slot->panel->SetCallback(&PanelCallback, slot.get());
        m_slots.push_back(std::move(slot));
    }
    LoadTopPanels();
    if (m_pCamera) {
        m_inbox = std::make_unique<MainThreadInbox>(this);
        m_pCamera->AddNotifyListener(reinterpret_cast<std::uint64_t>(this), &SessionListener,
                                     tokenContext(m_inbox->Token()));
    }
    UpdateActiveLists();
    UpdateMonitorProperties();
    return whole;
}

void PanelHost::Finish()
{
    const bool listening = m_inbox != nullptr;
    // The inbox goes first: from here on no code still on its way reaches a panel.
    m_inbox.reset();
    if (listening)
        m_pCamera->RemoveNotifyListener(reinterpret_cast<std::uint64_t>(this));
    for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
        if ((*it)->parentId == 0)
            guarded("SaveSettings", *(*it)->panel, [&] { (*it)->panel->SaveSettings(); });
    }
    // A panel that someone else still holds reports to nobody.
    for (const auto& slot : m_slots)
        slot->panel->SetCallback(nullptr, nullptr);
    while (!m_slots.empty())
        m_slots.pop_back();
    if (listening) {
        PropKeyList watched;
        for (const std::string& name : m_statusMenuProperties)
            AddMonitorProperty(watched, name.c_str(), false);
        m_pCamera->SetMonitorProperties(watched);
    }
}

long PanelHost::SessionListener(RSDK_HANDLE, long code, void* context)
{
    const auto token = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(context));
    // The announced image is valid only while the listeners run: the hop holds a reference of its own.
    CameraDataRef image;
    if (code == NOTIFY_IMAGE_CAPTURED) {
        if (CKVCamera* camera = CKVCamera::GetInstance())
            image = CameraDataRef::Retain(camera->m_pAnnouncedImage);
    }
    MainThreadInbox::Deliver(
        token, [code, image](void* owner) { static_cast<PanelHost*>(owner)->Deliver(code, image.get()); },
        code == NOTIFY_LIVEVIEW_FRAME ? std::uint64_t{NOTIFY_LIVEVIEW_FRAME} : 0);
    return 0;
}

long PanelHost::PanelCallback(long code, void* context, long, long)
{
    const Slot* slot = static_cast<const Slot*>(context);
    if (slot && slot->host->m_reportSink)
        slot->host->m_reportSink(slot->panel->GetCtrlID(), code);
    return 0;
}

void PanelHost::Deliver(long code, CCameraData* image)
{
    // A panel may wait for a lock on the main thread, which keeps the main loop turning, and a block run there may
    // end this host: after every call into a panel the host goes on only while its inbox is still open.
    const std::uint64_t token = m_inbox->Token();
    // A connected camera and a restored priority mode change which children can work: the lists are rebuilt
    // before the code goes on, and after a disconnection once it went.
    if (code == NOTIFY_CONNECTED || code == NOTIFY_PRIORITY_RESTORED) {
        UpdateActiveLists();
        if (!MainThreadInbox::IsOpen(token))
            return;
    }
    const std::uint64_t param = code == NOTIFY_IMAGE_CAPTURED ? reinterpret_cast<std::uintptr_t>(image) : 0;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i]->parentId != 0 || !m_slots[i]->fedByHost)
            continue;
        const PanelRef panel = PanelRef::Retain(m_slots[i]->panel.get());
        guarded("OnNotify", *panel, [&] { panel->OnNotify(static_cast<std::uint64_t>(code), param); });
        if (!MainThreadInbox::IsOpen(token))
            return;
    }
    if (code == NOTIFY_DISCONNECTED) {
        UpdateActiveLists();
        if (!MainThreadInbox::IsOpen(token))
            return;
    }
    if (m_deliverySink)
        m_deliverySink(code);
}

void PanelHost::UpdateActiveLists()
{
    // A container asks the camera which children can work; a wait there may end this host, as in Deliver.
    const std::uint64_t token = m_inbox ? m_inbox->Token() : 0;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        auto* container = dynamic_cast<KVTContainerDataSource*>(m_slots[i]->panel.get());
        if (!container)
            continue;
        const PanelRef held = PanelRef::Retain(container);
        guarded("UpdateActiveChildren", *container, [&] { container->UpdateActiveChildren(); });
        if (token != 0 && !MainThreadInbox::IsOpen(token))
            return;
    }
}

void PanelHost::UpdateMonitorProperties()
{
    if (!m_pCamera)
        return;
    PropKeyList watched;
    for (const std::string& name : m_statusMenuProperties)
        AddMonitorProperty(watched, name.c_str(), false);
    for (const auto& slot : m_slots) {
        if (slot->parentId == 0)
            guarded("CollectMonitorProperties", *slot->panel, [&] { slot->panel->CollectMonitorProperties(watched); });
    }
    m_pCamera->SetMonitorProperties(watched);
}

std::vector<PanelHost::PanelInfo> PanelHost::Panels() const
{
    std::vector<PanelInfo> panels;
    for (const auto& slot : m_slots)
        panels.push_back(PanelInfo{slot->name, slot->panel->GetCtrlID(), slot->parentId, slot->panel->GetShowCtrl()});
    return panels;
}

KVTBase* PanelHost::FindPanel(std::uint32_t controlId) const
{
    const Slot* slot = FindSlot(controlId);
    return slot ? slot->panel.get() : nullptr;
}

bool PanelHost::ShowPanel(std::uint32_t controlId, bool show)
{
    Slot* slot = FindSlot(controlId);
    if (!slot)
        return false;
    slot->panel->SetShowCtrl(show);
    UpdateMonitorProperties();
    return true;
}

void PanelHost::SaveSettings()
{
    for (const auto& slot : m_slots) {
        if (slot->parentId == 0)
            guarded("SaveSettings", *slot->panel, [&] { slot->panel->SaveSettings(); });
    }
}

void PanelHost::LoadSettings()
{
    LoadTopPanels();
    UpdateMonitorProperties();
}

void PanelHost::LoadTopPanels()
{
    // A container loads its children's settings after its own; the file is read once for all of them.
    const ControlSettingReadOnce readOnce;
    for (const auto& slot : m_slots) {
        if (slot->parentId == 0)
            guarded("LoadSettings", *slot->panel, [&] { slot->panel->LoadSettings(); });
    }
}
