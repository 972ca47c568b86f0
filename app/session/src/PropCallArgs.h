#pragma once
// The SDK-call interface reads every variadic argument of its generic property calls as a long: pointers travel
// as long words.
#include <chrono>
#include <cstdint>

template <typename T>
inline long PropArg(T* pointer)
{
    return static_cast<long>(reinterpret_cast<std::intptr_t>(pointer));
}

// Whole milliseconds since start, truncated.
inline long ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}
