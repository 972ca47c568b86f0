/*
 * Builds, resets and deep-copies property descriptions, and keeps a map that owns its descriptions
 * through raw pointers. Copying by constructor or assignment ends in CopyFrom, which relies on
 * Reset to allocate both list holders before it copies into them. The map is emptied through
 * ClearDevicePropDescMap before it takes other contents, since dropping the entries alone would
 * leak the descriptions.
 */
#include "props/DevicePropDesc.h"

#include <algorithm>
#include <utility>

DevicePropDesc::DevicePropDesc() { Reset(); }

DevicePropDesc::DevicePropDesc(const DevicePropDesc* source)
{
    Reset();
    CopyFrom(source);
}

DevicePropDesc& DevicePropDesc::operator=(const DevicePropDesc& other)
{
    CopyFrom(&other);
    return *this;
}

void DevicePropDesc::Reset()
{
    m_vecKeys.clear();
    m_vecValues.clear();
    m_nForm = kPropDescFormNone;
    std::fill(std::begin(m_range), std::end(m_range), 0);
    m_pLists2 = std::make_unique<DevicePropDescLists2>();
    m_pLists3 = std::make_unique<DevicePropDescLists3>();
}

void DevicePropDesc::CopyFrom(const DevicePropDesc* source)
{
    // Resetting first would wipe a description copied onto itself.
    if (source == this)
        return;
    Reset();
    if (source == nullptr)
        return;
    m_nForm = source->m_nForm;
    m_vecKeys = source->m_vecKeys;
    m_vecValues = source->m_vecValues;
    std::copy(std::begin(source->m_range), std::end(source->m_range), std::begin(m_range));
    // Reset has just allocated both holders, so the lists are copied into them and no holder is
    // shared; a null holder in the source leaves the empty one.
    if (source->m_pLists2)
        *m_pLists2 = *source->m_pLists2;
    if (source->m_pLists3)
        *m_pLists3 = *source->m_pLists3;
}

DevicePropDescMap::DevicePropDescMap(const DevicePropDescMap& other) : Base() { *this = other; }

DevicePropDescMap& DevicePropDescMap::operator=(const DevicePropDescMap& other)
{
    if (this == &other)
        return *this;
    ClearDevicePropDescMap(*this);
    for (const auto& [name, desc] : other)
        emplace(name, desc ? new DevicePropDesc(desc) : nullptr);
    return *this;
}

DevicePropDescMap& DevicePropDescMap::operator=(DevicePropDescMap&& other) noexcept
{
    if (this != &other) {
        ClearDevicePropDescMap(*this);
        // This map is empty by now, so the swap leaves other empty.
        Base::swap(other);
    }
    return *this;
}

void ClearDevicePropDescMap(DevicePropDescMap& map)
{
    for (auto& [name, desc] : map)
        delete std::exchange(desc, nullptr);
    map.Base::clear();
}
