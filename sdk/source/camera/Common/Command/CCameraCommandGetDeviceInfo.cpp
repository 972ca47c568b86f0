/*
 * Fills the device-information record and, for the extended API code, the list of supported API
 * codes. The base command runs first; the two Receive overrides translate the connection data and
 * the PTP dataset into the record's fixed text fields, and the device name is read last as a
 * separate camera property. Support is judged by matching the properties and operations the camera
 * lists against a table.
 */
#include "camera/Common/Command/CCameraCommandGetDeviceInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "camera/Common/Param/CCameraParamCustomMemory.h"

using NsSDK::SDKErr;

namespace {

struct PropApiRow {
    std::uint16_t apiCode;
    std::uint16_t propCode;
};

constexpr PropApiRow t_propApiCnv[] = {
#include "sdk/PropApiCnvRows.inc"
};
// A table row with this property code depends on no particular property; it is reported as soon as
// the camera lists at least one.
constexpr std::uint16_t kNoProperty = 0xFFFF;

// Copies a camera text into a fixed field: cut to the field and always terminated.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text, std::size_t textRoom)
{
    // The search for the terminator stops at textRoom, so an unterminated source is not overrun.
    // One byte of the field is kept for the terminator: a field of 4 takes at most 3 characters.
    const std::size_t n = std::min(strnlen(text, textRoom), N - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

template <std::size_t N>
void CopyText(char (&field)[N], const char (&text)[256])
{
    CopyText(field, text, sizeof text);
}

}  // namespace

SDKErr CCameraCommandGetDeviceInfo::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    // A failure here ends the command before the name is read.
    if (SDKErr e = CCommandGetDeviceInfo::CommandExec(instance, ptp))
        return e;
    ReadDeviceName();
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandGetDeviceInfo::ReceiveKtlDeviceInfo(_KTL_DEVICEINFO& info)
{
    // Kind 0 is USB and leaves the address field untouched; kind 2 is reported as ETHER and the
    // remaining kinds as IP, both with a dotted address.
    if (info.dwConnectKind == 0) {
        CopyText(m_pDevInfo->strInterface, "USB", 4);
        return NsSDK::SDKErr_OK;
    }
    CopyText(m_pDevInfo->strInterface, info.dwConnectKind == 2 ? "ETHER" : "IP", 6);
    std::snprintf(m_pDevInfo->strIPAddress, sizeof m_pDevInfo->strIPAddress, "%u.%u.%u.%u", info.byIPAddress[0],
                  info.byIPAddress[1], info.byIPAddress[2], info.byIPAddress[3]);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandGetDeviceInfo::ReceivePtpDeviceInfo(_KTL_PTP_DEVICE_INFO& info)
{
    CopyText(m_pDevInfo->strVendor, info.szManufacturer);
    CopyText(m_pDevInfo->strManufacturer, info.szManufacturer);
    CopyText(m_pDevInfo->strModelName, info.szModel);
    CopyText(m_pDevInfo->strDeviceVersion, info.szDeviceVersion);
    CopyText(m_pDevInfo->strSerialNo, info.szSerialNumber);
    // Only the extended call supplies the count and list; the plain call fills the record alone.
    if (GetApiNumber() == API_GET_DEVICE_INFO_EX)
        ConvertPropToApi(info, m_plNumAPICode, m_plAPICode);
    return NsSDK::SDKErr_OK;
}

void CCameraCommandGetDeviceInfo::ConvertPropToApi(const _KTL_PTP_DEVICE_INFO& info, long* count, long* list)
{
    // With a list, *count on entry is its room: the codes beyond it are not written.
    const long room = list != nullptr ? *count : 0;
    long n = 0;
    // Without a list it only counts; with one it stops counting at the room. Three supported codes
    // and room for 2 give two codes and a count of 2, so a caller learns the full number only by
    // asking without a list.
    auto report = [&](long code) {
        if (list == nullptr) {
            ++n;
        } else if (n < room) {
            list[n++] = code;
        }
    };
    // The dataset is packed: its lists are copied out before they are searched.
    const std::uint32_t listedProps = info.dwDevicePropertiesSupportedCount;
    const std::uint32_t listedOps = info.dwOperationsSupportedCount;
    // The counts come from the camera, so they are capped at 256 entries before the copies.
    const std::uint32_t propCount = std::min<std::uint32_t>(listedProps, 256);
    const std::uint32_t opCount = std::min<std::uint32_t>(listedOps, 256);
    std::vector<std::uint16_t> props(propCount), ops(opCount);
    if (propCount != 0)
        std::memcpy(props.data(), info.wDevicePropertiesSupported, propCount * sizeof(std::uint16_t));
    if (opCount != 0)
        std::memcpy(ops.data(), info.wOperationsSupported, opCount * sizeof(std::uint16_t));
    // A camera that lists no properties gets none of the table's codes, not even those of the rows
    // without a property.
    if (!props.empty()) {
        for (const PropApiRow& row : t_propApiCnv)
            if (row.propCode == kNoProperty || std::find(props.begin(), props.end(), row.propCode) != props.end())
                report(row.apiCode);
    }
    if (std::find(ops.begin(), ops.end(), OP_EXTRA_API) != ops.end())
        report(EXTRA_API_CODE);
    *count = n;
}

// A camera whose name cannot be read still yields its device information: the error is dropped and
// the name left empty.
void CCameraCommandGetDeviceInfo::ReadDeviceName()
{
    CCameraParamCustomMemory param(API_GET_DEVICE_INFO, m_hCamera);
    param.GetApiParam(m_pDevInfo->strDeviceName);
    if (param.InitializeCommonAPI(nullptr) != NsSDK::SDKErr_OK || param.GetParamFunc() != NsSDK::SDKErr_OK)
        m_pDevInfo->strDeviceName[0] = '\0';
}
