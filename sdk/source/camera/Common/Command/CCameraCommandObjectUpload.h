#pragma once
#include <array>
#include <cstdint>

#include "Framework/Command/CCommand.h"

// A file sent to the camera with the vendor upload operations: its object information (0x900C), then its bytes
// (0x900D). The firmware update and the RAW upload differ in the object format and in the byte order of the size.
class CCameraCommandObjectUpload : public CCommand {
public:
    static constexpr unsigned short OP_SEND_OBJECT_INFO = 0x900C;
    static constexpr unsigned short OP_SEND_OBJECT = 0x900D;
    static constexpr unsigned int UPLOAD_TIMEOUT = 600000;
    static constexpr std::size_t OBJECT_INFO_SIZE = 114;
    static constexpr const char* UPLOAD_FILE_NAME = "FUP_FILE.dat";

    CCameraCommandObjectUpload(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    // size: the caller's; anything that is not 1 to 2^31 - 1 bytes is refused by the check.
    void SetParam(unsigned char* data, std::uint64_t size)
    {
        m_pData = data;
        m_ullCallerSize = size;
        m_iDataSize = static_cast<std::int32_t>(size);
    }

    NsSDK::SDKErr CheckParameter() override;

    NsSDK::SDKErr SendObjectInfo(CPTPCommand& ptp);
    NsSDK::SDKErr SendObject(CPTPCommand& ptp);
    // The object information dataset of this upload.
    std::array<unsigned char, OBJECT_INFO_SIZE> BuildObjectInfo() const;

protected:
    virtual unsigned short ObjectFormat() const = 0;
    virtual bool SizeMostSignificantFirst() const = 0;
    // The information, the end of the event callback, the end of the polling of changed properties and the data.
    NsSDK::SDKErr Upload(CPTPCommand& ptp);

    unsigned char* m_pData = nullptr;
    std::int32_t m_iDataSize = 0;

private:
    std::uint64_t m_ullCallerSize = 0;
};
