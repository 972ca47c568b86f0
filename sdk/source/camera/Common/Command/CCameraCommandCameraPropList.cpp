/*
 * Converts between the camera's binary property list and text. Setting turns comma-separated
 * numbers into a counted array of 16-bit words and writes it; getting reads the raw list and
 * describes each property's code and bytes as text in the caller's buffer. Run is the entry: it
 * builds the command around that buffer and hands it to the instance, which leads to CommandExec
 * and one of the two Exec methods.
 */
#include "camera/Common/Command/CCameraCommandCameraPropList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Framework/CPlatformDependent.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/Common/CPTPCommand.h"
#include "camera/Common/Command/CCameraRawProperty.h"
#include "ptp/ByteReader.h"
#include "sdk/RSDKSettingsAPI.h"

using NsSDK::SDKErr;

static_assert(CCameraCommandCameraPropList::PROP_CAMERA_PROP_LIST == RSDK_PROPERTY_LIST);
// ExecGetCameraPropList fills this many bytes of the caller's buffer, so the size published to
// callers has to be the same.
static_assert(CCameraCommandCameraPropList::LIST_BUFFER_SIZE == RSDK_PROPERTY_LIST_SIZE);

namespace {

// Stores the low byte first and drops everything above 16 bits: 0x12345 is written as 45 23.
void appendU16(std::string& out, unsigned long value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

long CCameraCommandCameraPropList::Run(CSDKAPI& instance, int apiCode, RSDK_HANDLE hCamera, void* value)
{
    CCameraCommandCameraPropList command(apiCode, hCamera);
    command.SetParam(static_cast<char*>(value));
    return instance.API_CommandExec(command);
}

SDKErr CCameraCommandCameraPropList::CheckParameter()
{
    return m_pValue == nullptr ? NsSDK::SDKErr_INVALIDPARAM : NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandCameraPropList::CommandExec(CSDKAPI&, CPTPCommand& ptp)
{
    switch (GetApiNumber()) {
    case API_SET: return ExecSetCameraPropList(ptp);
    case API_GET: return ExecGetCameraPropList(ptp);
    default: return NsSDK::SDKErr_UNKNOWNDEVICE;
    }
}

// The result is a 16-bit count followed by one 16-bit word per field: "0x5001,10" gives 02 00 01
// 50 0A 00. An empty field between commas counts as 0, so "5,,7" has three fields, while "5," has
// one.
std::string CCameraCommandCameraPropList::EncodeList(const char* text)
{
    // Every comma ends a field; what follows the last comma is a field only when it is not empty.
    std::string fields;
    unsigned long count = 0;
    const char* field = text;
    for (;;) {
        const char* comma = std::strchr(field, ',');
        const bool last = comma == nullptr;
        if (last && *field == '\0' && field != text)
            break;
        const std::string one = last ? std::string(field) : std::string(field, comma);
        // Base 0 lets the prefix decide: 0x means hexadecimal, a leading 0 octal, anything else
        // decimal. A field that is not a number becomes 0.
        appendU16(fields, static_cast<unsigned long>(std::strtol(one.c_str(), nullptr, 0)));
        ++count;
        if (last)
            break;
        field = comma + 1;
    }
    std::string out;
    appendU16(out, count);
    return out + fields;
}

// After a 16-bit count, each entry is a 32-bit value length, a 16-bit code and the value bytes. 01
// 00, 02 00 00 00, 01 50, 0A 00 is described as "PropCode:0x5001 [0A 00]".
std::string CCameraCommandCameraPropList::DescribeList(const unsigned char* data, std::size_t size)
{
    ptp::ByteReader reader(data, size);
    const unsigned int count = reader.u16();
    std::string text;
    for (unsigned int i = 0; i < count && reader.ok(); ++i) {
        const std::uint32_t length = reader.u32();
        const std::uint16_t code = reader.u16();
        // The length comes from the camera; if it runs past the received bytes, the reader fails
        // and the entry is left out whole.
        const auto value = reader.take(length);
        if (!reader.ok())
            break;  // the camera listed more than it sent
        // The longest piece, a comma with the code and the opening bracket, takes 18 characters
        // and a terminator.
        char item[32];
        std::snprintf(item, sizeof item, "%sPropCode:0x%04X [", i == 0 ? "" : ",", static_cast<unsigned int>(code));
        text += item;
        for (std::size_t b = 0; b < value.size(); ++b) {
            std::snprintf(item, sizeof item, b == 0 ? "%02X" : " %02X", static_cast<unsigned int>(value[b]));
            text += item;
        }
        text += "]";
        // The text already fills the caller's buffer, so further entries would only be cut off.
        if (text.size() >= LIST_BUFFER_SIZE)
            break;
    }
    return text;
}

SDKErr CCameraCommandCameraPropList::ExecSetCameraPropList(CPTPCommand& ptp)
{
    // Encoded into a local that outlives the transfer, which reads directly from its storage.
    std::string value = EncodeList(m_pValue);
    CHandleData* data = GetHandleData();
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    return CCameraRawProperty::Set(ptp, data->m_hSession, PROP_CAMERA_PROP_LIST,
                                   reinterpret_cast<unsigned char*>(value.data()), static_cast<int>(value.size()),
                                   COMMAND_TIMEOUT);
}

SDKErr CCameraCommandCameraPropList::ExecGetCameraPropList(CPTPCommand& ptp)
{
    auto buffer = std::make_unique<unsigned char[]>(LIST_BUFFER_SIZE);
    m_pPlatformDependent->GetToolMemory()->MemClear(buffer.get(), LIST_BUFFER_SIZE);
    CHandleData* data = GetHandleData();
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    // Holds the room of the buffer on the way in and the received length on the way out.
    int size = static_cast<int>(LIST_BUFFER_SIZE);
    if (SDKErr e = CCameraRawProperty::Get(ptp, data->m_hSession, PROP_CAMERA_PROP_LIST, buffer.get(), &size,
                                           COMMAND_TIMEOUT))
        return e;
    // A length of zero or less counts as nothing received, and a larger one is limited to the
    // buffer.
    const std::size_t received = size <= 0 ? 0
                                           : std::min<std::size_t>(static_cast<std::size_t>(size), LIST_BUFFER_SIZE);
    std::string text = DescribeList(buffer.get(), received);
    // With nothing to describe, the call succeeds and the caller's buffer keeps its content.
    if (text.empty())
        return NsSDK::SDKErr_OK;
    // A text too long for the buffer is cut so that its terminator still fits.
    if (text.size() > LIST_BUFFER_SIZE - 1)
        text.resize(LIST_BUFFER_SIZE - 1);
    std::memcpy(m_pValue, text.data(), text.size());
    // Clears the rest of the buffer, which includes the terminator: the cut above leaves at least
    // one byte. The caller's buffer must therefore have the full LIST_BUFFER_SIZE bytes, however
    // short the text is.
    std::memset(m_pValue + text.size(), 0, LIST_BUFFER_SIZE - text.size());
    return NsSDK::SDKErr_OK;
}
