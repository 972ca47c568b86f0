#pragma once
// One registered notification listener, with the codes it hears (notify/NotifyCodes.h).
#include <cstdint>

#include "notify/NotifyCodes.h"
#include "ravel/RavelTypes.h"

struct NotifyListener {
    std::uint64_t id = 0;  // the registering object's identity (its address); one entry per id
    NotifyProc proc = nullptr;
    void* context = nullptr;  // passed back unchanged
};
