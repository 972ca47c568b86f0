#pragma once
// Whether the codec's vectorised loops run: the processor has AVX2 (asked once) and setVectorCodec has not
// turned them off. The loops are compiled twice, for AVX2 and for any x86-64, and chosen through this at the
// call; no loader-resolved function (which sanitizer runtimes cannot run before they start) is involved.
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

inline std::atomic<bool> g_vectorCodec{true};

inline bool haveAVX2() { return g_vectorCodec.load(std::memory_order_relaxed) && processorHasAVX2(); }

}  // namespace imaging
