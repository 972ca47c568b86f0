/*
 * Translates between the caller's RSDK_RAWSettings record and the camera's little-endian property
 * block. A set checks the version and the code, fills a cleared block and writes it; a get reads
 * the block and passes it to DecodeBlock. Both directions walk tblBlockValues, so that one table
 * ties each block position to its record field. Exposure is the one value converted on the way:
 * thirds of a stop in the record, hundredths in the block.
 */
#include "camera/Common/Command/CCameraCommandRAWSettings.h"

#include <cstddef>
#include <cstring>

#include "Framework/CPlatformDependent.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/Common/CPTPCommand.h"
#include "camera/Common/Command/CCameraRawProperty.h"
#include "ptp/ByteReader.h"
#include "sdk/RSDKAPI.h"
#include "sdk/RSDKSettingsAPI.h"

using NsSDK::SDKErr;

namespace {

constexpr unsigned int kScratchSize = 1024;

// Each field named here must be 8 bytes wide, because both directions copy a whole std::int64_t at
// its offset.
#define RAW_FIELD(name, isSigned)                                                                                      \
    {                                                                                                                  \
        static_cast<unsigned int>(offsetof(RSDK_RAWSettings, name)), isSigned                                          \
    }

// Shifting makes the low byte come first on any host: 0x01020304 is stored as 04 03 02 01.
void putU32(unsigned char* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// The position in this table is the position in the block, so moving a row sends a value to
// another setting, and Exposure must stay at EXPOSURE_INDEX. The flag matters only when reading:
// the word 0xFFFFFFFF becomes -1 with true and 4294967295 with false.
const CCameraCommandRAWSettings::BlockValue CCameraCommandRAWSettings::tblBlockValues[] = {
    RAW_FIELD(ShootCond, false),     RAW_FIELD(File, false),
    RAW_FIELD(Size, false),          RAW_FIELD(Quality, false),
    RAW_FIELD(Exposure, true),       RAW_FIELD(DRange, false),
    RAW_FIELD(WDRange, false),       RAW_FIELD(LookMode, false),
    RAW_FIELD(Grain, false),         RAW_FIELD(HueDepth, false),
    RAW_FIELD(WBShootCond, false),   RAW_FIELD(WB, false),
    RAW_FIELD(WBShift_R, true),      RAW_FIELD(WBShift_B, true),
    RAW_FIELD(WBColorTemp, false),   RAW_FIELD(HighLight, true),
    RAW_FIELD(Shadow, true),         RAW_FIELD(ColorMode, true),
    RAW_FIELD(Sharpness, true),      RAW_FIELD(Noise, false),
    RAW_FIELD(LensOptMode, false),   RAW_FIELD(ColorSpace, false),
    RAW_FIELD(BlackImageTone, true), RAW_FIELD(SmoothSkinEffect, false),
    RAW_FIELD(HueDepthBlue, false),  RAW_FIELD(MonochromaticColor_RG, true),
    RAW_FIELD(Clarity, true),        RAW_FIELD(DigitalTeleConv, false),
};

// The buffer needs 2 * n + 3 bytes. "AB" becomes 03 41 00 42 00 00 00, which is 7 bytes; an empty
// text is the single byte 0.
int CCameraCommandRAWSettings::StringToPtpBytes(const char* text, unsigned char* out)
{
    const std::size_t n = std::strlen(text);
    if (n == 0) {
        out[0] = 0;
        return 1;
    }
    out[0] = static_cast<unsigned char>(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        out[1 + 2 * i] = static_cast<unsigned char>(text[i]);
        out[2 + 2 * i] = 0;
    }
    out[1 + 2 * n] = 0;
    out[2 + 2 * n] = 0;
    return static_cast<int>(2 * n + 3);
}

const unsigned char* CCameraCommandRAWSettings::ptpBytesToString(char* out, const unsigned char* in)
{
    const unsigned int n = in[0];
    if (n == 0)
        return in + 1;
    for (unsigned int i = 0; i < n; ++i)
        out[i] = static_cast<char>(in[1 + 2 * i]);
    out[n] = '\0';
    // The count includes the terminator, so a count of 3 moves on by 2 * 3 + 1 = 7 bytes.
    return in + 2 * n + 1;
}

SDKErr CCameraCommandRAWSettings::ConvExposureBiasParamForSet(int* value)
{
    if (*value < -150 || *value > 150)
        return NsSDK::SDKErr_OUTOFRANGE;
    double hundredths = *value * 33.3333;
    // The cast cuts toward zero, so half a unit is added away from zero first: 2 thirds give 66.67
    // and then 67, -2 give -67, and 3 give 99.9999 and then 100.
    hundredths += hundredths < 0 ? -0.5 : 0.5;
    *value = static_cast<int>(hundredths);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandRAWSettings::ConvExposureBiasParamForGet(int* value)
{
    const long long v = *value;
    // The magnitude is taken in long long, so negating the lowest int cannot overflow and both
    // signs follow the same path.
    const long long m = v < 0 ? -v : v;
    const long long r = m % 100;
    // Only remainders that the set direction can produce pass: 0, 33 and 67. 5000 is the largest
    // magnitude accepted; 5033 is refused.
    if ((r != 0 && r != 33 && r != 67) || m >= 5100 || (m >= 5000 && r != 0))
        return NsSDK::SDKErr_DATATYPE;
    // Integer division turns the remainders 33 and 67 into 1 and 2. So 167 gives 2 + 3 = 5 thirds,
    // and -133 gives -4.
    const long long thirds = r / 33 + 3 * (m / 100);
    *value = static_cast<int>(v < 0 ? -thirds : thirds);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandRAWSettings::CheckParameter()
{
    // Both exec methods use the record without testing it, so this check has to come before
    // CommandExec.
    return m_pRecord == nullptr ? NsSDK::SDKErr_INVALIDPARAM : NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandRAWSettings::CommandExec(CSDKAPI&, CPTPCommand& ptp)
{
    switch (GetApiNumber()) {
    case API_SET: return ExecSetRAWSettings(ptp);
    case API_GET: return ExecGetRAWSettings(ptp);
    default: return NsSDK::SDKErr_UNKNOWNDEVICE;
    }
}

SDKErr CCameraCommandRAWSettings::ExecSetRAWSettings(CPTPCommand& ptp)
{
    if (m_pRecord->lStructVer != STRUCT_VERSION) {
        DEBUG_LOG_PRINTF("  CCameraCommandRAWSettings::ExecSetRAWSettings() Error lStructVer(0x%08X)",
                         static_cast<unsigned int>(m_pRecord->lStructVer));
        return NsSDK::SDKErr_OUTOFRANGE;
    }
    // The code is read within its field: an unterminated field or one too long for the block is refused.
    const std::size_t length = strnlen(m_pRecord->IOPCode, sizeof m_pRecord->IOPCode);
    // 254 characters take 2 * 254 + 3 = 511 bytes, exactly the string field, and give a count byte
    // of 255.
    if (length > IOPCODE_MAX_LENGTH)
        return NsSDK::SDKErr_OUTOFRANGE;
    unsigned char block[DATA_SIZE];
    CHandleData* data = GetHandleData();
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    CToolMemory* memory = m_pPlatformDependent->GetToolMemory();
    memory->MemClear(block, DATA_SIZE);
    block[0] = VALUE_COUNT & 0xFF;
    block[1] = VALUE_COUNT >> 8;
    unsigned char scratch[kScratchSize];
    memory->MemClear(scratch, kScratchSize);
    StringToPtpBytes(m_pRecord->IOPCode, scratch);
    // The whole field is copied, not just the string, so scratch is cleared beforehand to keep
    // stray stack bytes out of the block.
    memory->MemCopy(block + STRING_OFFSET, scratch, STRING_FIELD_SIZE);
    const auto* record = reinterpret_cast<const unsigned char*>(m_pRecord);
    for (unsigned int i = 0; i < VALUE_COUNT; ++i) {
        std::int64_t field;
        // memcpy reads the field by its byte offset without an aliasing cast. The block has only
        // 32 bits for each value, so the low half is what goes on.
        std::memcpy(&field, record + tblBlockValues[i].recordOffset, sizeof field);
        auto value = static_cast<std::int32_t>(field);
        if (i == EXPOSURE_INDEX) {
            int hundredths = value;
            // An exposure out of range returns before anything is written to the camera.
            if (SDKErr e = ConvExposureBiasParamForSet(&hundredths))
                return e;
            value = hundredths;
        }
        // The last value starts at 513 + 4 * 27 = 621 and ends exactly at DATA_SIZE, 625.
        putU32(block + VALUES_OFFSET + 4 * i, static_cast<std::uint32_t>(value));
    }
    return CCameraRawProperty::Set(ptp, data->m_hSession, PROP_RAW_SETTINGS, block, static_cast<int>(DATA_SIZE),
                                   COMMAND_TIMEOUT);
}

SDKErr CCameraCommandRAWSettings::ExecGetRAWSettings(CPTPCommand& ptp)
{
    unsigned char block[DATA_SIZE];
    CHandleData* data = GetHandleData();
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    CToolMemory* memory = m_pPlatformDependent->GetToolMemory();
    memory->MemClear(block, DATA_SIZE);
    int size = static_cast<int>(DATA_SIZE);
    if (SDKErr e = CCameraRawProperty::Get(ptp, data->m_hSession, PROP_RAW_SETTINGS, block, &size, COMMAND_TIMEOUT))
        return e;
    return DecodeBlock(block, m_pRecord);
}

SDKErr CCameraCommandRAWSettings::DecodeBlock(const unsigned char* block, RSDK_RAWSettings* out)
{
    std::memset(out, 0, sizeof(RSDK_RAWSettings));
    out->lStructVer = STRUCT_VERSION;
    // The string's units are bounded by its field; a short answer leaves the rest of the cleared block as zeros.
    ptp::ByteReader text(block + STRING_OFFSET, STRING_FIELD_SIZE);
    const unsigned int n = text.u8();
    char code[STRING_FIELD_SIZE] = {};
    // The count byte is at most 255, so i stays inside code. The reader's state is tested again
    // after each read, so a unit that runs past the field is not stored.
    for (unsigned int i = 0; i < n && text.ok(); ++i) {
        const std::uint16_t unit = text.u16();
        if (text.ok())
            code[i] = static_cast<char>(unit & 0xFF);
    }
    // The last byte of IOPCode is left out of the copy and stays 0 from the memset, so the text is
    // terminated even when it is cut.
    std::memcpy(out->IOPCode, code, sizeof out->IOPCode - 1);
    auto* record = reinterpret_cast<unsigned char*>(out);
    ptp::ByteReader values(block + VALUES_OFFSET, DATA_SIZE - VALUES_OFFSET);
    for (unsigned int i = 0; i < VALUE_COUNT; ++i) {
        const std::uint32_t word = values.u32();
        std::int64_t field = tblBlockValues[i].isSigned ? std::int64_t{static_cast<std::int32_t>(word)}
                                                        : std::int64_t{word};
        if (i == EXPOSURE_INDEX) {
            // The word is taken as signed before conversion whatever the table says: 0xFFFFFF7B is
            // -133 hundredths and becomes -4 thirds.
            int thirds = static_cast<std::int32_t>(word);
            if (SDKErr e = ConvExposureBiasParamForGet(&thirds))
                return e;
            field = thirds;
        }
        std::memcpy(record + tblBlockValues[i].recordOffset, &field, sizeof field);
    }
    return NsSDK::SDKErr_OK;
}
