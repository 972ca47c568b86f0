// The part of libusb-1.0's interface that the transport module calls, over the stand-in's bus: devices and their
// descriptors, handles with the still-image interface, and synchronous bulk, interrupt and control transfers.
#include <libusb.h>

#include <cstring>
#include <new>
#include <utility>

#include "Bus.h"
#include "Descriptors.h"

// C linkage keeps the names unmangled, so that callers built against libusb's header link to them,
// and default visibility exports them even if the library is built with hidden symbols.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using usbstandin::SimulatedDevice;

namespace {

// Guards the two variables below: the context that a null context pointer stands for, and how many
// libusb_init calls share it.
std::mutex g_defaultMutex;
libusb_context* g_default = nullptr;
int g_defaultUsers = 0;

// Gives null when the caller passes null and no default context is alive, so the result has to be
// checked.
libusb_context* contextOf(libusb_context* context)
{
    if (context)
        return context;
    std::lock_guard lock(g_defaultMutex);
    return g_default;
}

// The handle's own device reference keeps the result valid until libusb_close, even after the bus
// has dropped an unplugged device. The handle must not be null.
SimulatedDevice& simulated(libusb_device_handle* handle) { return *handle->device->simulated; }

// Transfers need the interface claimed through this handle, as the pipes belong to it.
int checkClaimed(libusb_device_handle* handle)
{
    if (!handle)
        return LIBUSB_ERROR_INVALID_PARAM;
    // Asked before the claim, so that an unplugged device is reported as gone even to a handle
    // that never claimed the interface.
    if (!simulated(handle).present())
        return LIBUSB_ERROR_NO_DEVICE;
    return handle->claimed ? 0 : LIBUSB_ERROR_NOT_FOUND;
}

}  // namespace

STANDIN_EXPORT int libusb_init(libusb_context** context)
{
    if (!context) {
        std::lock_guard lock(g_defaultMutex);
        // Only the first user creates the default context; later calls with null raise the count
        // and share it.
        if (g_defaultUsers++ == 0)
            g_default = new (std::nothrow) libusb_context;
        return g_default ? 0 : LIBUSB_ERROR_NO_MEM;
    }
    *context = new (std::nothrow) libusb_context;
    return *context ? 0 : LIBUSB_ERROR_NO_MEM;
}

STANDIN_EXPORT void libusb_exit(libusb_context* context)
{
    if (!context) {
        std::lock_guard lock(g_defaultMutex);
        // After two calls of libusb_init with null, the first exit lowers the count from 2 to 1
        // and returns, and the second reaches 0 and goes on to the teardown. An exit without an
        // init does nothing.
        if (g_defaultUsers == 0 || --g_defaultUsers > 0)
            return;
        // The global is emptied under the lock, so a later init starts with a new context while
        // this one is torn down outside the lock.
        context = std::exchange(g_default, nullptr);
    }
    // Gives back only the bus's references. A device that a caller still holds outlives the
    // context, as it has no pointer back to it.
    usbstandin::releaseBus(*context);
    delete context;
}

STANDIN_EXPORT ssize_t libusb_get_device_list(libusb_context* context, libusb_device*** list)
{
    libusb_context* bus = contextOf(context);
    if (!bus || !list)
        return LIBUSB_ERROR_INVALID_PARAM;
    std::vector<libusb_device*> devices = usbstandin::scanBus(*bus);
    // The extra slot holds the null that ends the list; libusb_free_device_list gets no count and
    // walks until it finds it.
    auto** out = new libusb_device*[devices.size() + 1];
    std::copy(devices.begin(), devices.end(), out);
    out[devices.size()] = nullptr;
    *list = out;
    return static_cast<ssize_t>(devices.size());
}

STANDIN_EXPORT void libusb_free_device_list(libusb_device** list, int unrefDevices)
{
    if (!list)
        return;
    // With zero here only the array goes, and the caller still owes one unref for each device in
    // it.
    if (unrefDevices)
        for (libusb_device** d = list; *d; ++d)
            libusb_unref_device(*d);
    delete[] list;
}

STANDIN_EXPORT libusb_device* libusb_ref_device(libusb_device* device)
{
    device->references.fetch_add(1);
    return device;
}

STANDIN_EXPORT void libusb_unref_device(libusb_device* device)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // Only one thread can see that value, so the device is deleted once.
    if (device && device->references.fetch_sub(1) == 1)
        delete device;
}

STANDIN_EXPORT uint8_t libusb_get_bus_number(libusb_device*) { return 1; }
STANDIN_EXPORT uint8_t libusb_get_port_number(libusb_device* device) { return device->port; }
STANDIN_EXPORT uint8_t libusb_get_device_address(libusb_device* device) { return device->address; }
STANDIN_EXPORT int libusb_get_device_speed(libusb_device*) { return LIBUSB_SPEED_HIGH; }

STANDIN_EXPORT int libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length)
{
    if (length < 1)
        return LIBUSB_ERROR_OVERFLOW;
    // The device sits directly on the root hub, so its path is a single port number.
    ports[0] = device->port;
    return 1;
}

