#pragma once
// The camera's settings as one opaque block (object handle 0): read with a size query first, or restored.
#include <cstdint>

#include "Framework/Command/CCommand.h"

class CCameraCommandBackupSettings : public CCommand {
public:
    enum : int { API_SET_BACKUP_SETTINGS = 0x1375, API_GET_BACKUP_SETTINGS = 0x1376 };
    static constexpr std::uint32_t COMMAND_TIMEOUT = 60000;
    static constexpr unsigned int OBJECT_INFO_SIZE = 1076;
    static constexpr std::uint16_t SETTINGS_FORMAT = 0x5000;

    CCameraCommandBackupSettings(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    void SetBlock(unsigned char* block) { m_pBlock = block; }
    void SetSizePointer(long* size) { m_plSize = size; }
    void SetSize(std::int32_t size) { m_iSize = size; }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

private:
    NsSDK::SDKErr ExecGetBackupSettings(CPTPCommand& ptp);
    NsSDK::SDKErr ExecSetBackupSettings(CPTPCommand& ptp);
    // One raw operation on the camera's session; SDKErr 6 when the camera's handle data is gone.
    NsSDK::SDKErr Operation(CPTPCommand& ptp, unsigned short opcode, KTL_PTP_DATA_DIR dir, unsigned int* params,
                            int paramCount, unsigned char* data, int* size, int responseCount);

    unsigned char* m_pBlock = nullptr;
    long* m_plSize = nullptr;
    std::int32_t m_iSize = 0;
};
