/*
 * Enumerates devices through the PTP layer, reads the identity of each handle and keeps the
 * accepted ones in a static list. CommandExec fills a descriptor, obtains the handles, lets
 * CheckDeviceHandle update the list and then reports its size. A fresh detection empties the list
 * first, while an append adds to it. List accesses hold st_DeviceLock, but the queries to the
 * devices run without it. The static getters then serve the entries by index.
 */
#include "Framework/Command/CCommandDetect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Framework/CPlatformDependent.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommandOpenClose.h"
#include "Framework/Common/CPTPCommand.h"

using NsSDK::SDKErr;

std::mutex CCommandDetect::st_DeviceLock;
std::vector<CCommandDetect::EnumDevice> CCommandDetect::st_HDeviceArray;
bool CCommandDetect::st_bDeviceDetect = false;
char CCommandDetect::strIpAddress[16] = {};

const char* const CCommandDetect::HIDDEN_MODELS[4] = {"Q-M1", "Q-M2", "Q-Ar2", "Q-V1"};

namespace {

constexpr unsigned int kDeviceInfoSize = 4096;

// The low byte of each UTF-16 unit up to the terminating unit, at most dstSize - 1 characters.
void lowBytes(const void* units, std::size_t maxUnits, char* dst, std::size_t dstSize)
{
    std::size_t n = 0;
    // Stopping at n + 1 keeps room for the terminator: a 256-byte destination takes at most 255
    // characters.
    for (; n < maxUnits && n + 1 < dstSize; ++n) {
        std::uint16_t unit;
        // The units come from a raw byte buffer, so memcpy avoids assuming any alignment.
        std::memcpy(&unit, static_cast<const unsigned char*>(units) + 2 * n, sizeof unit);
        if (unit == 0)
            break;
        // A unit above 0xFF loses its high byte: 0x0141 becomes 0x41, an 'A'.
        dst[n] = static_cast<char>(unit & 0xFF);
    }
    dst[n] = '\0';
}

}  // namespace

SDKErr CCommandDetect::CheckParameter() { return m_plCount == nullptr ? NsSDK::SDKErr_INVALIDPARAM : NsSDK::SDKErr_OK; }

void CCommandDetect::FillEnumParam(_KTL_ENUM_PARAM& descriptor, std::string& addressCopy)
{
    // The zero fill also terminates szModelName, since the strncpy below writes at most one
    // character less than the field holds.
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.dwUsbEnumMode = GetKtlUsbEnumMode();
    descriptor.dwUsbVendorID = GetKtlUsbEnumVendorID();
    descriptor.dwUsbProductID = GetKtlUsbEnumProductID();
    descriptor.dwUsbProductID2 = GetKtlUsbEnumProductID_2();
    if (const char* filter = GetFindCameraName())
        std::strncpy(descriptor.szModelName, filter, sizeof descriptor.szModelName - 1);
    if ((m_lInterface & INTERFACE_ADDRESS) != 0 && GetFindAddress() != nullptr) {
        // The descriptor only points into addressCopy, so the caller must keep that string alive
        // and unchanged until the enumeration has finished.
        addressCopy = GetFindAddress();
        descriptor.pszNetworkAddress = addressCopy.data();
    }
    // Only the bits of INTERFACE_NETWORK pass: a mask of 0x21 gives 0x20.
    descriptor.dwNetworkInterface = static_cast<std::uint32_t>(m_lInterface & INTERFACE_NETWORK);
}

SDKErr CCommandDetect::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    // Set before the enumeration, so after a failed fresh detection a serial number request gets
    // SDKErr_OUTOFRANGE from the empty list, not SDKErr_SEQUENCE.
    st_bDeviceDetect = true;
    const bool append = GetApiNumber() == API_APPEND;
    if (!append) {
        std::lock_guard<std::mutex> lock(st_DeviceLock);
        st_HDeviceArray.clear();
        // This runs with st_DeviceLock held, so it must not call the list getters of this class:
        // std::mutex is not recursive.
        CCommandOpenClose::InitializeSessionInfo();
    }
    _KTL_ENUM_PARAM descriptor;
    std::string addressCopy;
    FillEnumParam(descriptor, addressCopy);
    ptp.SetInterfaceMask(static_cast<std::uint64_t>(m_lInterface));
    // Enumeration gets a fifth of the command timeout, 1000 ms out of 5000; the later query of
    // each device gets the whole.
    const unsigned int timeout = GetCmdTimeout() / ENUM_TIMEOUT_DIVISOR;

    std::vector<const void*> handles;
    std::vector<bool> valid;
    int r = append ? ptp.AppendDevice(&descriptor, sizeof descriptor, handles, valid, timeout)
                   : ptp.EnumDevice(&descriptor, sizeof descriptor, handles, timeout);
    if (r != 0)
        return static_cast<SDKErr>(r);
    // EnumDevice returns no validity flags, so each handle it found counts as valid.
    if (!append)
        valid.assign(handles.size(), true);
    // Finding nothing is not an error: after the wait the command goes on and succeeds.
    if (handles.empty())
        m_pPlatformDependent->GetToolUtility()->Wait(NO_DEVICE_WAIT_MS);
    CheckDeviceHandle(ptp, handles, valid);

    // Taken only now because CheckDeviceHandle locks the same mutex itself.
    std::lock_guard<std::mutex> lock(st_DeviceLock);
    if (append && m_pDeviceList != nullptr) {
        // On entry *m_plCount is the capacity of m_pDeviceList; on return it is the full list
        // size, which can be larger. With room for 2 and 5 entries in the list, 2 records are
        // written and 5 is reported.
        long n = static_cast<long>(st_HDeviceArray.size());
        if (*m_plCount < n)
            n = *m_plCount;
        for (long i = 0; i < n; ++i)
            FillListEntry(st_HDeviceArray[i], m_pDeviceList[i]);
    }
    *m_plCount = static_cast<long>(st_HDeviceArray.size());
    return NsSDK::SDKErr_OK;
}

