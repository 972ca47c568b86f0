#pragma once
// The busy-retry rule of the session's camera calls: after a failed call, read the SDK's error number and try
// again while the bridge judges the error worth a retry. The bridge's force-mode case (it has just switched force
// mode on) is retried once more without looking at the time; every other retry stops when the time-out is
// spent. Each retry waits a fixed pause, so that a busy camera is not flooded with requests.
#include <chrono>

#include "PropCallArgs.h"
#include "platform/Threads.h"
#include "ravel/IRavel.h"
#include "ravel/IRavel_RSDKAPI.h"

struct BusyRetryRound {
    long error = 0;  // the error number the last round read
};

// call() returns 0 on success. stopEarly(error, forceModeSet) may end the retries after the judgement (true: give
// up); forceModeSet() is the bridge's force-mode judgement of the round, which also switches force mode on: it is
// asked at most once per round, by stopEarly or by the loop. start is the time the budget counts from. Returns 0
// when a call succeeded, else -1.
template <typename Call, typename StopEarly>
long RetryWhileBusy(IRavel_RSDKAPI* sdk, IRavel* ravel, Call call, long timeoutMs, unsigned long pauseMs,
                    std::chrono::steady_clock::time_point start, StopEarly stopEarly, BusyRetryRound* round = nullptr)
{
    if (!sdk || !ravel)
        return -1;
    bool retried = false;
    for (;;) {
        long apiCode = 0, error = 0;
        if (sdk->RVL_GetErrorNumber(&apiCode, &error) != 0)
            return -1;
        if (round)
            round->error = error;
        if (!ravel->IsRetryWithErrorCode(error, retried))
            return -1;
        int judged = -1;
        auto forceModeSet = [&] {
            if (judged < 0)
                judged = ravel->IsRetryBySetForceModeShoot(error) ? 1 : 0;
            return judged == 1;
        };
        if (stopEarly(error, forceModeSet))
            return -1;
        if (forceModeSet())
            retried = true;
        else if (ElapsedMs(start) >= timeoutMs)
            return -1;
        Sleep(pauseMs);
        if (call() == 0)
            return 0;
    }
}
