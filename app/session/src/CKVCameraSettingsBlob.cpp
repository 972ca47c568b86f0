// The camera-settings blob handed out and taken back by the camera, the check of a blob that is to be loaded, and
// the image-information texts passed to the bridge.
#include <algorithm>
#include <cstring>

#include "BusyRetry.h"
#include "platform/DebugLog.h"
#include "session/CKVCamera.h"

namespace {

constexpr unsigned long kBlobBusyPauseMs = 200;
constexpr long kVersionOffset = 16;
constexpr long kModelOffset = 20;
// Old-format ("0100") blobs of these models are refused.
constexpr const char* kRefusedModels[] = {"Q-M1", "Q-M2", "Q-V1", "VLM 40A", "Q-Ar2", "Q70C"};
// The maker's name as the camera writes it into an old blob: UTF-16LE.
constexpr std::uint8_t kMakerName[16] = {'K', 0, 'O', 0, 'R', 0, 'V', 0, 'A', 0, 'L', 0, 'U', 0, 'X', 0};

// Copies a text into a 256-byte buffer, cut to what fits before its terminating zero.
void CopyInfoText(char (&out)[256], const std::string& text)
{
    const std::size_t n = std::min(text.size(), sizeof out - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

long CKVCamera::GetBackupSettings(std::uint8_t* buffer, long* size, long timeoutMs)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!sdk || !size)
        return -1;
    auto call = [&] { return sdk->RVL_GetBackupSettings(size, buffer); };
    if (call() == 0)
        return 0;
    return RetryWhileBusy(sdk, m_pRavel, call, timeoutMs, kBlobBusyPauseMs, std::chrono::steady_clock::now(),
                          [](long, auto&) { return false; });
}

long CKVCamera::SetBackupSettings(const std::uint8_t* buffer, long size, long timeoutMs, long* error)
{
    if (error)
        *error = 0;
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!sdk || !buffer || size < 0)
        return -1;
    // The SDK takes the blob through a non-const pointer but only reads it.
    auto call = [&] { return sdk->RVL_SetBackupSettings(size, const_cast<std::uint8_t*>(buffer)); };
    if (call() == 0)
        return 0;
    BusyRetryRound round;
    const long result = RetryWhileBusy(
        sdk, m_pRavel, call, timeoutMs, kBlobBusyPauseMs, std::chrono::steady_clock::now(),
        [](long, auto&) { return false; }, &round);
    if (error)
        *error = result == 0 ? 0 : round.error;
    return result;
}

long CKVCamera::CheckSettingsFormat(const std::uint8_t* blob, long size)
{
    // A blob too short for the version and a terminated model name cannot be an old-format backup: it is not
    // refused here (the camera judges it), and nothing past its end is read.
    if (!blob || size < kModelOffset + 1 || std::memcmp(blob + kVersionOffset, "0100", 4) != 0) {
        debugmsg("対象外のフォーマットバージョン");
        return 0;
    }
    const char* model = reinterpret_cast<const char*>(blob + kModelOffset);
    const std::size_t room = static_cast<std::size_t>(size - kModelOffset);
    const std::size_t length = strnlen(model, room);
    const bool terminated = length < room;
    const bool refused = terminated && std::any_of(std::begin(kRefusedModels), std::end(kRefusedModels),
                                                   [&](const char* name) { return std::strcmp(model, name) == 0; });
    if (!refused) {
        debugmsg("対象外の機種");
        return 0;
    }
    for (long p = 0; p + static_cast<long>(sizeof kMakerName) <= size; ++p) {
        if (blob[p] == kMakerName[0] && std::memcmp(blob + p, kMakerName, sizeof kMakerName) == 0)
            return -1;
    }
    return 0;
}

void CKVCamera::SetImageInfomation(const std::string& first, const std::string& second, const std::string& third)
{
    if (!m_pRavel)
        return;
    char a[256], b[256], c[256];
    CopyInfoText(a, first);
    CopyInfoText(b, second);
    CopyInfoText(c, third);
    m_pRavel->SetImageInfomation(a, b, c);
}

void CKVCamera::GetImageInfomation(std::string*, std::string*, std::string*)
{
    // The bridge keeps the texts for the images it names; the session reads none of them back.
}
