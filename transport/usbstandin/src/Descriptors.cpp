/*
 * Builds the USB descriptors of a simulated camera from its identity, and the texts and error
 * names that the API layer hands out. The device descriptor refers to strings by index, and both
 * string functions resolve those indexes through one lookup and one length limit, so they agree on
 * which strings exist and where a long one is cut. A configuration is a single heap block whose
 * inner pointers refer to itself, so it must be released through its matching free function.
 * Nothing here keeps state between calls.
 */
#include "Descriptors.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "SimulatedDevice.h"
#include "ptp/Datasets.h"

namespace usbstandin {

namespace {

constexpr std::uint8_t kManufacturerIndex = 1, kProductIndex = 2, kSerialIndex = 3;

std::optional<std::string> stringOf(const ptp::vusb::Identity& identity, std::uint8_t index)
{
    // An identity field that is empty still yields a string of length zero; only an index outside
    // 1 to 3 yields nothing, which the callers turn into a pipe error.
    switch (index) {
    case kManufacturerIndex: return identity.manufacturer;
    case kProductIndex: return identity.product;
    case kSerialIndex: return identity.serial;
    default: return std::nullopt;
    }
}

// A string descriptor holds at most 126 units; a text is cut without splitting a surrogate pair.
std::u16string units(const std::string& text)
{
    std::u16string u = ptp::utf8ToUtf16(text);
    // If unit 125 is a high surrogate, its partner is unit 126, which would be cut off, so the
    // text ends at 125 units instead of 126.
    if (u.size() > 126)
        u.resize(u[125] >= 0xD800 && u[125] < 0xDC00 ? 125 : 126);
    return u;
}

// The configuration with everything it points to, in one allocation.
struct ConfigBlock {
    // Must stay the first member: callers hold only a pointer to it, and freeConfigDescriptor
    // casts that pointer back to the whole block.
    libusb_config_descriptor config;
    libusb_interface interface;
    libusb_interface_descriptor setting;
    libusb_endpoint_descriptor endpoints[3];
};

}  // namespace

libusb_device_descriptor deviceDescriptor(const ptp::vusb::Identity& identity)
{
    libusb_device_descriptor d{};
    d.bLength = LIBUSB_DT_DEVICE_SIZE;
    d.bDescriptorType = LIBUSB_DT_DEVICE;
    d.bcdUSB = 0x0200;
    // The class is left to the interface descriptor, where a host has to look for the image class.
    d.bDeviceClass = LIBUSB_CLASS_PER_INTERFACE;
    d.bMaxPacketSize0 = 64;
    d.idVendor = identity.vendorId;
    d.idProduct = identity.productId;
    d.bcdDevice = 0x0100;
    d.iManufacturer = kManufacturerIndex;
    d.iProduct = kProductIndex;
    d.iSerialNumber = kSerialIndex;
    d.bNumConfigurations = 1;
    return d;
}

libusb_config_descriptor* newConfigDescriptor()
{
    // The braces zero the block, so fields not set below, such as the interface number and the
    // string indexes, are 0.
    auto* w = new ConfigBlock{};
    auto endpoint = [](std::uint8_t address, std::uint8_t type, std::uint16_t packet, std::uint8_t interval) {
        libusb_endpoint_descriptor e{};
        e.bLength = LIBUSB_DT_ENDPOINT_SIZE;
        e.bDescriptorType = LIBUSB_DT_ENDPOINT;
        e.bEndpointAddress = address;
        e.bmAttributes = type;
        e.wMaxPacketSize = packet;
        e.bInterval = interval;
        return e;
    };
    w->endpoints[0] = endpoint(kBulkIn, LIBUSB_TRANSFER_TYPE_BULK, kBulkPacket, 0);
    w->endpoints[1] = endpoint(kBulkOut, LIBUSB_TRANSFER_TYPE_BULK, kBulkPacket, 0);
    // At high speed the interval is an exponent: 2^(6-1) = 32 microframes of 125 microseconds, a
    // poll every 4 ms.
    w->endpoints[2] = endpoint(kInterruptIn, LIBUSB_TRANSFER_TYPE_INTERRUPT, kInterruptPacket, 6);
    libusb_interface_descriptor& s = w->setting;
    s.bLength = LIBUSB_DT_INTERFACE_SIZE;
    s.bDescriptorType = LIBUSB_DT_INTERFACE;
    s.bNumEndpoints = 3;
    s.bInterfaceClass = LIBUSB_CLASS_IMAGE;
    s.bInterfaceSubClass = 1;
    s.bInterfaceProtocol = 1;
    // These pointers lead into the same block, so a copy of the block would still point at the
    // original.
    s.endpoint = w->endpoints;
    w->interface.altsetting = &w->setting;
    w->interface.num_altsetting = 1;
    libusb_config_descriptor& c = w->config;
    c.bLength = LIBUSB_DT_CONFIG_SIZE;
    c.bDescriptorType = LIBUSB_DT_CONFIG;
    // Counts the bytes of the descriptors on the wire, 9 + 9 + 3 * 7 = 39, not the size of the C
    // structs, which also hold pointers.
    c.wTotalLength = LIBUSB_DT_CONFIG_SIZE + LIBUSB_DT_INTERFACE_SIZE + 3 * LIBUSB_DT_ENDPOINT_SIZE;
    c.bNumInterfaces = 1;
    c.bConfigurationValue = 1;
    c.bmAttributes = 0xC0;
    // In units of 2 mA, so 100 mA.
    c.MaxPower = 50;
    c.interface = &w->interface;
    static_assert(offsetof(ConfigBlock, config) == 0);
    return &w->config;
}

void freeConfigDescriptor(libusb_config_descriptor* config) { delete reinterpret_cast<ConfigBlock*>(config); }

int stringDescriptor(const ptp::vusb::Identity& identity, std::uint8_t index, unsigned char* data, int length)
{
    std::u16string text;
    if (index == 0) {
        text.assign(1, char16_t{0x0409});  // English (United States)
    } else if (std::optional<std::string> s = stringOf(identity, index)) {
        text = units(*s);
    } else {
        return LIBUSB_ERROR_PIPE;
    }
    unsigned char whole[2 + 2 * 126];
    // With the limit of 126 units this is at most 254, which fits the one-byte length field.
    whole[0] = static_cast<unsigned char>(2 + 2 * text.size());
    whole[1] = LIBUSB_DT_STRING;
    for (std::size_t i = 0; i < text.size(); ++i) {
        whole[2 + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        whole[3 + 2 * i] = static_cast<unsigned char>(text[i] >> 8);
    }
    // A short buffer gets a cut answer whose first byte still tells the full length: for "ABC" and
    // a length of 2 the bytes are 8 and the descriptor type.
    const int n = std::min<int>(whole[0], length);
    std::memcpy(data, whole, static_cast<std::size_t>(n));
    return n;
}

int asciiString(const ptp::vusb::Identity& identity, std::uint8_t index, unsigned char* data, int length)
{
    std::optional<std::string> text = stringOf(identity, index);
    if (!text)
        return LIBUSB_ERROR_PIPE;
    int n = 0;
    for (char16_t u : units(*text)) {
        // Keeps one byte for the terminator: a length of 4 takes at most three characters. The
        // terminator is written whatever the length, so the caller must pass at least 1.
        if (n + 1 >= length)
            break;
        // Works by UTF-16 unit, so a character outside the basic plane becomes two question marks.
        data[n++] = u < 0x80 ? static_cast<unsigned char>(u) : '?';
    }
    data[n] = 0;
    return n;
}

const char* errorName(int code)
{
    switch (code) {
    case LIBUSB_SUCCESS: return "LIBUSB_SUCCESS";
    case LIBUSB_ERROR_IO: return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM: return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS: return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE: return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND: return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY: return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT: return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW: return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE: return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INTERRUPTED: return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM: return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "LIBUSB_ERROR_NOT_SUPPORTED";
    default: return "LIBUSB_ERROR_OTHER";
    }
}

}  // namespace usbstandin