// Takes each handle through the same steps: refresh it if already listed, read its identity, apply
// the name filter and the hidden models, then store it. A handle that drops out at one step does
// not stop the others.
void CCommandDetect::CheckDeviceHandle(CPTPCommand& ptp, const std::vector<const void*>& handles,
                                       const std::vector<bool>& valid)
{
    const bool allowAll = m_pPlatformDependent->GetToolExternalModule()->checkLibName();
    const bool append = GetApiNumber() == API_APPEND;
    const char* filter = GetFindCameraName();
    std::vector<unsigned char> record(kDeviceInfoSize);

    // Runs from last to first, so new entries are stored in the reverse of the order received.
    // Three handles give k = 2, 1, 0, and an empty vector ends at once although k is unsigned.
    for (std::size_t k = handles.size(); k-- > 0;) {
        const void* handle = handles[k];
        const bool flag = k < valid.size() ? valid[k] : true;
        if (append) {
            std::lock_guard<std::mutex> lock(st_DeviceLock);
            bool known = false;
            // A handle already in the list only gets its flag refreshed, which prevents duplicates
            // and spares another query. Entries whose handle is not in this batch keep their old
            // flag.
            for (auto& entry : st_HDeviceArray)
                if (entry.hDevice == handle) {
                    entry.bValid = flag;
                    known = true;
                    break;
                }
            if (known)
                continue;
        }
        EnumDevice device{};
        device.hDevice = handle;
        device.bValid = true;
        const bool usb = CPTPCommand::GetPTPTypeWithDeviceHandle(handle) == PTP_TYPE_USB;
        // One buffer serves all the handles, so it is cleared to keep the previous camera's
        // strings out of this entry.
        std::fill(record.begin(), record.end(), 0);
        auto* info = reinterpret_cast<_KTL_DEVICEINFO*>(record.data());
        // A device that does not answer is left out, and the detection itself still succeeds.
        if (ptp.GetDeviceInfo(handle, info, GetCmdTimeout()) != 0)
            continue;
        // USB strings arrive as 16-bit units and the network name as plain characters. A network
        // entry keeps the empty serial number it was initialised with.
        if (usb) {
            lowBytes(record.data() + offsetof(_KTL_DEVICEINFO, wszUsbModelName), 256, device.strModelName,
                     sizeof device.strModelName);
            lowBytes(record.data() + offsetof(_KTL_DEVICEINFO, wszUsbSerialNumber), 256, device.strSerialNo,
                     sizeof device.strSerialNo);
            device.dwIPAddress = 0;
            device.lConnectKind = 0;
        } else {
            std::size_t n = strnlen(info->szNetworkModelName, sizeof device.strModelName - 1);
            std::memcpy(device.strModelName, info->szNetworkModelName, n);
            device.strModelName[n] = '\0';
            // The bytes are copied in memory order, so on a little-endian host the first byte of
            // the address is the low byte, which FillListEntry prints first.
            std::memcpy(&device.dwIPAddress, info->byIPAddress, sizeof device.dwIPAddress);
            device.lConnectKind = static_cast<std::int32_t>(info->dwConnectKind);
        }
        // A null or empty filter accepts every model; otherwise the whole name must match,
        // including case.
        if (filter != nullptr && *filter != '\0' && std::strcmp(device.strModelName, filter) != 0)
            continue;
        bool hidden = false;
        for (const char* name : HIDDEN_MODELS)
            hidden = hidden || std::strcmp(device.strModelName, name) == 0;
        if (hidden && !allowAll)
            continue;
        std::lock_guard<std::mutex> lock(st_DeviceLock);
        st_HDeviceArray.push_back(device);
    }
}

