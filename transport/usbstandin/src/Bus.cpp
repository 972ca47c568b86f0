/*
 * Turns the socket paths in the environment variable into reference-counted devices and reconciles
 * them with those the context already holds. Each scan splits the list afresh, drops devices that
 * have left their port or lost their link, then plugs in what is missing, all under the context's
 * mutex. The context's own reference to a device lasts until a later scan or releaseBus gives it
 * back.
 */
#include "Bus.h"

#include <cstdlib>

namespace usbstandin {

namespace {

std::vector<std::string> listedSockets()
{
    std::vector<std::string> paths;
    const char* env = std::getenv(kDevicesVariable);
    if (!env)
        return paths;
    const std::string text(env);
    // An empty entry keeps its place: "a::b" gives "a", "" and "b", so b is at port 3.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(':', start);
        if (end == std::string::npos)
            end = text.size();
        paths.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

}  // namespace

std::vector<libusb_device*> scanBus(libusb_context& context)
{
    const std::vector<std::string> paths = listedSockets();
    std::lock_guard lock(context.mutex);
    std::vector<libusb_context::Plugged> still;
    for (auto& p : context.plugged) {
        bool listedAtPort = false;
        // Path and port must both match: swapping two listed paths unplugs both devices and plugs
        // them in anew.
        for (std::size_t i = 0; i < paths.size(); ++i)
            listedAtPort = listedAtPort || (paths[i] == p.path && p.device->port == i + 1);
        if (listedAtPort && p.device->simulated->present())
            still.push_back(p);
        else
            libusb_unref_device(p.device);  // unplugged
    }
    context.plugged = std::move(still);
    std::vector<libusb_device*> devices;
    for (std::size_t i = 0; i < paths.size() && i < 127; ++i) {
        libusb_device* device = nullptr;
        for (auto& p : context.plugged)
            if (p.path == paths[i] && p.device->port == i + 1)
                device = p.device;
        if (!device && !paths[i].empty()) {
            std::unique_ptr<SimulatedDevice> simulated = SimulatedDevice::plugIn(paths[i]);
            if (!simulated)
                continue;  // nothing answers there: no device at this port
            device = new libusb_device;
            device->port = static_cast<std::uint8_t>(i + 1);
            // Addresses run from 2 to 127, then start again at 2.
            context.lastAddress = context.lastAddress >= 127 ? 2 : context.lastAddress + 1;
            device->address = context.lastAddress;
            device->simulated = std::move(simulated);
            context.plugged.push_back({paths[i], device});
        }
        if (device)
            devices.push_back(libusb_ref_device(device));
    }
    return devices;
}

void releaseBus(libusb_context& context)
{
    std::lock_guard lock(context.mutex);
    for (auto& p : context.plugged)
        libusb_unref_device(p.device);
    context.plugged.clear();
}

}  // namespace usbstandin
