#pragma once
// The descriptors of a simulated camera: a high-speed device of the camera's vendor and product with one
// configuration holding the still-image interface (class 6, subclass 1, protocol 1) and its bulk-in, bulk-out
// and interrupt-in endpoints; string 1 the manufacturer, 2 the product (model), 3 the serial number.
#include <libusb.h>

#include "ptp/VirtualUsbLink.h"

namespace usbstandin {

libusb_device_descriptor deviceDescriptor(const ptp::vusb::Identity& identity);
libusb_config_descriptor* newConfigDescriptor();
void freeConfigDescriptor(libusb_config_descriptor* config);
// A GET_DESCRIPTOR answer for a string (index 0: the languages): the bytes written, or a libusb error.
int stringDescriptor(const ptp::vusb::Identity& identity, std::uint8_t index, unsigned char* data, int length);
// The string as libusb_get_string_descriptor_ascii gives it: '?' for what is not ASCII, terminated.
int asciiString(const ptp::vusb::Identity& identity, std::uint8_t index, unsigned char* data, int length);
const char* errorName(int code);

}  // namespace usbstandin
