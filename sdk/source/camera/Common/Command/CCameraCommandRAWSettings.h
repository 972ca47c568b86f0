#pragma once
#include <cstdint>

#include "Framework/Command/CCommand.h"

struct RSDK_RAWSettings;

// The RAW conversion settings: the caller's RSDK_RAWSettings record to and from the camera's 625-byte block in
// vendor property 0xD185, whose values come in an order of their own.
class CCameraCommandRAWSettings : public CCommand {
public:
    static constexpr int API_SET = 0x1382;
    static constexpr int API_GET = 0x1383;
    static constexpr unsigned short PROP_RAW_SETTINGS = 0xD185;
    static constexpr unsigned int COMMAND_TIMEOUT = 60000;
    static constexpr unsigned int DATA_SIZE = 625;
    static constexpr std::int64_t STRUCT_VERSION = 0x10000;
    static constexpr unsigned short VALUE_COUNT = 28;
    static constexpr unsigned int STRING_OFFSET = 2;
    static constexpr unsigned int STRING_FIELD_SIZE = 511;
    static constexpr unsigned int VALUES_OFFSET = STRING_OFFSET + STRING_FIELD_SIZE;
    // The longest processor code whose PTP string fits its field (and whose count byte does not wrap).
    static constexpr unsigned int IOPCODE_MAX_LENGTH = 254;

    // One block value: the record field's offset, and whether a read sign-extends it.
    struct BlockValue {
        unsigned int recordOffset;
        bool isSigned;
    };
    // In block order; the fifth is the exposure, converted between thirds and hundredths of a stop.
    static const BlockValue tblBlockValues[VALUE_COUNT];
    static constexpr int EXPOSURE_INDEX = 4;

    CCameraCommandRAWSettings(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    void SetParam(void* record) { m_pRecord = static_cast<RSDK_RAWSettings*>(record); }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    NsSDK::SDKErr ExecSetRAWSettings(CPTPCommand& ptp);
    NsSDK::SDKErr ExecGetRAWSettings(CPTPCommand& ptp);

    // A text as a PTP string (count byte with the terminator, 16-bit units, a 0 unit): the bytes written.
    static int StringToPtpBytes(const char* text, unsigned char* out);
    // The PTP string at in into out (count + 1 bytes); the byte after the string.
    static const unsigned char* ptpBytesToString(char* out, const unsigned char* in);
    // Thirds of a stop to hundredths (SDKErr 4 outside -150 to 150) and back (SDKErr 5 for a value that is no
    // whole number of thirds or lies beyond 50 stops).
    static NsSDK::SDKErr ConvExposureBiasParamForSet(int* value);
    static NsSDK::SDKErr ConvExposureBiasParamForGet(int* value);
    // The record of a block of DATA_SIZE bytes as the camera sent it: cleared, versioned, then filled in block
    // order up to a refused exposure value.
    static NsSDK::SDKErr DecodeBlock(const unsigned char* block, RSDK_RAWSettings* out);

private:
    RSDK_RAWSettings* m_pRecord = nullptr;
};
