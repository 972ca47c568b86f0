/*
 * Keeps two maps keyed by camera handle, one for property data types and one for SDK pointers; add
 * and remove change both under one lock, so the two hold the same handles.
 */
#include "CameraRegistry.h"

namespace ombrix::module {

CameraRegistry& CameraRegistry::instance()
{
    static CameraRegistry registry;
    return registry;
}

void CameraRegistry::add(RSDK_HANDLE camera, void* sdk)
{
    std::lock_guard lock(m_mutex);
    // Adding a handle again empties its remembered types, so a reused handle value starts without
    // the earlier camera's entries.
    m_cameras[camera].clear();
    m_sdks[camera] = sdk;
}

void* CameraRegistry::sdkOf(RSDK_HANDLE camera)
{
    std::lock_guard lock(m_mutex);
    auto it = m_sdks.find(camera);
    return it == m_sdks.end() ? nullptr : it->second;
}

bool CameraRegistry::remove(RSDK_HANDLE camera)
{
    std::lock_guard lock(m_mutex);
    m_cameras.erase(camera);
    m_sdks.erase(camera);
    return m_cameras.empty();
}

bool CameraRegistry::contains(RSDK_HANDLE camera)
{
    std::lock_guard lock(m_mutex);
    return m_cameras.count(camera) != 0;
}

std::optional<long> CameraRegistry::dataType(RSDK_HANDLE camera, std::uint16_t property)
{
    std::lock_guard lock(m_mutex);
    auto it = m_cameras.find(camera);
    if (it == m_cameras.end())
        return std::nullopt;
    auto type = it->second.find(property);
    return type == it->second.end() ? std::nullopt : std::optional<long>(type->second);
}

void CameraRegistry::setDataType(RSDK_HANDLE camera, std::uint16_t property, long dataType)
{
    std::lock_guard lock(m_mutex);
    auto it = m_cameras.find(camera);
    // A type that arrives after remove is dropped; indexing m_cameras directly would bring the
    // camera back and keep remove from reporting an empty registry.
    if (it != m_cameras.end())
        it->second[property] = dataType;
}

}  // namespace ombrix::module
