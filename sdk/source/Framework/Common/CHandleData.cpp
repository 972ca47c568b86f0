#include "Framework/Common/CHandleData.h"

#include <mutex>
#include <set>

#include "Framework/CPlatformDependent.h"

namespace {

std::mutex& liveLock() {
    static std::mutex lock;
    return lock;
}

std::set<const CHandleData*>& liveHandles() {
    static std::set<const CHandleData*> handles;
    return handles;
}

} // namespace

CHandleData::CHandleData() {
    std::lock_guard<std::mutex> lock(liveLock());
    liveHandles().insert(this);
}

CHandleData::~CHandleData() {
    std::lock_guard<std::mutex> lock(liveLock());
    liveHandles().erase(this);
}

CHandleData* CHandleData::GetHandleData(RSDK_HANDLE h) {
    if (h == nullptr)
        return nullptr;
    auto* candidate = reinterpret_cast<CHandleData*>(h);
    std::lock_guard<std::mutex> lock(liveLock());
    return liveHandles().count(candidate) != 0 ? candidate : nullptr;
}

void CHandleData::DisposeMutexHandle(CPlatformDependent* platform) {
    if (platform == nullptr || m_hSemaphore == nullptr)
        return;
    platform->GetToolMutex()->ReleaseMutex(m_hSemaphore);
    m_hSemaphore = nullptr;
}

int CHandleData::PTP_EVENT_CallbackFunc(const void*, unsigned short code, unsigned int* params, unsigned int count,
                                        unsigned int userParam) {
    // The user value is 32 bits wide and cannot carry a 64-bit handle address; nothing registers this callback.
    (void)code;
    (void)params;
    (void)count;
    (void)userParam;
    return 0;
}
