#pragma once
// Counting the threads of this process, for tests that check that nothing keeps running.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "testsupport/ThreadCount.h"

namespace sdktest {

// The threads of this process, leaving out the event thread that libusb keeps for a context the USB transport
// holds for the rest of the process.
inline int threadCount() { return testsupport::threadCount({"libusb_event"}); }

inline std::string threadNames() { return testsupport::threadNames(); }

// A count once it holds still (or reaches target): the simulators end their side of a closed connection on
// their own threads.
inline int settled(const std::function<int()>& count, int target = -1)
{
    int last = count();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int now = count();
        if (target >= 0 ? now == target : now == last)
            return now;
        last = now;
    }
    return last;
}

}  // namespace sdktest
