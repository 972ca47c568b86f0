#pragma once
// usb-stall and usb-timeout: how the next data phase to the host that is longer than the fault's byte count goes
// wrong on the bulk-in pipe of a USB device stand-in, which learns it from a fault record sent just before that
// data phase. Shorter data phases (the host's property reads meanwhile) and the connections of the virtual USB
// link itself, which carry no USB pipes, leave the fault armed.
#include <mutex>
#include <optional>
#include <utility>

#include "ptp/VirtualUsbLink.h"

namespace camsim {

class UsbFaults {
public:
    void arm(const ptp::vusb::FaultRecord& record)
    {
        std::lock_guard lock(m_mutex);
        m_armed = record;
    }
    // The armed fault for a data phase of that many bytes about to start on a stand-in's connection, disarming it.
    std::optional<ptp::vusb::FaultRecord> take(std::uint64_t dataBytes)
    {
        std::lock_guard lock(m_mutex);
        if (!m_armed || m_armed->afterBytes >= dataBytes)
            return std::nullopt;
        return std::exchange(m_armed, std::nullopt);
    }

    bool armed() const
    {
        std::lock_guard lock(m_mutex);
        return m_armed.has_value();
    }

private:
    mutable std::mutex m_mutex;
    std::optional<ptp::vusb::FaultRecord> m_armed;
};

}  // namespace camsim
