/*
 * Gives panels their shared basics: a reference count that deletes the object, a callback for
 * reports, the shown and disabled flags, and settings. Saving and loading both restart the
 * archive, register the fields and then hand over to it, so the two directions work on the same
 * list.
 */
#include "panels/framework/KVTBase.h"

namespace {

constexpr const char* kShowCtrlName = "m_bShowCtrl";

}  // namespace

KVTBase::KVTBase(std::uint32_t controlId) : m_nCtrlID(controlId) {}

KVTBase::~KVTBase() = default;

long KVTBase::AddRef() { return m_nRefCount.fetch_add(1) + 1; }

bool KVTBase::Release()
{
    // fetch_sub returns the count before the decrement: 2 means another holder remains, 1 means
    // this was the last. After a true result the object is gone.
    if (m_nRefCount.fetch_sub(1) > 1)
        return false;
    // The destructor never reports.
    m_pCallback = nullptr;
    m_pCallbackContext = nullptr;
    delete this;
    return true;
}

void KVTBase::SetCallback(PanelNotifyProc callback, void* context)
{
    m_pCallback = callback;
    m_pCallbackContext = context;
}

void KVTBase::ReportToCallback(std::uint64_t code)
{
    if (m_pCallback)
        m_pCallback(static_cast<long>(code), m_pCallbackContext, 0, 0);
}

bool KVTBase::CheckAvailable(long, const RSDK_DeviceInformation*)
{
    // The base accepts any mode and device, and asking also clears the disabled flag.
    m_bDisabled = 0;
    return true;
}

void KVTBase::SetShowCtrl(bool show) { m_bShowCtrl = show ? 1 : 0; }

bool KVTBase::GetShowCtrl() const { return m_bShowCtrl != 0; }

void KVTBase::CollectMonitorProperties(PropKeyList&) {}

void KVTBase::SaveSettings()
{
    m_Archive.Begin(m_nCtrlID);
    RegisterSettings();
    m_Archive.SaveSettings();
}

void KVTBase::LoadSettings()
{
    m_Archive.Begin(m_nCtrlID);
    RegisterSettings();
    m_Archive.LoadSettings();
}

bool KVTBase::IsDisabled() const { return m_bDisabled != 0; }

void KVTBase::RegisterSettings() { AddSetting(kSettingBool, kShowCtrlName, &m_bShowCtrl, sizeof m_bShowCtrl, 0); }

void KVTBase::AddSetting(std::uint32_t type, const char* name, void* field, std::uint32_t size, std::uint32_t cacheOnly)
{
    m_Archive.AddSettingField(type, name, field, size, cacheOnly);
}
