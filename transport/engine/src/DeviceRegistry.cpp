/*
 * Remembers found devices by key and hands out each entry's address as an opaque handle, looking
 * handles up in a map so that an unknown one is never dereferenced.
 */
#include "engine/DeviceRegistry.h"

namespace ktl {

const void* DeviceRegistry::update(const std::string& key, const DeviceIdentity& identity)
{
    std::lock_guard lock(m_mutex);
    auto& slot = m_byKey[key];
    if (!slot) {
        // Entries live on the heap and none is removed here, so a handle stays the same across
        // updates of its key.
        slot = std::make_unique<Entry>();
        slot->key = key;
        m_byHandle[slot.get()] = slot.get();
    }
    slot->identity = identity;
    return slot.get();
}

std::optional<DeviceIdentity> DeviceRegistry::find(const void* handle) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_byHandle.find(handle);
    if (it == m_byHandle.end())
        return std::nullopt;
    return it->second->identity;
}

void DeviceRegistry::setModel(const void* handle, const std::string& model, const std::string& serial)
{
    std::lock_guard lock(m_mutex);
    auto it = m_byHandle.find(handle);
    if (it == m_byHandle.end())
        return;
    it->second->identity.model = model;
    // An empty serial keeps the one already known.
    if (!serial.empty())
        it->second->identity.serial = serial;
}

}  // namespace ktl
