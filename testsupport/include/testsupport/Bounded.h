#pragma once
// A call that must return: one that hangs would hold the suite for ever, so it runs on a thread of its own, and a
// call that has not returned within the bound fails the test and ends the process (the hung thread holds locks
// that nothing else could get past).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace testsupport {

inline void returnsWithin(std::chrono::milliseconds bound, const std::string& what, std::function<void()> call)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([done, call = std::move(call)] {
        call();
        done->set_value();
    }).detach();
    if (returned.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << what << " does not return";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    returned.get();
}

}  // namespace testsupport
