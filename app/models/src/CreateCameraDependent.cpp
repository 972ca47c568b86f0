#include "models/CreateCameraDependent.h"

#include <climits>
#include <cstdlib>

#include "models/QSeriesProfiles.h"
#include "models/VLMProfiles.h"
#include "platform/StringUtils.h"

namespace {

template <class Profile>
CKVCameraDependent* Create()
{
    return new Profile();
}

// One profile choice: the model text, the lowest firmware number of the range, the class. A model's rows are
// given from its highest range down, so the first row of the model whose range the firmware reaches decides.
struct ProfileChoice {
    const char* model;
    int lowestFirmware;
    CKVCameraDependent* (*create)();
};

constexpr int kAnyFirmware = INT_MIN;

constexpr ProfileChoice kProfileChoices[] = {
    {"VLM 40A", 400, Create<CKVCameraDependentZLT1v4>},
    {"VLM 40A", 310, Create<CKVCameraDependentZLT1v31>},
    {"VLM 40A", 300, Create<CKVCameraDependentZLT1v3>},
    {"VLM 40A", kAnyFirmware, Create<CKVCameraDependentZLT1>},
    {"VLM 90", 400, Create<CKVCameraDependentZLT2v4>},
    {"VLM 90", 200, Create<CKVCameraDependentZLT2v2>},
    {"VLM 90", kAnyFirmware, Create<CKVCameraDependentZLT2>},
    {"VLM 40B", 200, Create<CKVCameraDependentZLT3v2>},
    {"VLM 40B", kAnyFirmware, Create<CKVCameraDependentZLT3>},
    {"VLM90A", kAnyFirmware, Create<CKVCameraDependentZLT4>},
    {"VLM40A II", kAnyFirmware, Create<CKVCameraDependentZLT5>},
    {"Q-M4", kAnyFirmware, Create<CKVCameraDependentQM4>},
    {"Q-M3", 400, Create<CKVCameraDependentQM3v4>},
    {"Q-M3", kAnyFirmware, Create<CKVCameraDependentQM3>},
    {"Q-N10", kAnyFirmware, Create<CKVCameraDependentQN10>},
    {"Q-V1", kAnyFirmware, Create<CKVCameraDependentQV1>},
    {"Q-V2", kAnyFirmware, Create<CKVCameraDependentQV2>},
    {"Q-M5", kAnyFirmware, Create<CKVCameraDependentQV2>},
    {"Q-N20", kAnyFirmware, Create<CKVCameraDependentQV2>},
    {"Q-V2R", kAnyFirmware, Create<CKVCameraDependentQV2R>},
    {"Q-Ar2", 500, Create<CKVCameraDependentQAr2v5>},
    {"Q-Ar2", kAnyFirmware, Create<CKVCameraDependentQAr2>},
    {"Q-Ar3", kAnyFirmware, Create<CKVCameraDependentQAr3>},
    {"Q-M2", 400, Create<CKVCameraDependentQM2v4>},
    {"Q-M2", 200, Create<CKVCameraDependentQM2v2>},
    {"Q-M2", kAnyFirmware, Create<CKVCameraDependentQM2>},
    {"Q-M1", 520, Create<CKVCameraDependentQM1v52>},
    {"Q-M1", kAnyFirmware, Create<CKVCameraDependentQM1>},
};

}  // namespace

int ReadFirmwareNumber(const std::string& firmwareVersion)
{
    std::string digits;
    for (const std::string& piece : splitString(firmwareVersion, '.'))
        digits += piece;
    // The text comes from the camera: a number too large for an int is held at the limit instead of overflowing.
    long number = std::strtol(digits.c_str(), nullptr, 10);
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return static_cast<int>(number);
}

CKVCameraDependent* CreateCameraDependent(std::string modelName, std::string firmwareVersion)
{
    const int firmware = ReadFirmwareNumber(firmwareVersion);
    for (const ProfileChoice& choice : kProfileChoices) {
        if (modelName == choice.model && firmware >= choice.lowestFirmware)
            return choice.create();
    }
    return new CKVCameraDependentCommon();
}
