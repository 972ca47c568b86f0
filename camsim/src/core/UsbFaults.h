#pragma once
// usb-stall and usb-timeout: how the next data phase to the host goes wrong on the bulk-in pipe of a USB device
// stand-in, which learns it from a fault record sent just before that data phase. Connections of the virtual USB
// link itself carry no USB pipes: they leave the fault armed.
#include <mutex>
#include <optional>
#include <utility>

#include "ptp/VirtualUsbLink.h"

namespace camsim {

class UsbFaults {
public:
    void arm(const ptp::vusb::FaultRecord& record) {
        std::lock_guard lock(m_mutex);
        m_armed = record;
    }
    // The armed fault for the data phase about to start on a stand-in's connection, disarming it.
    std::optional<ptp::vusb::FaultRecord> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_armed, std::nullopt);
    }

private:
    std::mutex m_mutex;
    std::optional<ptp::vusb::FaultRecord> m_armed;
};

} // namespace camsim
