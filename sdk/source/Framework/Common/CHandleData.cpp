#include "Framework/Common/CHandleData.h"

#include "Framework/CPlatformDependent.h"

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
