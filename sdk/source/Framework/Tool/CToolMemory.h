/*
 * Leaves block handling to the platform class and implements the plain byte operations here. Those
 * take raw pointers and know nothing of handles, so the caller must keep n within both blocks.
 */
#pragma once
#include <cstring>

// Memory blocks. The copy functions are common to every platform.
class CToolMemory {
public:
    virtual ~CToolMemory() = default;
    virtual char** MemAllocHandle(unsigned int size) = 0;
    virtual void MemFreeHandle(char** handle) = 0;
    virtual char* LockMemHandle(char** handle) = 0;
    virtual void UnlockMemHandle(char** handle) = 0;
    virtual unsigned int GetHandleSize(char** handle) = 0;
    // The two ranges must not overlap, as memcpy requires.
    virtual void MemCopy(void* dst, const void* src, unsigned int n) { std::memcpy(dst, src, n); }
    virtual void MemSet(void* dst, int value, unsigned int n) { std::memset(dst, value, n); }
    virtual void MemClear(void* dst, unsigned int n) { std::memset(dst, 0, n); }
};
