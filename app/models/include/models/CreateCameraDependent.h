#pragma once
#include <string>

#include "models/CKVCameraDependent.h"

// A new profile for the camera with this model text and body firmware text (for example "4.10"); the caller owns
// it. The model text must match a known model exactly; any other model gets CKVCameraDependentCommon. Never null.
CKVCameraDependent* CreateCameraDependent(std::string modelName, std::string firmwareVersion);

// The firmware number the profile choice compares: the pieces between the dots joined and read as a decimal
// number after optional blanks and sign ("4.10" gives 410, "5.2" gives 52); 0 when no digit follows. A number
// beyond the int range is held at the range's end.
int ReadFirmwareNumber(const std::string& firmwareVersion);
