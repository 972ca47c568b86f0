#pragma once
// A panel that holds other panels, its children, and passes notifications, enabling and disabling, the watched
// properties and the settings on to them. It holds one reference to each child.
//
// Routing of a code, child by child in the order they were added: a camera-session code (0 to 255) reaches every
// child, 105 as the child's Disable and 106 as its Enable instead of OnNotify; any other code (panel events and
// framework codes) reaches only the children whose event mask shares a bit with it. The child list is built before
// notifications flow and is not changed while they do.
#include <cstdint>
#include <vector>

#include "panels/framework/KVTBase.h"
#include "panels/framework/PanelRef.h"

class PANELS_API KVTContainer : public KVTBase {
public:
    struct ChildEntry {
        PanelRef child;
        std::uint64_t eventMask = 0;
    };

    explicit KVTContainer(std::uint32_t controlId);

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    // The container's own flag, then every child's Enable or Disable, in order.
    void Enable() override;
    void Disable() override;
    void Refresh() override;
    void CollectMonitorProperties(PropKeyList& watched) override;
    // The container's own entry (its show flag), then every child's, in order.
    void SaveSettings() override;
    void LoadSettings() override;

    // With takeRef the container takes a reference of its own; without, it takes over the caller's. The same child
    // may be added twice.
    virtual void AddChild(KVTBase* child, std::uint64_t eventMask, bool takeRef);
    // Releases the first entry of that child; nothing when it is no child.
    virtual void RemoveChild(KVTBase* child);
    // The first child of that control id, or null.
    virtual KVTBase* FindChild(std::uint32_t controlId) const;

protected:
    ~KVTContainer() override;
    // One code to one child by the routing rules.
    static void RouteToChild(KVTBase& child, std::uint64_t eventMask, std::uint64_t code, std::uint64_t param);

    std::vector<ChildEntry> m_Children;
};

class PANELS_API KVTContainerCameraOperation final : public KVTContainer {
public:
    KVTContainerCameraOperation();

private:
    ~KVTContainerCameraOperation() override;
};
