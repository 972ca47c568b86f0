#pragma once
// Camera simulators for the test suites and benchmarks, in their own process, with the transport modules'
// environment pointed at them: on the virtual USB link (a socket each in a folder of the caller's), listed in
// KTLPTP_VIRTUAL in the order they started; as devices of the libusb stand-in, listed in USB_STANDIN_DEVICES;
// and on PTP/IP at a loopback address each, listed for detection in KTLPTPIP_HOSTS. Clearing the set stops its
// cameras first and then puts back the environment it changed.
#include <memory>
#include <string>
#include <vector>

#include "camsim/Simulator.h"
#include "testsupport/ScopedEnv.h"

namespace camsim::testing {

class Cameras {
public:
    enum class Bus { VirtualLink, LibusbStandin };

    explicit Cameras(std::string socketFolder);
    ~Cameras();  // clears
    Cameras(const Cameras&) = delete;
    Cameras& operator=(const Cameras&) = delete;

    // A camera on a USB bus with the options given and a socket of its own (options.usbSocket is set).
    Simulator& usb(Options options, Bus bus = Bus::VirtualLink);
    // A camera on PTP/IP at a loopback address of its own (options.ptpipAddress is set, and *address when asked);
    // listed for detection, after those listed before, unless listed is false.
    Simulator& network(Options options, std::string* address = nullptr, bool listed = true);
    // A camera started with the options as given, its listing left to the caller. A camera that cannot start
    // fails the running test (outside a test the reason goes to standard error) and counts in failed().
    Simulator& start(const Options& options);
    bool failed() const { return m_failed; }

    // The USB cameras started on a bus since the set was made or cleared, and the socket of the last one.
    std::size_t usbCount(Bus bus = Bus::VirtualLink) const;
    const std::string& lastSocket(Bus bus = Bus::VirtualLink) const;
    bool empty() const { return m_cameras.empty(); }
    void clear();

private:
    void list(const char* variable, const std::vector<std::string>& entries, char separator);

    std::string m_folder;
    std::vector<std::unique_ptr<Simulator>> m_cameras;
    std::vector<std::string> m_virtualSockets, m_standinSockets, m_hosts;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
    bool m_failed = false;
};

}  // namespace camsim::testing
