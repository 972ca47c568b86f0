/*
 * Holds child panels with an event mask for each and passes notifications, enabling, property
 * collection and settings on to them in the order they were added. The container's own settings
 * are handled before those of its children.
 */
#include "panels/framework/KVTContainer.h"

#include <algorithm>

#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"

KVTContainer::KVTContainer(std::uint32_t controlId) : KVTBase(controlId) {}

KVTContainer::~KVTContainer() = default;

// Session codes reach the child whatever its mask, with the two enable codes turned into direct
// calls. Other codes need a bit in common with the mask: a mask of 6 lets code 4 through and stops
// code 8.
void KVTContainer::RouteToChild(KVTBase& child, std::uint64_t eventMask, std::uint64_t code, std::uint64_t param)
{
    if (IsSessionNotifyCode(code)) {
        if (code == NOTIFY_CONTROLS_ENABLE)
            child.Enable();
        else if (code == NOTIFY_CONTROLS_DISABLE)
            child.Disable();
        else
            child.OnNotify(code, param);
    } else if ((eventMask & code) != 0) {
        child.OnNotify(code, param);
    }
}

void KVTContainer::OnNotify(std::uint64_t code, std::uint64_t param)
{
    for (const ChildEntry& entry : m_Children)
        RouteToChild(*entry.child, entry.eventMask, code, param);
}

void KVTContainer::Enable()
{
    m_bDisabled = 0;
    for (const ChildEntry& entry : m_Children)
        entry.child->Enable();
}

void KVTContainer::Disable()
{
    m_bDisabled = 1;
    for (const ChildEntry& entry : m_Children)
        entry.child->Disable();
}

void KVTContainer::Refresh() {}

void KVTContainer::CollectMonitorProperties(PropKeyList& watched)
{
    for (const ChildEntry& entry : m_Children)
        entry.child->CollectMonitorProperties(watched);
}

void KVTContainer::SaveSettings()
{
    KVTBase::SaveSettings();
    for (const ChildEntry& entry : m_Children)
        entry.child->SaveSettings();
}

void KVTContainer::LoadSettings()
{
    KVTBase::LoadSettings();
    for (const ChildEntry& entry : m_Children)
        entry.child->LoadSettings();
}

void KVTContainer::AddChild(KVTBase* child, std::uint64_t eventMask, bool takeRef)
{
    if (!child)
        return;
    // takeRef decides whether the entry retains the child or adopts the caller's reference.
    // Duplicates are not filtered: a child added twice is notified twice.
    m_Children.push_back(ChildEntry{takeRef ? PanelRef::Retain(child) : PanelRef::Adopt(child), eventMask});
}

void KVTContainer::RemoveChild(KVTBase* child)
{
    // Matches by pointer and takes out the first entry found; an unknown or null child changes
    // nothing.
    const auto it = std::find_if(m_Children.begin(), m_Children.end(),
                                 [child](const ChildEntry& entry) { return entry.child.get() == child; });
    if (it == m_Children.end())
        return;
    // Released once the list is whole again, in case the child's going reaches back into the container.
    PanelRef removed = std::move(it->child);
    m_Children.erase(it);
}

// The pointer is borrowed, with no reference added for the caller. If several children share an
// id, the first added is returned.
KVTBase* KVTContainer::FindChild(std::uint32_t controlId) const
{
    const auto it = std::find_if(m_Children.begin(), m_Children.end(), [controlId](const ChildEntry& entry) {
        return entry.child->GetCtrlID() == controlId;
    });
    return it == m_Children.end() ? nullptr : it->child.get();
}

KVTContainerCameraOperation::KVTContainerCameraOperation() : KVTContainer(PANEL_ID_CONTAINER_CAMERA_OPERATION) {}

KVTContainerCameraOperation::~KVTContainerCameraOperation() = default;
