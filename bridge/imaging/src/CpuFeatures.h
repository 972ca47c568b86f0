#pragma once
// Whether the processor has AVX2, asked once. The codec's vectorised loops are compiled twice, for AVX2 and
// for any x86-64, and chosen through this at the call; no loader-resolved function (which sanitizer runtimes
// cannot run before they start) is involved.
namespace imaging {

inline bool haveAVX2()
{
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}

} // namespace imaging
