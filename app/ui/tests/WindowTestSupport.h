#pragma once
// The application bundle of the build tree (Ombrix.app with its layouts, strings and images) for window tests.
#include <QApplication>
#include <QCoreApplication>

#include "host/Bundle.h"
#include "host/RunLoop.h"
#include "ravel/IRavel_Property.h"
#include "sdk/RSDKCameraAPI.h"

#include <atomic>
#include <cstring>
#include <mutex>

host::Bundle& AppBundle();

// Runs the main loop until done() or the time is up; true when done() became true.
template <typename Done>
bool RunUntil(Done done, double seconds = 5.0)
{
    for (int i = 0; i < static_cast<int>(seconds * 100) && !done(); ++i)
        host::RunLoop::main().runFor(0.01);
    return done();
}

// The settings file as a settings interface keeps it: one record, how often it was written, and the result the
// next writes give (-1: the file could not be written, nothing is stored).
struct MemorySettings : IRavel_Property {
    _RAVEL_PROPERTY record{};
    std::mutex lock;
    std::atomic<int> writes{0};
    std::atomic<long> writeResult{0};
    long addref() override { return 1; }
    long release() override { return 0; }
    long WriteProperty(_RAVEL_PROPERTY* r) override
    {
        std::lock_guard<std::mutex> hold(lock);
        ++writes;
        if (writeResult == 0)
            record = *r;
        return writeResult;
    }
    long ReadProperty(_RAVEL_PROPERTY* r) override
    {
        std::lock_guard<std::mutex> hold(lock);
        *r = record;
        return 0;
    }
};

// The device record of a connected Q-M3.
inline long FillDeviceInfo(bool connected, RSDK_DeviceInformation* out)
{
    if (!connected)
        return -4;
    std::strcpy(out->strManufacturer, "KORVALUX");
    std::strcpy(out->strModelName, "Q-M3");
    return 0;
}
