#pragma once
// Fills the interface records from decoded datasets. Texts are cut to their fields and always terminated.
#include <cstddef>
#include <string>

#include "ktl/KTLTypes.h"
#include "ptp/Datasets.h"

namespace ktl {

void copyText(char* dst, std::size_t size, const std::string& text);
void copyUtf16(std::uint16_t* dst, std::size_t units, const std::string& text);
void fillDeviceInfo(_KTL_PTP_DEVICE_INFO& out, const ptp::DeviceInfo& in);
void fillObjectInfo(_KTL_PTP_OBJECT_INFO& out, const ptp::ObjectInfo& in);
void fillStorageInfo(_KTL_PTP_STORAGE_INFO& out, const ptp::StorageInfo& in);
// An integer value as the SDK's 32-bit cell: sign-extended for signed types, zero-extended for unsigned ones.
std::int32_t toCell(const ptp::PropValue& v);
// A value's text for a string field ("" for integers).
std::string toText(const ptp::PropValue& v);

}  // namespace ktl
