#pragma once
// The property families the panel host's "prop" and "props" commands reach: one row per camera property a panel
// offers, naming the panel and its operations. A panel that offers more properties adds rows here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KVTBase;

struct PropertyFamily {
    const char* name;                                        // the camera property, as the commands name it
    std::uint32_t panelId;                                   // the panel whose operations these are
    std::function<long(KVTBase&)> get;                       // the cached code, -1 unread
    std::function<std::string(KVTBase&)> key;                // its value key, "" unread
    std::function<std::vector<long>(KVTBase&)> values;       // the supported codes
    std::function<std::vector<std::string>(KVTBase&)> keys;  // and their keys
    std::function<void(KVTBase&, long)> set;                 // empty for a family the panel does not write
};

const std::vector<PropertyFamily>& PropertyFamilies();
// The row of that property, or null.
const PropertyFamily* FindPropertyFamily(const std::string& name);
