#pragma once
#include <string>

#include "Framework/Command/CCommand.h"

// The camera's property list (vendor property 0xD235) as text: written as comma-separated numbers, read as
// "PropCode:0x%04X [xx xx]" items joined by ",". Speaks the property's binary layout through raw PTP operations.
class CCameraCommandCameraPropList : public CCommand {
public:
    static constexpr int API_SET = 0x1512;
    static constexpr int API_GET = 0x1513;
    static constexpr unsigned short PROP_CAMERA_PROP_LIST = 0xD235;
    static constexpr unsigned int COMMAND_TIMEOUT = 60000;
    // The camera's answer and the caller's buffer: text, terminator and zero padding fill it exactly.
    static constexpr unsigned int LIST_BUFFER_SIZE = 0x200000;

    CCameraCommandCameraPropList(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    void SetParam(char* value) { m_pValue = value; }
    // The export step: a command for apiCode with the caller's value, run on the instance.
    static long Run(CSDKAPI& instance, int apiCode, RSDK_HANDLE hCamera, void* value);

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    NsSDK::SDKErr ExecSetCameraPropList(CPTPCommand& ptp);
    NsSDK::SDKErr ExecGetCameraPropList(CPTPCommand& ptp);

    // The binary value written for a text, and the text of a value the camera returned (its walk bounded by the
    // bytes given).
    static std::string EncodeList(const char* text);
    static std::string DescribeList(const unsigned char* data, std::size_t size);

private:
    char* m_pValue = nullptr;
};
