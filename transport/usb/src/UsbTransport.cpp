/*
 * Finds cameras on the USB bus and on virtual links, and opens a link to one of them. enumerate()
 * records each match in the registry with a location, and open() later uses that location to find
 * the device again, so no libusb device is held in between. Both kinds end up behind a
 * ContainerLink, which hides from the caller which channel carries the bytes. The libusb context
 * is created on first need and shared by enumeration and opening; without it virtual devices still
 * work.
 */
#include "UsbTransport.h"

#include <cstdlib>

#include "LibUsbChannel.h"
#include "engine/ContainerLink.h"
#include "engine/Module.h"
#include "engine/VirtualUsbChannel.h"
#include "ktl/KTLErrors.h"
#include "ktl/KTLFunctions.h"

namespace ktl {

namespace {

constexpr unsigned kVirtualProbeMs = 2000;

// "usb:BUS-PORT.PORT...": the place a device is plugged in, stable while it stays there.
std::string usbLocation(libusb_device* device)
{
    // Eight entries are enough, as USB allows at most seven levels of ports. Bus 1 with ports 2
    // and 4 gives "usb:1-2.4".
    std::uint8_t ports[8];
    int n = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string key = "usb:" + std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < n; ++i)
        key += (i ? "." : "") + std::to_string(ports[i]);
    // Without a port path the device address stands in, giving for example "usb:1-a5". Unlike a
    // port, it can change when the device is plugged in again.
    if (n <= 0)
        key += "a" + std::to_string(libusb_get_device_address(device));
    return key;
}

std::string stringDescriptor(libusb_device_handle* handle, std::uint8_t index)
{
    // Index 0 in a descriptor means that the device has no such string.
    if (!index)
        return {};
    unsigned char text[256];
    int n = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text);
    return n > 0 ? std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::uint32_t vendorToMatch(std::uint32_t fromDescriptor)
{
    if (const char* env = std::getenv("KTLPTP_VENDOR_ID")) {
        char* end = nullptr;
        // Base 0 accepts decimal, 0x and octal notation. The whole text must be a number of at
        // most 16 bits: "0x1234" is taken, while "0x1234z", "0x10000" and an empty value fall
        // through to the descriptor.
        unsigned long v = std::strtoul(env, &end, 0);
        if (end != env && *end == '\0' && v <= 0xFFFF)
            return static_cast<std::uint32_t>(v);
    }
    return fromDescriptor ? fromDescriptor : KORVALUX_VENDOR_ID;
}

bool productMatches(const EnumRequest& request, std::uint16_t product)
{
    // Two zeros mean any product. Otherwise either identifier may match.
    if (request.productId == 0 && request.productId2 == 0)
        return true;
    return product == request.productId || product == request.productId2;
}

UsbTransport::~UsbTransport()
{
    if (m_context)
        libusb_exit(m_context);
}

libusb_context* UsbTransport::context()
{
    std::lock_guard lock(m_mutex);
    // Initialisation is tried once and a failure is remembered, so later calls return null without
    // trying again. The lock keeps two threads from both creating a context.
    if (!m_contextTried) {
        m_contextTried = true;
        if (libusb_init(&m_context) != 0)
            m_context = nullptr;  // no USB here: only virtual devices
    }
    return m_context;
}

int UsbTransport::enumerate(const EnumRequest& request, const Deadline& deadline, DeviceRegistry& registry,
                            std::vector<const void*>& found)
{
    std::uint32_t vendor = vendorToMatch(request.vendorId);
    // Neither search reports an error: a missing bus or a camera that does not answer just adds
    // nothing to found.
    enumerateUsb(vendor, request, registry, found);
    enumerateVirtual(vendor, request, deadline, registry, found);
    return KTL_ERR_NONE;
}

void UsbTransport::enumerateUsb(std::uint32_t vendor, const EnumRequest& request, DeviceRegistry& registry,
                                std::vector<const void*>& found)
{
    libusb_context* ctx = context();
    if (!ctx)
        return;
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    // On failure n is negative and the loop does not run.
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device* device = list[i];
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(device, &d) != 0 || d.idVendor != vendor ||
            !productMatches(request, d.idProduct))
            continue;
        UsbPtpInterface iface;
        if (!findPtpInterface(device, iface))
            continue;
        DeviceIdentity id;
        id.connectKind = 0;
        id.vendorId = d.idVendor;
        id.productId = d.idProduct;
        id.location = usbLocation(device);
        libusb_device_handle* handle = nullptr;
        // Opened only to read the names. A device that cannot be opened, perhaps because of access
        // rights, is still listed, with these strings empty.
        if (libusb_open(device, &handle) == 0) {
            id.manufacturer = stringDescriptor(handle, d.iManufacturer);
            id.model = stringDescriptor(handle, d.iProduct);
            id.serial = stringDescriptor(handle, d.iSerialNumber);
            libusb_close(handle);
        }
        found.push_back(registry.update(id.location, id));
    }
    if (list)
        libusb_free_device_list(list, 1);
}

