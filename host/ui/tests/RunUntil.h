#pragma once
// Turns the main run loop in short slices until done() holds, for at most 10 seconds; whether it holds then.
#include <chrono>

#include "host/RunLoop.h"

template <typename Pred>
bool runUntil(Pred done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit)
        host::RunLoop::main().runFor(0.02);
    return done();
}
