#pragma once
// The property families the panel host's "prop" and "props" commands reach: one row per camera property a panel
// offers, naming the panel and its operations. A panel that offers more properties adds rows here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panels/framework/KVTBase.h"

struct PropertyFamily {
    const char* name;                                        // the camera property, as the commands name it
    std::uint32_t panelId;                                   // the panel whose operations these are
    std::function<long(KVTBase&)> get;                       // the cached code, -1 unread
    std::function<std::string(KVTBase&)> key;                // its value key, "" unread
    std::function<std::vector<long>(KVTBase&)> values;       // the supported codes
    std::function<std::vector<std::string>(KVTBase&)> keys;  // and their keys
    std::function<void(KVTBase&, long)> set;                 // empty for a family the panel does not write
};

// Every row: the controller's first, then the other panels'.
const std::vector<PropertyFamily>& PropertyFamilies();
// The first row of that property (of that panel, unless panelId is 0), or null.
const PropertyFamily* FindPropertyFamily(const std::string& name, std::uint32_t panelId = 0);

// A row of one panel class's operations; the panel the host found by the row's id is of that class.
template <typename Panel>
PropertyFamily Family(const char* name, std::uint32_t panelId, std::function<long(Panel&)> get,
                      std::function<std::string(Panel&)> key, std::function<std::vector<long>(Panel&)> values,
                      std::function<std::vector<std::string>(Panel&)> keys, std::function<void(Panel&, long)> set)
{
    auto as = [](KVTBase& panel) -> Panel& { return dynamic_cast<Panel&>(panel); };
    PropertyFamily row{name, panelId, nullptr, nullptr, nullptr, nullptr, nullptr};
    row.get = [as, get](KVTBase& p) { return get(as(p)); };
    row.key = [as, key](KVTBase& p) { return key(as(p)); };
    row.values = [as, values](KVTBase& p) { return values(as(p)); };
    row.keys = [as, keys](KVTBase& p) { return keys(as(p)); };
    if (set)
        row.set = [as, set](KVTBase& p, long value) { set(as(p), value); };
    return row;
}
