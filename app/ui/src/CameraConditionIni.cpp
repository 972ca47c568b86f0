/*
 * Saves the camera's shooting settings to an ini file and reads them back into a property map.
 * Export writes only entries the camera read successfully, and only the exposure keys that fit the
 * exposure mode. Import builds a new map in which each accepted key looks like a successful read.
 */
#include "ui/CameraConditionIni.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/ProfileFile.h"
#include "platform/TextFields.h"

namespace {

constexpr const char* kCamera = "CAMERA";
constexpr const char* kCondition = "CONDITION";

// The entry's value when the camera read it as a long; nullopt otherwise (a missing, failed or other entry).
std::optional<long> longValue(const DevicePropValueMap& values, const char* name)
{
    auto it = values.find(name);
    if (it == values.end() || it->second.m_lResult != 0 || it->second.Kind() != kPropKindLong)
        return std::nullopt;
    return it->second.GetLong();
}

void writeLong(const DevicePropValueMap& values, const char* name, const char* path)
{
    // An entry that was not read writes nothing, so its key in the file is not touched.
    if (std::optional<long> value = longValue(values, name))
        WriteProfileLong(kCondition, name, *value, path);
}

// The keys that the exposure mode leaves to the user, in the order they are written.
std::vector<const char*> userExposureKeys(long aeMode)
{
    // Mode 3, for example, writes Aperture and then ExposureBias, while a mode not listed here
    // writes none of the three.
    switch (aeMode) {
    case 1: return {"Aperture", "ShutterSpeed"};
    case 3: return {"Aperture", "ExposureBias"};
    case 4: return {"ShutterSpeed", "ExposureBias"};
    case 6: return {"ExposureBias"};
    default: return {};
    }
}

}  // namespace

int WriteProfileLong(const char* section, const char* key, long value, const char* path)
{
    // A 64-bit long needs at most 20 characters and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return WritePrivateProfileString(section, key, text, path);
}

// The CAMERA section only describes the device, as ImportCameraCondition does not read it. Without
// a readable AEMode no aperture, shutter speed or bias is written.
void ExportCameraCondition(const char* path, const RSDK_DeviceInformation& device, const DevicePropValueMap& values)
{
    const std::string model = platform::fieldText(device.strManufacturer) + " " +
                              platform::fieldText(device.strModelName);
    const std::string version = platform::fieldText(device.strDeviceVersion);
    WritePrivateProfileString(kCamera, "MODEL", model.c_str(), path);
    WritePrivateProfileString(kCamera, "VERSION", version.c_str(), path);

    writeLong(values, "AEMode", path);
    writeLong(values, "DynamicRange", path);
    writeLong(values, "Sensitivity", path);
    if (std::optional<long> aeMode = longValue(values, "AEMode"))
        for (const char* key : userExposureKeys(*aeMode))
            writeLong(values, key, path);
    writeLong(values, "MeteringMode", path);
    writeLong(values, "FocusMode", path);
    // An unread FocusMode is an empty optional, which never equals 1, so AFMode is skipped then
    // too.
    if (longValue(values, "FocusMode") == 1)
        writeLong(values, "AFMode", path);

    auto area = values.find("FocusArea");
    // The kind is checked before the record is fetched. ImportCameraCondition does not read these
    // three keys back.
    if (area != values.end() && area->second.m_lResult == 0 && area->second.Kind() == kPropKindFocusArea) {
        const FocusAreaRecord* record = area->second.GetFocusArea();
        WriteProfileLong(kCondition, "FocusAreaH", static_cast<long>(record->value[0]), path);
        WriteProfileLong(kCondition, "FocusAreaV", static_cast<long>(record->value[1]), path);
        WriteProfileLong(kCondition, "FocusAreaSize", static_cast<long>(record->value[2]), path);
    }
}

// Earlier entries are dropped, so afterwards the map holds only what the file supplied.
void ImportCameraCondition(const char* path, DevicePropValueMap& values)
{
    values.clear();
    for (const char* key : {"AEMode", "DynamicRange", "Sensitivity", "Aperture", "ShutterSpeed", "ExposureBias",
                            "MeteringMode", "FocusMode", "AFMode"}) {
        char text[260] = {};
        // "Error" is the default that marks a missing key, so a key whose text is "Error" counts
        // as missing too.
        GetPrivateProfileString(kCondition, key, "Error", text, sizeof text, path);
        if (text[0] == '\0' || std::strcmp(text, "Error") == 0)
            continue;
        errno = 0;
        // Base 0 also takes prefixed numbers: "0x10" gives 16 and "010" gives 8. Export writes
        // plain decimals, which read back unchanged.
        const long number = std::strtol(text, nullptr, 0);
        const bool overflow = errno == ERANGE;
        // AEMode must be one of the modes userExposureKeys knows, so 2 is dropped. For the other
        // keys only a number too large for a long is refused.
        if (std::strcmp(key, "AEMode") == 0 ? !(number == 1 || number == 3 || number == 4 || number == 6) : overflow)
            continue;
        DevicePropValue& value = values[key];
        value.SetLong(number);
        // Zero marks the entry as read, which is what longValue() asks for.
        value.m_lResult = 0;
    }
}
