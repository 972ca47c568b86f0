#pragma once
// The watched-property list: which properties the periodic condition poll refreshes, how often (the group) and
// in which order (the list order is the refresh priority). Lookups compare the names' hashes.
#include <cstdint>
#include <string>
#include <vector>

struct PropKeyRecord {
    PropKeyRecord() = default;
    explicit PropKeyRecord(const char* propName);
    explicit PropKeyRecord(const std::string& propName);

    std::string name;
    std::uint32_t group = 0;       // polls a refreshed record sits out; 0 = every poll, outside the time budget
    std::int32_t activeGroup = 0;  // polls still to sit out; read when 0 or below
    std::uint64_t nameHash = 0;
};

using PropKeyList = std::vector<PropKeyRecord>;

PropKeyList::iterator FindMonitorProperty(PropKeyList& list, const char* name);
PropKeyList::iterator FindMonitorPropertyByHash(PropKeyList& list, const PropKeyRecord& key);
// Appends the property (or, with toFront, puts it first, moving it when it is there already). Its group comes
// from PropertyGroupMap; on a network connection a new record waits one full period before its first read.
PropKeyList::iterator AddMonitorProperty(PropKeyList& list, const char* name, bool toFront);
// With toFront the names end up at the front in the given order.
PropKeyList::iterator AddMonitorProperties(PropKeyList& list, const std::vector<std::string>& names, bool toFront);
void RemoveMonitorProperty(PropKeyList& list, const char* name);
// The record of that hash gets activeGroup and moves to the front.
void PromoteMonitorProperty(PropKeyList& list, std::uint64_t nameHash, std::int32_t activeGroup);
// Every record waits one more poll, up to its group.
void DelayMonitorProperties(PropKeyList& list);