void UsbTransport::enumerateVirtual(std::uint32_t vendor, const EnumRequest& request, const Deadline& deadline,
                                    DeviceRegistry& registry, std::vector<const void*>& found)
{
    const char* env = std::getenv("KTLPTP_VIRTUAL");
    if (!env)
        return;
    std::string paths(env);
    std::size_t start = 0;
    // The paths are separated by colons. For "a:b" the passes begin at 0 and 2, and start then
    // becomes 4, past the size of 3, which ends the loop. Empty parts are skipped.
    while (start <= paths.size()) {
        std::size_t end = paths.find(':', start);
        if (end == std::string::npos)
            end = paths.size();
        std::string path = paths.substr(start, end - start);
        start = end + 1;
        if (path.empty() || deadline.expired())
            continue;
        std::unique_ptr<VirtualUsbChannel> channel;
        ptp::vusb::Identity identity;
        // The cap keeps one silent path from using up the time of the others. The channel serves
        // only to learn the identity and goes at the end of this pass; open() connects anew.
        if (VirtualUsbChannel::connect(path, deadline.capped(kVirtualProbeMs), channel, identity))
            continue;  // not there, or not answering: not found
        if (identity.vendorId != vendor || !productMatches(request, identity.productId))
            continue;
        DeviceIdentity id;
        id.connectKind = 0;
        id.vendorId = identity.vendorId;
        id.productId = identity.productId;
        id.manufacturer = identity.manufacturer;
        id.model = identity.product;
        id.serial = identity.serial;
        // The bare path, which open() connects to; the "vusb:" prefix is only in the registry key.
        id.location = path;
        id.isVirtual = true;
        found.push_back(registry.update("vusb:" + path, id));
    }
}

int UsbTransport::open(const DeviceIdentity& device, const Deadline& deadline, std::unique_ptr<Link>& out)
{
    if (device.isVirtual) {
        std::unique_ptr<VirtualUsbChannel> channel;
        ptp::vusb::Identity identity;
        if (int err = VirtualUsbChannel::connect(device.location, deadline, channel, identity))
            return err;
        out = std::make_unique<ContainerLink>(std::move(channel));
        return KTL_ERR_NONE;
    }
    libusb_context* ctx = context();
    if (!ctx)
        return KTL_ERR_DEVICE_LOST;
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    // This also remains the result when the device is at its place but no longer offers a usable
    // interface.
    int err = KTL_ERR_DEVICE_LOST;  // not plugged in (any more)
    for (ssize_t i = 0; i < n; ++i) {
        // Must build the same text as enumerateUsb() did, since the location is all that
        // identifies the device here.
        if (usbLocation(list[i]) != device.location)
            continue;
        UsbPtpInterface iface;
        if (!findPtpInterface(list[i], iface))
            break;
        std::unique_ptr<LibUsbChannel> channel;
        err = LibUsbChannel::open(list[i], iface, channel);
        if (err == KTL_ERR_NONE)
            out = std::make_unique<ContainerLink>(std::move(channel));
        break;
    }
    // Also drops the list's references to the devices. An opened handle holds its own, so the
    // channel outlives the list.
    if (list)
        libusb_free_device_list(list, 1);
    return err;
}

// The local static is initialised once even if several threads make the first call together, so
// they all get the same module and the same transport.
Module& module()
{
    // Never destroyed: the module stays loaded for the life of the process.
    static Module* instance = new Module(std::make_unique<UsbTransport>());
    return *instance;
}

}  // namespace ktl
