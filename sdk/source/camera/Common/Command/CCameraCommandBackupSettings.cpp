/*
 * Moves the camera's settings block over PTP as object 0. Reading asks for the object info to
 * learn the size and then fetches the object; restoring announces the size in an object info and
 * then sends the block. Both go through Operation, and the API number given at construction
 * selects the direction. The block and its size, or the pointer to the size, must be set before
 * the command is executed.
 */
#include "camera/Common/Command/CCameraCommandBackupSettings.h"

#include <cstring>
#include <vector>

#include "Framework/Common/CPTPCommand.h"
#include "camera/Common/CCameraHandleData.h"
#include "ptp/ByteReader.h"
#include "sdk/RSDKAPI.h"

using NsSDK::SDKErr;

namespace {

constexpr unsigned short kSendObjectInfo = 0x100C;
constexpr unsigned short kSendObject = 0x100D;
constexpr unsigned short kGetObjectInfo = 0x1008;
constexpr unsigned short kGetObject = 0x1009;
// Where the object info holds the block's size, as 4 bytes with the lowest first; used for both
// reading and writing.
constexpr unsigned int kCompressedSizeOffset = 8;

}  // namespace

// Reading requires only the size pointer, because a null block is the valid way to ask for the
// size alone.
SDKErr CCameraCommandBackupSettings::CheckParameter()
{
    if (GetApiNumber() == API_SET_BACKUP_SETTINGS && m_pBlock == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    if (GetApiNumber() == API_GET_BACKUP_SETTINGS && m_plSize == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandBackupSettings::CommandExec(CSDKAPI&, CPTPCommand& ptp)
{
    if (CCameraHandleData::GetCameraHandleData(m_hCamera) == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    switch (GetApiNumber()) {
    case API_GET_BACKUP_SETTINGS: return ExecGetBackupSettings(ptp);
    case API_SET_BACKUP_SETTINGS: return ExecSetBackupSettings(ptp);
    default: return NsSDK::SDKErr_UNKNOWNDEVICE;
    }
}

SDKErr CCameraCommandBackupSettings::Operation(CPTPCommand& ptp, unsigned short opcode, KTL_PTP_DATA_DIR dir,
                                               unsigned int* params, int paramCount, unsigned char* data, int* size,
                                               int responseCount)
{
    // Looked up again for each operation, since the camera's data may have gone between the two
    // steps of a transfer.
    CCameraHandleData* handleData = CCameraHandleData::GetCameraHandleData(m_hCamera);
    if (handleData == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    unsigned short response = 0;
    unsigned int responseParams[3] = {};
    int r = ptp.VendorExtensionOperation(handleData->m_hSession, opcode, dir, params, paramCount, data, size, &response,
                                         responseParams, &responseCount, COMMAND_TIMEOUT);
    if (r != 0)
        DEBUG_LOG_PRINTF("  CCameraCommandBackupSettings Error VendorExtensionOperation(0x%04x) = %d\n", opcode, r);
    return static_cast<SDKErr>(r);
}

SDKErr CCameraCommandBackupSettings::ExecGetBackupSettings(CPTPCommand& ptp)
{
    std::vector<std::uint8_t> info(OBJECT_INFO_SIZE, 0);
    unsigned int params[1] = {0};
    int size = static_cast<int>(OBJECT_INFO_SIZE);
    if (SDKErr e = Operation(ptp, kGetObjectInfo, KTL_PTP_DATA_DIR_IN, params, 1, info.data(), &size, 0))
        return e;
    // An answer with no bytes gives an empty reader. At least 12 bytes are needed, 8 skipped and 4
    // read, or the call ends with SDKErr_UNKNOWNDEVICE.
    ptp::ByteReader reader(info.data(), size > 0 ? static_cast<std::size_t>(size) : 0);
    reader.skip(kCompressedSizeOffset);
    const std::uint32_t blockSize = reader.u32();
    if (!reader.ok())
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    // The caller's size word on a transfer call is the room of its buffer: a block that grew since the size
    // query is refused rather than written past that room. The caller learns the new size.
    const long room = *m_plSize;
    *m_plSize = static_cast<long>(blockSize);
    if (m_pBlock == nullptr)
        return NsSDK::SDKErr_OK;
    // The sign is tested first, because a negative room cast to unsigned would pass as a huge one.
    // With room for 5000 and a block of 6000, the caller gets SDKErr_OUTOFRANGE and reads 6000 in
    // its size word.
    if (room < 0 || static_cast<unsigned long>(room) < blockSize)
        return NsSDK::SDKErr_OUTOFRANGE;
    int dataSize = static_cast<int>(blockSize);
    SDKErr e = Operation(ptp, kGetObject, KTL_PTP_DATA_DIR_IN, params, 1, m_pBlock, &dataSize, 0);
    // Replaces the announced size by the one the transfer returned.
    if (e == NsSDK::SDKErr_OK)
        *m_plSize = static_cast<long>(static_cast<std::uint32_t>(dataSize));
    // Only the transfer itself has its general PTP error turned into SDKErr_SEQUENCE; an error
    // from the info step is returned as it is.
    return e == NsSDK::SDKErr_PTP_GENERAL ? NsSDK::SDKErr_SEQUENCE : e;
}

SDKErr CCameraCommandBackupSettings::ExecSetBackupSettings(CPTPCommand& ptp)
{
    std::uint8_t info[OBJECT_INFO_SIZE] = {};
    // Low byte first: 0x5000 is stored as 00 50.
    info[4] = SETTINGS_FORMAT & 0xFF;
    info[5] = SETTINGS_FORMAT >> 8;
    const std::uint32_t size = static_cast<std::uint32_t>(m_iSize);
    // A size of 0x00012345 becomes 45 23 01 00 at offsets 8 to 11.
    for (int i = 0; i < 4; ++i)
        info[kCompressedSizeOffset + i] = static_cast<std::uint8_t>(size >> (8 * i));
    unsigned int infoParams[2] = {0, 0};
    int infoSize = static_cast<int>(OBJECT_INFO_SIZE);
    // PTP wants the object info before the object it describes, so a failure here returns before
    // any of the block is sent.
    if (SDKErr e = Operation(ptp, kSendObjectInfo, KTL_PTP_DATA_DIR_OUT, infoParams, 2, info, &infoSize, 3))
        return e;
    unsigned int objectParams[1] = {0};
    int blockSize = m_iSize;
    return Operation(ptp, kSendObject, KTL_PTP_DATA_DIR_OUT, objectParams, 1, m_pBlock, &blockSize, 0);
}