void CCommandDetect::FillListEntry(const EnumDevice& device, RSDK_DeviceListEntry& record)
{
    std::memset(&record, 0, sizeof record);
    std::snprintf(record.strModelName, sizeof record.strModelName, "%s", device.strModelName);
    const std::uint32_t a = device.dwIPAddress;
    // Kind 0 has a serial number, kinds 1 and 2 have an address. With another kind the serial
    // number, address and interface name stay empty from the memset.
    switch (device.lConnectKind) {
    case 0:
        std::snprintf(record.strSerialNo, sizeof record.strSerialNo, "%s", device.strSerialNo);
        std::snprintf(record.strInterface, sizeof record.strInterface, "USB");
        break;
    case 1:
    case 2:
        // The low byte is printed first: for 0x04030201 the first group is 001 and the last is
        // 004.
        std::snprintf(record.strIPAddress, sizeof record.strIPAddress, "%03u.%03u.%03u.%03u", a & 0xFF, (a >> 8) & 0xFF,
                      (a >> 16) & 0xFF, (a >> 24) & 0xFF);
        std::snprintf(record.strInterface, sizeof record.strInterface, "%s",
                      device.lConnectKind == 1 ? "IP(Wi-Fi)" : "ETHER(Ethernet)");
        break;
    default: break;
    }
    record.bValid = device.bValid ? 1 : 0;
}

const void* CCommandDetect::GetDeviceHandle(long index)
{
    std::lock_guard<std::mutex> lock(st_DeviceLock);
    // The cast turns a negative index into a very large value, so this one comparison rejects both
    // ends of the range.
    if (static_cast<unsigned long>(index) >= st_HDeviceArray.size())
        return nullptr;
    return st_HDeviceArray[index].hDevice;
}

// Works on a copy of the entry and borrows the string tool of the first pool instance, because a
// static method has no platform object of its own. Either output may be null, but one that is
// given needs 256 bytes, the size passed to StrCopy.
SDKErr CCommandDetect::GetUsbSerialNumber(long index, char* serial, char* model)
{
    EnumDevice entry;
    if (!GetDeviceEntry(index, entry))
        return NsSDK::SDKErr_OUTOFRANGE;
    CSDKAPI* first = CSDKAPI::GetInstanceOfIndex(0);
    if (first == nullptr)
        return NsSDK::SDKErr_CREATEFAILED;
    if (first->m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_SEQUENCE;
    CToolString* text = first->m_pPlatformDependent->GetToolString();
    if (serial != nullptr)
        text->StrCopy(serial, sizeof entry.strSerialNo, entry.strSerialNo);
    if (model != nullptr)
        text->StrCopy(model, sizeof entry.strModelName, entry.strModelName);
    return NsSDK::SDKErr_OK;
}

// A USB entry yields address 0 and still returns success.
SDKErr CCommandDetect::GetIPAddress(long index, std::uint32_t* address)
{
    EnumDevice entry;
    if (!GetDeviceEntry(index, entry))
        return NsSDK::SDKErr_OUTOFRANGE;
    if (address != nullptr)
        *address = entry.dwIPAddress;
    return NsSDK::SDKErr_OK;
}

bool CCommandDetect::GetDeviceEntry(long index, EnumDevice& entry)
{
    std::lock_guard<std::mutex> lock(st_DeviceLock);
    if (static_cast<unsigned long>(index) >= st_HDeviceArray.size())
        return false;
    // Copied out under the lock, because a pointer into the vector could dangle once another
    // detection clears or extends it.
    entry = st_HDeviceArray[index];
    return true;
}

void CCommandDetect::ClearDeviceArray()
{
    std::lock_guard<std::mutex> lock(st_DeviceLock);
    st_HDeviceArray.clear();
    // With the flag reset, CCommandGetUSBSerialNumber answers SDKErr_SEQUENCE until a detection
    // has run again.
    st_bDeviceDetect = false;
}

long CCommandDetect::GetDeviceCount()
{
    std::lock_guard<std::mutex> lock(st_DeviceLock);
    return static_cast<long>(st_HDeviceArray.size());
}

bool CCommandDetect::IsDeviceDetected() { return st_bDeviceDetect; }

char* CCommandDetect::ntoa(std::uint32_t address)
{
    // The result is a static buffer shared by all instances, so the next call overwrites it. Four
    // groups of three digits, three dots and the terminator fill its 16 bytes exactly.
    std::memset(strIpAddress, 0, sizeof strIpAddress);
    if (m_pPlatformDependent == nullptr)
        return strIpAddress;
    std::snprintf(strIpAddress, sizeof strIpAddress, "%03u.%03u.%03u.%03u", address & 0xFF, (address >> 8) & 0xFF,
                  (address >> 16) & 0xFF, (address >> 24) & 0xFF);
    return strIpAddress;
}

// Keeps the low byte of each unit up to the zero unit, which src must contain; dst needs one byte
// per unit plus the terminator. The count includes that terminator, so two characters give 3.
void CCommandDetect::Unicode2asciiAndChangeEndian(unsigned char* dst, unsigned short* src, unsigned int* count, bool)
{
    unsigned int n = 0;
    while (src[n] != 0) {
        dst[n] = static_cast<unsigned char>(src[n] & 0xFF);
        ++n;
    }
    dst[n] = 0;
    if (count != nullptr)
        *count = n + 1;
}
