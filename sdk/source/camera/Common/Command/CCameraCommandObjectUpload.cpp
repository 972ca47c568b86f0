/*
 * Sends a block of the caller's data to the camera as a PTP object: first a dataset describing it,
 * then the bytes themselves. Upload fixes that order and stops the property-list checking in
 * between. Derived commands shape the dataset through ObjectFormat and SizeMostSignificantFirst,
 * while the transfer stays the same.
 */
#include "camera/Common/Command/CCameraCommandObjectUpload.h"

#include <cstring>
#include <limits>

#include "Framework/Common/CPTPCommand.h"
#include "camera/Common/CCameraHandleData.h"

using NsSDK::SDKErr;

namespace {
// Byte positions in the PTP ObjectInfo dataset: the format takes two bytes, the compressed size
// four, and the file name is the first field of variable length.
constexpr std::size_t kFormatOffset = 4;
constexpr std::size_t kSizeOffset = 8;
constexpr std::size_t kFileNameOffset = 52;
}  // namespace

SDKErr CCameraCommandObjectUpload::CheckParameter()
{
    if (SDKErr e = CheckCameraHandle())
        return e;
    if (m_pData == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    // The size travels as 32 bits: a size that does not fit would announce fewer bytes than the caller holds.
    if (m_ullCallerSize == 0 || m_ullCallerSize > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return NsSDK::SDKErr_OUTOFRANGE;
    return NsSDK::SDKErr_OK;
}

std::array<unsigned char, CCameraCommandObjectUpload::OBJECT_INFO_SIZE>
CCameraCommandObjectUpload::BuildObjectInfo() const
{
    // Starts as all zeros, so fields not set below are sent as 0. The file name relies on this
    // too, for its high bytes and its terminator.
    std::array<unsigned char, OBJECT_INFO_SIZE> info{};
    const unsigned short format = ObjectFormat();
    // The format goes low byte first, whatever the order of the size: 0xB802 is sent as 02 B8.
    info[kFormatOffset] = static_cast<unsigned char>(format & 0xFF);
    info[kFormatOffset + 1] = static_cast<unsigned char>(format >> 8);
    const auto size = static_cast<std::uint32_t>(m_iDataSize);
    for (int i = 0; i < 4; ++i) {
        // A size of 0x00012345 is sent as 00 01 23 45 with the most significant byte first,
        // otherwise as 45 23 01 00.
        const int shift = SizeMostSignificantFirst() ? 8 * (3 - i) : 8 * i;
        info[kSizeOffset + i] = static_cast<unsigned char>(size >> shift);
    }
    const std::size_t length = std::strlen(UPLOAD_FILE_NAME);
    // A PTP string starts with its length in characters, terminator included, followed by two
    // bytes for each character, low byte first. The name must therefore be plain ASCII and short
    // enough for the dataset.
    info[kFileNameOffset] = static_cast<unsigned char>(length + 1);
    for (std::size_t i = 0; i < length; ++i)
        info[kFileNameOffset + 1 + 2 * i] = static_cast<unsigned char>(UPLOAD_FILE_NAME[i]);
    return info;
}

SDKErr CCameraCommandObjectUpload::SendObjectInfo(CPTPCommand& ptp)
{
    std::array<unsigned char, OBJECT_INFO_SIZE> info = BuildObjectInfo();
    const void* session = GetSessionHandle();
    if (session == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    unsigned int params[3] = {};
    int size = static_cast<int>(info.size());
    unsigned short response = 0;
    unsigned int responseParams[3] = {};
    int responseCount = 3;
    return static_cast<SDKErr>(ptp.VendorExtensionOperation(session, OP_SEND_OBJECT_INFO, KTL_PTP_DATA_DIR_OUT, params,
                                                            3, info.data(), &size, &response, responseParams,
                                                            &responseCount, UPLOAD_TIMEOUT));
}

SDKErr CCameraCommandObjectUpload::SendObject(CPTPCommand& ptp)
{
    const void* session = GetSessionHandle();
    if (session == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    // The operation takes the size by pointer, so a local copy keeps m_iDataSize unchanged.
    int size = m_iDataSize;
    unsigned short response = 0;
    unsigned int responseParams[3] = {};
    int responseCount = 0;
    return static_cast<SDKErr>(ptp.VendorExtensionOperation(session, OP_SEND_OBJECT, KTL_PTP_DATA_DIR_OUT, nullptr, 0,
                                                            m_pData, &size, &response, responseParams, &responseCount,
                                                            UPLOAD_TIMEOUT));
}

SDKErr CCameraCommandObjectUpload::Upload(CPTPCommand& ptp)
{
    // The camera must have accepted the description before the data is sent; if that fails,
    // neither the event callback nor the property checking is touched.
    if (SDKErr e = SendObjectInfo(ptp))
        return e;
    ptp.ResetPtpEventCallback(GetSessionHandle(), GetCmdTimeout());
    // Without handle data there is no checking to stop, and the upload goes on.
    if (CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_hCamera))
        data->PropertyList().StopCheckPropList();
    return SendObject(ptp);
}
