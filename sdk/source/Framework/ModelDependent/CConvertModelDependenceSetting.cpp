/*
 * Supplies the conversion rows that parameter objects use to turn camera values into API values.
 * Lookups answer from constant tables and need no instance, so they work before CreateInstance and
 * after DeleteInstance. The object itself holds no data; it is made on first request and shared
 * through one atomic pointer.
 */
#include "Framework/ModelDependent/CConvertModelDependenceSetting.h"

#include <atomic>
#include <new>

namespace {
std::atomic<CConvertModelDependenceSetting*> g_instance{nullptr};
}

// Searched in this order.
const CCommonAPI::PARAM_CONV CConvertModelDependenceSetting::m_tblRelease[RELEASE_ROWS] = {
    {0x20, 5},
    {0x10, 6},
    {0x0F, 14},
};

const CConvertModelDependenceSetting::ApiCodeConvert CConvertModelDependenceSetting::m_ApiCodeConvertTbl[1] = {
    {API_CAP_RELEASE, 0, RELEASE_ROWS, m_tblRelease},
};

CConvertModelDependenceSetting* CConvertModelDependenceSetting::CreateInstance() { return GetInstance(); }

CConvertModelDependenceSetting* CConvertModelDependenceSetting::GetInstance()
{
    // The close thread and command threads may ask at once: one object wins, the other is dropped.
    CConvertModelDependenceSetting* current = g_instance.load();
    if (current != nullptr)
        return current;
    auto* made = new (std::nothrow) CConvertModelDependenceSetting;
    // When another thread has published first, the failed exchange writes that object's address
    // into current, which is then returned. A failed allocation leaves the pointer null, so a
    // later call tries again.
    if (!g_instance.compare_exchange_strong(current, made)) {
        delete made;
        return current;
    }
    return made;
}

// Exchanging before deleting gives the object to one caller; a second call deletes NULL, which
// does nothing.
void CConvertModelDependenceSetting::DeleteInstance() { delete g_instance.exchange(nullptr); }

const CCommonAPI::PARAM_CONV* CConvertModelDependenceSetting::GetConvertTbl(int apiCode, int index, int* rows)
{
    if (apiCode != API_CAP_RELEASE || index != 0)
        return nullptr;
    if (rows != nullptr)
        *rows = RELEASE_ROWS;
    return m_tblRelease;
}

int CConvertModelDependenceSetting::GetConvertTblCount(int apiCode, int index)
{
    return apiCode == API_CAP_RELEASE && index == 0 ? RELEASE_ROWS : 0;
}
