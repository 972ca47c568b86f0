#pragma once
// The SDK's own version text: "Q Series Shooting SDK " with the bundle's short version and build date.
#include "Framework/Command/CCommand.h"

class CCameraCommandGetVersionString : public CCommand {
public:
    enum : int { API_GET_VERSION_STRING = 0x1032 };
    static constexpr const char* PREFIX = "Q Series Shooting SDK ";

    explicit CCameraCommandGetVersionString(char* text) : CCommand(API_GET_VERSION_STRING, nullptr), m_pText(text) {}

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

private:
    char* m_pText;
};
