#pragma once
// The settings file of the camera bridge that the suites of the bridge and of the application write before the
// bridge starts, in the home folder that testsupport::isolateBridgeHostEnvironment makes.
#include <string>

#include "host/PropertyList.h"

namespace camsim::testing {

// The bridge's settings folder of the menu-bar application under that home.
std::string bridgeSettingsFolder(const std::string& home);
// Writes "settings.plist" there: the keys given over the defaults of a new file (JPEG and RAW transferred and
// kept on the card, a USB connection, pictures saved into savePath). False when it cannot be written.
bool writeBridgeSettings(const std::string& home, const std::string& savePath, const host::plist::Dictionary& keys);

}  // namespace camsim::testing
