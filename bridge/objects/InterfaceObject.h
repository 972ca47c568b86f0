#pragma once
// What the three interface objects share: the session-state pointer they work on (fixed at construction, NULL
// for objects the host makes before Init) and an atomic reference count that starts at 1. The objects neither
// own nor keep the state alive; the count alone decides when an object frees itself.
#include <atomic>

#include "core/RavelInfo.h"

template <typename Interface>
class InterfaceObject : public Interface {
public:
    explicit InterfaceObject(_RAVEL_INFO* info) : m_info(info) {}

    long addref() override { return m_count.fetch_add(1) + 1; }
    // The object is destroyed when the count was below 2 before the call.
    long release() override
    {
        const long before = m_count.fetch_sub(1);
        if (before < 2)
            delete this;
        return before - 1;
    }

protected:
    // For the main interface this is its own destructor (its slots 62 and 63); the other two interfaces declare
    // none, so it sits behind their slots.
    virtual ~InterfaceObject() = default;

    _RAVEL_INFO* const m_info;

private:
    std::atomic<long> m_count{1};
};
