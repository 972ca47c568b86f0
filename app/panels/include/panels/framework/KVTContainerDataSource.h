#pragma once
// A container that passes notifications only to its active children: those that answered true to CheckAvailable
// for the connected camera and its priority mode at the last rebuild. It holds a second reference to each active
// child. Its own Enable and Disable do nothing; 105 and 106 still reach the active children.
//
// m_csActive (recursive) guards the active list: a child's OnNotify runs with it held and may call back into the
// container on the same thread, a rebuild included; the routing walks a copy of the list with references held, so
// a rebuild meanwhile frees nothing under it.
#include <cstdint>
#include <vector>

#include "panels/framework/KVTContainer.h"
#include "platform/RavelCriticalSection.h"

class CKVCamera;

class PANELS_API KVTContainerDataSource : public KVTContainer {
public:
    KVTContainerDataSource();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    void Disable() override;
    void CollectMonitorProperties(PropKeyList& watched) override;

    // Rebuilds the active list from the connected camera's device record and priority mode. A child whose check
    // throws is left out. Without a camera session the list is only emptied.
    void UpdateActiveChildren();
    int GetActiveCount();
    // The index-th active child; null for an index outside the list.
    KVTBase* GetActiveChild(int index);
    KVTBase* FindActiveChild(std::uint32_t controlId);
    // The first child entry of the same control id as child, or null.
    const ChildEntry* FindChildEntry(const KVTBase* child) const;
    // Hold the active list still while a host walks it with GetActiveCount and GetActiveChild.
    void Lock();
    void Unlock();

protected:
    ~KVTContainerDataSource() override;

    CKVCamera* const m_pCamera;
    std::vector<PanelRef> m_ActiveChildren;
    RavelCriticalSection m_csActive;

private:
    // The active children with a reference held, each with the event mask of its entry.
    std::vector<ChildEntry> ActiveSnapshot();
};

// The same container under the name of the detail-settings group.
class PANELS_API KVTContainerDetailSettings final : public KVTContainerDataSource {
public:
    KVTContainerDetailSettings();

private:
    ~KVTContainerDetailSettings() override;
};
