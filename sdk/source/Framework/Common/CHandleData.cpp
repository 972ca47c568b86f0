/*
 * Decides whether an RSDK_HANDLE still points at an existing handle object. Construction enters
 * the object's address in one set, destruction takes it out, and lookups search that set. A single
 * mutex guards both the set and the model module pointer, so taking the module cannot overlap a
 * WithHandleData use.
 */
#include "Framework/Common/CHandleData.h"

#include <mutex>
#include <set>

#include "Framework/CPlatformDependent.h"
#include "Framework/ModelDependent/CModelDependentSDK.h"

namespace {

std::set<const CHandleData*>& liveHandles()
{
    // Being local to the function, the set is built on first use, so a handle object created
    // during static initialisation finds it ready.
    static std::set<const CHandleData*> handles;
    return handles;
}

}  // namespace

std::mutex& CHandleData::LiveLock()
{
    static std::mutex lock;
    return lock;
}

CHandleData* CHandleData::FindLive(RSDK_HANDLE h)
{
    // The address is only compared with the set's entries, so a stale handle is refused without
    // its memory being read.
    auto* candidate = reinterpret_cast<CHandleData*>(h);
    return liveHandles().count(candidate) != 0 ? candidate : nullptr;
}

CHandleData::CHandleData()
{
    std::lock_guard<std::mutex> lock(LiveLock());
    liveHandles().insert(this);
}

CHandleData::~CHandleData()
{
    std::lock_guard<std::mutex> lock(LiveLock());
    liveHandles().erase(this);
}

CHandleData* CHandleData::GetHandleData(RSDK_HANDLE h)
{
    if (h == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(LiveLock());
    return FindLive(h);
}

void CHandleData::SetModelModule(std::shared_ptr<CModelDependentSDK> module)
{
    std::lock_guard<std::mutex> lock(LiveLock());
    m_pModelDependentSDK = std::move(module);
}

std::shared_ptr<CModelDependentSDK> CHandleData::TakeModelModule()
{
    std::lock_guard<std::mutex> lock(LiveLock());
    m_bModelModuleRetired = true;
    return std::move(m_pModelDependentSDK);
}

void CHandleData::DisposeMutexHandle(CPlatformDependent* platform)
{
    if (platform == nullptr || m_hSemaphore == nullptr)
        return;
    platform->GetToolMutex()->ReleaseMutex(m_hSemaphore);
    // Cleared so that a second call finds nothing to release.
    m_hSemaphore = nullptr;
}

int CHandleData::PTP_EVENT_CallbackFunc(const void*, unsigned short code, unsigned int* params, unsigned int count,
                                        unsigned int userParam)
{
    // The user value is 32 bits wide and cannot carry a 64-bit handle address; nothing registers this callback.
    (void)code;
    (void)params;
    (void)count;
    (void)userParam;
    return 0;
}
