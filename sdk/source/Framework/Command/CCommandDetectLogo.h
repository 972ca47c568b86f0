/*
 * Declares a detection command that takes a camera name, an address, a timeout and a count
 * pointer. It has no camera handle, so its own CheckParameter replaces the handle check of the
 * base.
 */
#pragma once
#include "Framework/Command/CCommand.h"

// Detection by logo; not supported.
class CCommandDetectLogo : public CCommand {
public:
    static constexpr int API_DETECT_LOGO = 0x1011;

    CCommandDetectLogo(char* pCameraName, char* pIPAddress, long lTimeOut, long* plCount)
        : CCommand(API_DETECT_LOGO, nullptr), m_pCameraName(pCameraName), m_pIPAddress(pIPAddress),
          m_dwTimeOut(static_cast<unsigned int>(lTimeOut)), m_plCount(plCount)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

protected:
    char* m_pCameraName;
    char* m_pIPAddress;
    unsigned int m_dwTimeOut;
    long* m_plCount;
};
