// The watched-property list and its refresh bookkeeping. The list order is the refresh priority, so every change
// keeps the order of the records it does not move.
#include <algorithm>

#include "SectionGuard.h"
#include "props/PropValueKeyLookups.h"
#include "props/PropValueKeyTables.h"
#include "session/CKVCamera.h"

namespace {

// A hash without an entry in PropertyGroupMap falls back to kDefaultPropertyGroup, so a lookup
// cannot fail and callers need no check.
std::uint32_t groupOf(std::uint64_t nameHash)
{
    const auto it = PropertyGroupMap.find(nameHash);
    return it == PropertyGroupMap.end() ? kDefaultPropertyGroup : it->second;
}

PropKeyList::iterator findHash(PropKeyList& list, std::uint64_t nameHash)
{
    return std::find_if(list.begin(), list.end(),
                        [nameHash](const PropKeyRecord& record) { return record.nameHash == nameHash; });
}

constexpr const char* kCropMode = "CropMode";

}  // namespace

PropKeyRecord::PropKeyRecord(const char* propName) : name(propName), nameHash(HashPropName(propName)) {}
PropKeyRecord::PropKeyRecord(const std::string& propName) : PropKeyRecord(propName.c_str()) {}

PropKeyList::iterator FindMonitorProperty(PropKeyList& list, const char* name)
{
    return findHash(list, HashPropName(name));
}

PropKeyList::iterator FindMonitorPropertyByHash(PropKeyList& list, const PropKeyRecord& key)
{
    return findHash(list, key.nameHash);
}

// A name is held once. Adding one that is already watched at the back changes nothing, while
// adding it at the front drops the old record and inserts a new one, so its earlier activeGroup is
// lost. The result is always the start of the list, not the position of the added record.
PropKeyList::iterator AddMonitorProperty(PropKeyList& list, const char* name, bool toFront)
{
    PropKeyRecord record(name);
    const auto existing = findHash(list, record.nameHash);
    if (existing != list.end()) {
        if (!toFront)
            return list.begin();
        list.erase(existing);
    }
    record.group = groupOf(record.nameHash);
    CKVCamera* camera = CKVCamera::GetInstance();
    // Over Wi-Fi a new record starts with its full period already counted. Otherwise, or with no
    // camera instance, it keeps the activeGroup it was constructed with.
    if (camera && camera->IsWifiConnected())
        record.activeGroup = static_cast<std::int32_t>(record.group);
    if (toFront)
        list.insert(list.begin(), record);
    else
        list.push_back(record);
    return list.begin();
}

PropKeyList::iterator AddMonitorProperties(PropKeyList& list, const std::vector<std::string>& names, bool toFront)
{
    if (toFront) {
        // Each insertion goes to the very front, so the names are walked backwards to keep their
        // order: for {A, B}, B goes in first and then A, which leaves A, B.
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            AddMonitorProperty(list, it->c_str(), true);
    } else {
        for (const std::string& name : names)
            AddMonitorProperty(list, name.c_str(), false);
    }
    return list.begin();
}

void RemoveMonitorProperty(PropKeyList& list, const char* name)
{
    const auto it = FindMonitorProperty(list, name);
    if (it != list.end())
        list.erase(it);
}

void PromoteMonitorProperty(PropKeyList& list, std::uint64_t nameHash, std::int32_t activeGroup)
{
    const auto it = findHash(list, nameHash);
    if (it == list.end())
        return;
    it->activeGroup = activeGroup;
    // Rotating moves one record and shifts those before it back by one: promoting C in A B C D
    // gives C A B D.
    std::rotate(list.begin(), it, it + 1);
}

void DelayMonitorProperties(PropKeyList& list)
{
    // The counter stops at the record's group: with group 3 and activeGroup 1, two calls bring it
    // to 3 and further calls leave it there.
    for (PropKeyRecord& record : list)
        if (record.activeGroup < static_cast<std::int32_t>(record.group))
            ++record.activeGroup;
}

void CKVCamera::SetMonitorProperties(const std::vector<PropKeyRecord>& list)
{
    // The new list is made outside the list lock: the CropMode rule and the records' first periods ask the
    // bridge, which is never called under a leaf lock.
    const bool commonCamera = IsCommonModel();
    PropKeyList watched = list;
    const bool hasCropMode = FindMonitorProperty(watched, kCropMode) != watched.end();
    if (!hasCropMode && !commonCamera)
        AddMonitorProperty(watched, kCropMode, false);
    else if (hasCropMode && commonCamera)
        RemoveMonitorProperty(watched, kCropMode);
    SectionGuard lock(m_csMonitorProps);
    // The lock is declared after watched, so it is released first and the old records are freed
    // outside it.
    m_monitorProps.swap(watched);
}

bool CKVCamera::IsAlwaysRefreshedProperty(const PropKeyRecord& record)
{
    static const std::uint64_t kAlways[] = {HashPropName("NumberFocusPoint"), HashPropName("FocusArea"),
                                            HashPropName("CropAreaFrameInfo")};
    if (std::find(std::begin(kAlways), std::end(kAlways), record.nameHash) == std::end(kAlways))
        return false;
    return IsLiveviewSeamlessSupport();
}

void CKVCamera::MakeMonitorPropertiesDue()
{
    SectionGuard lock(m_csMonitorProps);
    for (PropKeyRecord& record : m_monitorProps)
        record.activeGroup = 0;
}

// The caller's record is updated even when its name is no longer watched. It must not refer into
// m_monitorProps, because the erase below shifts the elements it would point at.
void CKVCamera::MarkMonitorPropertyRefreshed(PropKeyRecord& record)
{
    // Asked before the lock is taken, since the answer can depend on IsLiveviewSeamlessSupport.
    const bool always = IsAlwaysRefreshedProperty(record);
    SectionGuard lock(m_csMonitorProps);
    record.activeGroup = always ? 0 : static_cast<std::int32_t>(record.group);
    const auto it = findHash(m_monitorProps, record.nameHash);
    if (it == m_monitorProps.end())
        return;
    // The refreshed record goes to the end, the lowest priority: A B C with A refreshed becomes B
    // C A.
    m_monitorProps.erase(it);
    m_monitorProps.push_back(record);
}