STANDIN_EXPORT int libusb_get_device_descriptor(libusb_device* device, struct libusb_device_descriptor* out)
{
    *out = usbstandin::deviceDescriptor(device->simulated->identity());
    return 0;
}

STANDIN_EXPORT int libusb_get_config_descriptor(libusb_device*, uint8_t index, struct libusb_config_descriptor** config)
{
    if (index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    *config = usbstandin::newConfigDescriptor();
    return *config ? 0 : LIBUSB_ERROR_NO_MEM;
}

STANDIN_EXPORT int libusb_get_active_config_descriptor(libusb_device* device, struct libusb_config_descriptor** config)
{
    // There is only one configuration, so the active one is index 0.
    return libusb_get_config_descriptor(device, 0, config);
}

STANDIN_EXPORT void libusb_free_config_descriptor(struct libusb_config_descriptor* config)
{
    usbstandin::freeConfigDescriptor(config);
}

STANDIN_EXPORT int libusb_open(libusb_device* device, libusb_device_handle** handle)
{
    // A device in an old list may have been unplugged since the scan; its object is still valid
    // through the list's reference, but it can't be opened.
    if (!device->simulated->present())
        return LIBUSB_ERROR_NO_DEVICE;
    auto* h = new (std::nothrow) libusb_device_handle;
    if (!h)
        return LIBUSB_ERROR_NO_MEM;
    // The handle takes a reference of its own, so the caller may free the device list with its
    // references right after opening.
    h->device = libusb_ref_device(device);
    *handle = h;
    return 0;
}

STANDIN_EXPORT void libusb_close(libusb_device_handle* handle)
{
    if (!handle)
        return;
    // Called whether or not this handle claimed the interface, and before the unref, which may
    // delete the device that the call works on.
    simulated(handle).release(handle);
    libusb_unref_device(handle->device);
    delete handle;
}

STANDIN_EXPORT libusb_device* libusb_get_device(libusb_device_handle* handle) { return handle->device; }

STANDIN_EXPORT int libusb_set_auto_detach_kernel_driver(libusb_device_handle* handle, int enable)
{
    // Only remembered here; it takes effect when libusb_claim_interface passes it on, so it must
    // be set before the claim.
    handle->autoDetach = enable != 0;
    return 0;
}

STANDIN_EXPORT int libusb_kernel_driver_active(libusb_device_handle* handle, int interfaceNumber)
{
    if (interfaceNumber != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    if (!simulated(handle).present())
        return LIBUSB_ERROR_NO_DEVICE;
    return simulated(handle).kernelDriverActive() ? 1 : 0;
}

STANDIN_EXPORT int libusb_detach_kernel_driver(libusb_device_handle* handle, int interfaceNumber)
{
    // One method serves both directions: true detaches the driver, and false, in the function
    // below, attaches it again.
    return interfaceNumber != 0 ? LIBUSB_ERROR_NOT_FOUND : simulated(handle).detachKernelDriver(true);
}

STANDIN_EXPORT int libusb_attach_kernel_driver(libusb_device_handle* handle, int interfaceNumber)
{
    return interfaceNumber != 0 ? LIBUSB_ERROR_NOT_FOUND : simulated(handle).detachKernelDriver(false);
}

STANDIN_EXPORT int libusb_claim_interface(libusb_device_handle* handle, int interfaceNumber)
{
    if (interfaceNumber != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    int rc = simulated(handle).claim(handle, handle->autoDetach);
    // Set only on success. checkClaimed reads this flag, so a handle whose first claim failed
    // cannot transfer.
    if (rc == 0)
        handle->claimed = true;
    return rc;
}

STANDIN_EXPORT int libusb_release_interface(libusb_device_handle* handle, int interfaceNumber)
{
    if (interfaceNumber != 0 || !handle->claimed)
        return LIBUSB_ERROR_NOT_FOUND;
    // The claim is given up even if the device is gone; the presence check comes last and only
    // decides the return value.
    simulated(handle).release(handle);
    handle->claimed = false;
    handle->altSetting = 0;
    return simulated(handle).present() ? 0 : LIBUSB_ERROR_NO_DEVICE;
}

STANDIN_EXPORT int libusb_set_interface_alt_setting(libusb_device_handle* handle, int interfaceNumber, int altSetting)
{
    if (int rc = checkClaimed(handle))
        return rc;
    // The configuration descriptor offers a single setting, number 0, so selecting it changes
    // nothing on the device.
    if (interfaceNumber != 0 || altSetting != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    handle->altSetting = altSetting;
    return 0;
}

STANDIN_EXPORT int libusb_clear_halt(libusb_device_handle* handle, unsigned char endpoint)
{
    // Needs a device that is present but, unlike the transfers, no claimed interface.
    if (!simulated(handle).present())
        return LIBUSB_ERROR_NO_DEVICE;
    return simulated(handle).clearHalt(endpoint);
}

STANDIN_EXPORT int libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                                        int length, int* transferred, unsigned int timeout)
{
    // Counted in a local, so the caller may pass null for transferred. The count is handed over on
    // failure too, since a transfer that timed out may have moved some bytes, and it is 0 if the
    // claim check fails.
    int moved = 0;
    int rc = checkClaimed(handle);
    if (rc == 0) {
        // An endpoint that exists but is of the other transfer type gives an invalid parameter; an
        // address that the device does not have gives not found. libusb_interrupt_transfer draws
        // the same line from its side.
        if (endpoint == usbstandin::kBulkIn)
            rc = simulated(handle).bulkIn(data, length, moved, timeout);
        else if (endpoint == usbstandin::kBulkOut)
            rc = simulated(handle).bulkOut(data, length, moved, timeout);
        else
            rc = endpoint == usbstandin::kInterruptIn ? LIBUSB_ERROR_INVALID_PARAM : LIBUSB_ERROR_NOT_FOUND;
    }
    if (transferred)
        *transferred = moved;
    return rc;
}

STANDIN_EXPORT int libusb_interrupt_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                                             int length, int* transferred, unsigned int timeout)
{
    int moved = 0;
    int rc = checkClaimed(handle);
    if (rc == 0) {
        if (endpoint == usbstandin::kInterruptIn)
            rc = simulated(handle).interruptIn(data, length, moved, timeout);
        else
            rc = endpoint == usbstandin::kBulkIn || endpoint == usbstandin::kBulkOut ? LIBUSB_ERROR_INVALID_PARAM
                                                                                     : LIBUSB_ERROR_NOT_FOUND;
    }
    if (transferred)
        *transferred = moved;
    return rc;
}

STANDIN_EXPORT int libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request,
                                           uint16_t value, uint16_t index, unsigned char* data, uint16_t length,
                                           unsigned int)
{
    // The result is a byte count or a negative error. The timeout parameter is unnamed and has no
    // effect: a status request, for one, limits its draining by a deadline of its own.
    SimulatedDevice& device = simulated(handle);
    if (!device.present())
        return LIBUSB_ERROR_NO_DEVICE;
    constexpr uint8_t classInterface = 0x21;  // class request to an interface
    const bool in = (requestType & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
    // The direction bit is masked out, so 0x21 (to the device) and 0xA1 (from it) both match here,
    // and the direction is checked on its own below.
    if ((requestType & ~LIBUSB_ENDPOINT_DIR_MASK) == classInterface && index == 0 && value == 0) {
        // Each request has its one direction; a request sent the other way stalls the control pipe.
        const bool wantsIn = request == usbstandin::kDeviceStatusRequest;
        return in == wantsIn ? device.classRequest(request, data, length) : LIBUSB_ERROR_PIPE;
    }
    constexpr uint8_t toEndpoint = 0x02;
    // The index carries the endpoint address in its low byte. This reaches the same method as
    // libusb_clear_halt, so both ways of clearing a halt have the same effect.
    if (requestType == toEndpoint && request == LIBUSB_REQUEST_CLEAR_FEATURE && value == 0 /* ENDPOINT_HALT */)
        return device.clearHalt(static_cast<uint8_t>(index));
    // The high byte of value is the descriptor type and the low byte its index: 0x0302 asks for
    // string 2, the product. The language in index is ignored, as each string exists in one
    // language.
    if (requestType == LIBUSB_ENDPOINT_IN && request == LIBUSB_REQUEST_GET_DESCRIPTOR &&
        (value >> 8) == LIBUSB_DT_STRING)
        return usbstandin::stringDescriptor(device.identity(), static_cast<uint8_t>(value & 0xFF), data, length);
    // Any other request is answered with a stall, including a GET_DESCRIPTOR for the device or the
    // configuration, which have functions of their own above.
    return LIBUSB_ERROR_PIPE;
}

STANDIN_EXPORT int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                                      int length)
{
    if (!simulated(handle).present())
        return LIBUSB_ERROR_NO_DEVICE;
    // String 0 is the table of languages, not a text. The length must be positive because
    // asciiString writes a terminator in any case.
    if (index == 0 || length <= 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    return usbstandin::asciiString(simulated(handle).identity(), index, data, length);
}

STANDIN_EXPORT const char* libusb_error_name(int code) { return usbstandin::errorName(code); }
// Gives the constant's name, not a sentence, so both functions return the same static text.
STANDIN_EXPORT const char* libusb_strerror(int code) { return usbstandin::errorName(code); }

STANDIN_EXPORT int libusb_has_capability(uint32_t capability)
{
    // Any other capability, hotplug among them, is answered with 0, so a caller learns of new
    // devices by listing them again.
    return capability == LIBUSB_CAP_HAS_CAPABILITY || capability == LIBUSB_CAP_SUPPORTS_DETACH_KERNEL_DRIVER;
}

STANDIN_EXPORT const struct libusb_version* libusb_get_version(void)
{
    // Static, so the returned pointer stays valid after the call and the caller has nothing to
    // free.
    static const libusb_version version{1, 0, 26, 0, "-standin", "test stand-in"};
    return &version;
}
