#pragma once
// The Windows-style types the bridge and the application were written against, sized for this platform: BOOL is
// one byte, milliseconds and counts are unsigned 64-bit, a handle is a pointer to a handle object.
#include <cstdint>

typedef unsigned char BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef unsigned long DWORD;
typedef void* HANDLE;
typedef void* HMODULE;
typedef void* HINSTANCE;
typedef void* HWND;

// A thread's start routine: its result becomes the thread's exit value.
typedef unsigned long (*LPTHREAD_START_ROUTINE)(void* argument);

// INFINITE is all ones. Callers written for 32-bit DWORDs pass 0xFFFFFFFF, which waits count as INFINITE too.
constexpr unsigned long INFINITE = ~0UL;
constexpr unsigned long INFINITE_32 = 0xFFFFFFFFUL;

constexpr long WAIT_OBJECT_0 = 0;
constexpr long WAIT_TIMEOUT = 258;
constexpr long WAIT_FAILED = -1;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
