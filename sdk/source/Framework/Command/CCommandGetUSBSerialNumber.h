#pragma once
#include "Framework/Command/CCommand.h"

// The serial number and model name of one entry of the detected-device list.
class CCommandGetUSBSerialNumber : public CCommand {
public:
    static constexpr int API_GET_SERIAL_NO = 0x1501;

    CCommandGetUSBSerialNumber(long lDevIndex, char* pSerialNo, char* pModelName)
        : CCommand(API_GET_SERIAL_NO, nullptr), m_lDevIndex(lDevIndex), m_pSerialNo(pSerialNo), m_pModelName(pModelName)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

private:
    long m_lDevIndex;
    char* m_pSerialNo;
    char* m_pModelName;
};
