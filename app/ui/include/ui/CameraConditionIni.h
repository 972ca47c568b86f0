#pragma once
// The camera's identity and its exposure and focus values as an INI file ("[CAMERA]" and "[CONDITION]"), written
// and read through the platform's profile-string functions, for a host that keeps or compares conditions as text.
#include "props/DevicePropValue.h"
#include "sdk/RSDKCameraAPI.h"

// Writes MODEL and VERSION, then the condition keys the exposure mode calls for. An entry the map lacks, whose
// result is not 0 or that is not of the kind its key needs is left out rather than written as something else.
void ExportCameraCondition(const char* path, const RSDK_DeviceInformation& device, const DevicePropValueMap& values);
// One long value written with "%ld"; the profile function's result.
int WriteProfileLong(const char* section, const char* key, long value, const char* path);
// Empties values, then reads the condition keys back as long values (result 0). A missing file gives an empty map.
void ImportCameraCondition(const char* path, DevicePropValueMap& values);
