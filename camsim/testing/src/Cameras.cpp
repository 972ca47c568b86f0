/*
 * Starts simulators and publishes their addresses through environment variables. The usb and
 * network methods choose an address, record it, republish the whole list and hand over to start,
 * which owns the camera from then on. The environment changes pile up in m_env as a stack that
 * clear unwinds.
 */
#include "camsim/testing/Cameras.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "testsupport/Loopback.h"

namespace camsim::testing {

Cameras::Cameras(std::string socketFolder) : m_folder(std::move(socketFolder)) {}

Cameras::~Cameras() { clear(); }

void Cameras::list(const char* variable, const std::vector<std::string>& entries, char separator)
{
    std::string value;
    for (const std::string& entry : entries)
        value += (value.empty() ? "" : std::string(1, separator)) + entry;
    // A new override goes on top of the earlier ones, holding the full list: after two cameras,
    // usb0.sock and usb1.sock joined by a colon.
    m_env.push_back(std::make_unique<testsupport::ScopedEnv>(variable, value));
}

Simulator& Cameras::usb(Options options, Bus bus)
{
    const bool standin = bus == Bus::LibusbStandin;
    std::vector<std::string>& sockets = standin ? m_standinSockets : m_virtualSockets;
    // The number is the count on that bus, so names start again at 0 after clear.
    options.usbSocket = m_folder + "/" + (standin ? "standin" : "usb") + std::to_string(sockets.size()) + ".sock";
    sockets.push_back(*options.usbSocket);
    list(standin ? "USB_STANDIN_DEVICES" : "KTLPTP_VIRTUAL", sockets, ':');
    return start(options);
}

Simulator& Cameras::network(Options options, std::string* address, bool listed)
{
    options.ptpipAddress = testsupport::uniqueLoopbackAddress();
    if (address)
        *address = *options.ptpipAddress;
    if (listed) {
        m_hosts.push_back(*options.ptpipAddress);
        list("KTLPTPIP_HOSTS", m_hosts, ',');
    }
    return start(options);
}

Simulator& Cameras::start(const Options& options)
{
    // A camera that fails to start is kept too, so the returned reference stays valid until clear;
    // the pointers keep it in place while the vector grows.
    m_cameras.push_back(std::make_unique<Simulator>(options));
    Simulator& camera = *m_cameras.back();
    if (!camera.start()) {
        m_failed = true;
        if (::testing::UnitTest::GetInstance()->current_test_info())
            ADD_FAILURE() << "the simulator did not start: " << camera.error();
        else
            std::fprintf(stderr, "simulator: %s\n", camera.error().c_str());
    }
    return camera;
}

std::size_t Cameras::usbCount(Bus bus) const
{
    return (bus == Bus::LibusbStandin ? m_standinSockets : m_virtualSockets).size();
}

const std::string& Cameras::lastSocket(Bus bus) const
{
    // Gives the returned reference something lasting to bind to when the bus has no camera.
    static const std::string none;
    const std::vector<std::string>& sockets = bus == Bus::LibusbStandin ? m_standinSockets : m_virtualSockets;
    return sockets.empty() ? none : sockets.back();
}

void Cameras::clear()
{
    // The cameras stop while their variables are still set.
    m_cameras.clear();
    while (!m_env.empty())
        m_env.pop_back();  // the latest first, so that each variable gets back the value before the set's
    m_virtualSockets.clear();
    m_standinSockets.clear();
    m_hosts.clear();
    m_failed = false;
}

}  // namespace camsim::testing
