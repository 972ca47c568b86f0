#pragma once
// Whether the codec's vectorised loops run: the processor has AVX2 (asked once) and setVectorCodec has not
// turned them off. The loops are compiled twice, for AVX2 and for any x86-64, and chosen through this at the
// call; no loader-resolved function (which sanitizer runtimes cannot run before they start) is involved.
#include <cpuid.h>

#include <atomic>

namespace imaging {

inline bool processorHasAVX2()
{
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}

// BMI1, BMI2 and LZCNT, which the vectorised block coder uses next to AVX2 (every processor with AVX2 that the
// codec meets has them, but they are separate features). LZCNT is asked of CPUID itself: not every compiler
// knows it by name.
inline bool processorHasBitOps()
{
    static const bool yes = [] {
        __builtin_cpu_init();
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool lzcnt = __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (ecx & bit_LZCNT);
        return lzcnt && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    }();
    return yes;
}

inline std::atomic<bool> g_vectorCodec{true};

inline bool haveAVX2() { return g_vectorCodec.load(std::memory_order_relaxed) && processorHasAVX2(); }

}  // namespace imaging
