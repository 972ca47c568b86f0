/*
 * Allocates blocks with malloc and records the latest one. The handle is the block's own address
 * cast to another type, so it must not be dereferenced as a pointer to a pointer.
 */
#include "Framework/Tool/Mac/CToolMemoryForMac.h"

#include <cstdlib>

char** CToolMemoryForMac::MemAllocHandle(unsigned int size)
{
    m_size = size;
    // Size 0 still takes one byte, so that null means only failure; the recorded size stays 0.
    m_block = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (m_block == nullptr)
        m_size = 0;
    return reinterpret_cast<char**>(m_block);
}

void CToolMemoryForMac::MemFreeHandle(char** handle)
{
    if (handle == nullptr || m_block == nullptr)
        return;
    std::free(handle);
    m_block = nullptr;
    m_size = 0;
}

char* CToolMemoryForMac::LockMemHandle(char** handle) { return handle == nullptr ? nullptr : m_block; }

unsigned int CToolMemoryForMac::GetHandleSize(char** handle)
{
    return handle != nullptr && m_block != nullptr ? m_size : 0;
}
