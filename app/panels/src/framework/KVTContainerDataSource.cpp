/*
 * Narrows a container to the children that fit the present camera, and sends notifications and
 * property collection to those alone. UpdateActiveChildren rebuilds the active list; until it has
 * run, the list is empty and nothing is forwarded. The list is used under m_csActive, which Lock
 * and Unlock also open to callers.
 */
#include "panels/framework/KVTContainerDataSource.h"

#include <algorithm>

#include "panels/framework/PanelControlIds.h"
#include "platform/DebugLog.h"
#include "platform/SectionGuard.h"
#include "session/CKVCamera.h"

KVTContainerDataSource::KVTContainerDataSource()
    : KVTContainer(PANEL_ID_CONTAINER_DATA_SOURCE), m_pCamera(CKVCamera::GetInstance())
{
}

KVTContainerDataSource::~KVTContainerDataSource()
{
    SectionGuard hold(m_csActive);
    m_ActiveChildren.clear();
}

// Call with m_csActive held. The masks live in m_Children, so each active panel is looked up
// there, and one that no longer has an entry is left out.
std::vector<KVTContainer::ChildEntry> KVTContainerDataSource::ActiveSnapshot()
{
    std::vector<ChildEntry> snapshot;
    for (const PanelRef& active : m_ActiveChildren) {
        if (const ChildEntry* entry = FindChildEntry(active.get()))
            snapshot.push_back(ChildEntry{PanelRef::Retain(active.get()), entry->eventMask});
    }
    return snapshot;
}

void KVTContainerDataSource::OnNotify(std::uint64_t code, std::uint64_t param)
{
    SectionGuard hold(m_csActive);
    // A child may rebuild the list from its OnNotify; the snapshot keeps every child it names alive meanwhile.
    const std::vector<ChildEntry> snapshot = ActiveSnapshot();
    for (const ChildEntry& entry : snapshot)
        RouteToChild(*entry.child, entry.eventMask, code, param);
}

// Empty in place of the container's version, so neither the flag nor the children change. Active
// children are still enabled and disabled through the session codes in OnNotify.
void KVTContainerDataSource::Enable() {}

void KVTContainerDataSource::Disable() {}

void KVTContainerDataSource::CollectMonitorProperties(PropKeyList& watched)
{
    SectionGuard hold(m_csActive);
    const std::vector<ChildEntry> snapshot = ActiveSnapshot();
    for (const ChildEntry& entry : snapshot)
        entry.child->CollectMonitorProperties(watched);
}

void KVTContainerDataSource::UpdateActiveChildren()
{
    SectionGuard hold(m_csActive);
    // Cleared before the camera is checked, so without a camera the active list ends up empty.
    m_ActiveChildren.clear();
    if (!m_pCamera)
        return;
    RSDK_DeviceInformation device{};
    m_pCamera->GetDeviceInfo(&device);
    const long mode = m_pCamera->GetAppCameraPriorityMode(m_pCamera->IsCameraConnect() ? 1 : 0, 1);
    for (const ChildEntry& entry : m_Children) {
        KVTBase* child = entry.child.get();
        bool available = false;
        // A panel whose check throws is left out, and the remaining ones are still asked.
        try {
            available = child->CheckAvailable(mode, &device);
        } catch (...) {
            debugmsg("KVTContainerDataSource::UpdateActiveChildren: the check of panel %u failed", child->GetCtrlID());
            continue;
        }
        // A child added twice to the container is listed once, so OnNotify does not reach it
        // twice.
        const bool listed = std::any_of(m_ActiveChildren.begin(), m_ActiveChildren.end(),
                                        [child](const PanelRef& active) { return active.get() == child; });
        if (available && !listed)
            m_ActiveChildren.push_back(PanelRef::Retain(child));
    }
}

int KVTContainerDataSource::GetActiveCount()
{
    SectionGuard hold(m_csActive);
    return static_cast<int>(m_ActiveChildren.size());
}

// An index out of range gives null. The pointer is borrowed and the section is released on return,
// so a caller that must keep the list from changing meanwhile holds Lock around the call and the
// use.
KVTBase* KVTContainerDataSource::GetActiveChild(int index)
{
    SectionGuard hold(m_csActive);
    if (index < 0 || static_cast<std::size_t>(index) >= m_ActiveChildren.size())
        return nullptr;
    return m_ActiveChildren[static_cast<std::size_t>(index)].get();
}

KVTBase* KVTContainerDataSource::FindActiveChild(std::uint32_t controlId)
{
    SectionGuard hold(m_csActive);
    const auto it = std::find_if(m_ActiveChildren.begin(), m_ActiveChildren.end(),
                                 [controlId](const PanelRef& active) { return active->GetCtrlID() == controlId; });
    return it == m_ActiveChildren.end() ? nullptr : it->get();
}

const KVTContainer::ChildEntry* KVTContainerDataSource::FindChildEntry(const KVTBase* child) const
{
    if (!child)
        return nullptr;
    // Compares control ids, not pointers: of two children with the same id, the first one's mask
    // applies to both.
    const auto it = std::find_if(m_Children.begin(), m_Children.end(), [child](const ChildEntry& entry) {
        return entry.child->GetCtrlID() == child->GetCtrlID();
    });
    return it == m_Children.end() ? nullptr : &*it;
}

// Pair each call with Unlock; until then, other threads wait in UpdateActiveChildren and in
// OnNotify.
void KVTContainerDataSource::Lock() { m_csActive.EnterCriticalSection(); }

void KVTContainerDataSource::Unlock() { m_csActive.LeaveCriticalSection(); }

KVTContainerDetailSettings::KVTContainerDetailSettings() = default;

KVTContainerDetailSettings::~KVTContainerDetailSettings() = default;
