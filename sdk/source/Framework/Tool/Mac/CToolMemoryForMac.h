#pragma once
#include "Framework/Tool/CToolMemory.h"

// Records one block at a time: the last one allocated.
class CToolMemoryForMac : public CToolMemory {
public:
    char** MemAllocHandle(unsigned int size) override;
    void MemFreeHandle(char** handle) override;
    char* LockMemHandle(char** handle) override;
    void UnlockMemHandle(char**) override {}
    unsigned int GetHandleSize(char** handle) override;

private:
    unsigned int m_size = 0;
    char* m_block = nullptr;
};
