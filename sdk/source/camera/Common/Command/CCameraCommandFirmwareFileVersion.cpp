/*
 * Reads the version out of a local firmware file without talking to a camera. CommandExec opens
 * the file, ReadVersion skips a header whose length depends on the leading word, and FormatVersion
 * turns the next two words into text. A file that cannot be opened, has an unsupported kind or
 * ends too early gives SDKErr_OUTOFRANGE and leaves the version buffer unwritten.
 */
#include "camera/Common/Command/CCameraCommandFirmwareFileVersion.h"

#include "Framework/Tool/CToolStdio.h"

using NsSDK::SDKErr;

namespace {

// Builds the word from little-endian bytes whatever the host's byte order: 01 02 00 00 gives
// 0x0201. The top byte is widened to unsigned first, as a value of 0x80 or more shifted by 24
// would not fit an int.
bool readU32(std::FILE* file, std::uint32_t* value)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    *value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    return true;
}

}  // namespace

SDKErr CCameraCommandFirmwareFileVersion::CheckParameter()
{
    return m_pFilePath == nullptr || m_pVersion == nullptr ? NsSDK::SDKErr_INVALIDPARAM : NsSDK::SDKErr_OK;
}

long CCameraCommandFirmwareFileVersion::HeaderSize(std::uint32_t kind)
{
    switch (kind) {
    case 1: return 64;
    case 2: return 128;
    case 3:
    case 4: return 512;
    default: return 0;
    }
}

void CCameraCommandFirmwareFileVersion::FormatVersion(std::uint32_t major, std::uint32_t minor, char* out,
                                                      unsigned long size)
{
    CToolStdio stdio;
    if (major == UNKNOWN_VERSION && minor == UNKNOWN_VERSION) {
        stdio.SPrintf(out, size, "?.??");
        return;
    }
    // Major 0x12 with minor 0x34 gives "12.34", and 0x02 with 0x10 gives "2.10". With decimal
    // nibbles the longest text is five characters plus the terminator, exactly VERSION_SIZE.
    const unsigned int t = (major >> 4) & 0xF, u = major & 0xF, m1 = (minor >> 4) & 0xF, m2 = minor & 0xF;
    if (t == 0)
        stdio.SPrintf(out, size, "%u.%u%u", u, m1, m2);
    else
        stdio.SPrintf(out, size, "%u%u.%u%u", t, u, m1, m2);
}

SDKErr CCameraCommandFirmwareFileVersion::ReadVersion(std::FILE* file)
{
    // Every read is checked: a file that ends before its version words is refused, never read beyond.
    std::uint32_t kind = 0;
    if (!readU32(file, &kind))
        return NsSDK::SDKErr_OUTOFRANGE;
    const long header = HeaderSize(kind);
    // The seek counts from behind the kind word, so kind 1 puts the version at offset 4 + 64 = 68.
    // Seeking past the end can succeed; the reads that follow catch it.
    if (header == 0 || std::fseek(file, header, SEEK_CUR) != 0)
        return NsSDK::SDKErr_OUTOFRANGE;
    std::uint32_t major = 0, minor = 0;
    if (!readU32(file, &major) || !readU32(file, &minor))
        return NsSDK::SDKErr_OUTOFRANGE;
    FormatVersion(major, minor, m_pVersion, VERSION_SIZE);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandFirmwareFileVersion::CommandExec(CSDKAPI&, CPTPCommand&)
{
    CToolStdio stdio;
    std::FILE* file = nullptr;
    if (stdio.FOpen(&file, m_pFilePath, "rb") != 0)
        return NsSDK::SDKErr_OUTOFRANGE;
    const SDKErr result = ReadVersion(file);
    std::fclose(file);
    return result;
}
