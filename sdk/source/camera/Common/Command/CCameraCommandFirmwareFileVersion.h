#pragma once
#include <cstdint>
#include <cstdio>

#include "Framework/Command/CCommand.h"

// The version written in a firmware update file: a u32 header kind, a header of a size given by the kind, then
// the major and minor version words (two decimal digits each, one per nibble).
class CCameraCommandFirmwareFileVersion : public CCommand {
public:
    static constexpr int API_FILE_VERSION = 0x1503;
    static constexpr unsigned long VERSION_SIZE = 6;
    static constexpr std::uint32_t UNKNOWN_VERSION = 0xFFFFFFFF;

    CCameraCommandFirmwareFileVersion() : CCommand(API_FILE_VERSION, nullptr) {}

    void SetParam(char* path, char* version)
    {
        m_pFilePath = path;
        m_pVersion = version;
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    // The header size of a kind; 0 for a kind the update files do not use.
    static long HeaderSize(std::uint32_t kind);
    // The version text of the two words.
    static void FormatVersion(std::uint32_t major, std::uint32_t minor, char* out, unsigned long size);

private:
    NsSDK::SDKErr ReadVersion(std::FILE* file);

    char* m_pFilePath = nullptr;
    char* m_pVersion = nullptr;
};
