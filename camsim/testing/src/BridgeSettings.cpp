/*
 * Builds the settings dictionary, makes its folder and writes it out as an XML property list.
 */
#include "camsim/testing/BridgeSettings.h"

#include <filesystem>
#include <system_error>

namespace camsim::testing {

std::string bridgeSettingsFolder(const std::string& home)
{
    return home + "/data/com.korvalux/KORVALUX Ombrix/CONDITIONS";
}

bool writeBridgeSettings(const std::string& home, const std::string& savePath, const host::plist::Dictionary& keys)
{
    host::plist::Dictionary settings = {
        {"TransferJPEG", true},           {"TransferRAW", true},         {"CardJPEG", true}, {"CardRAW", true},
        {"ConnectType", std::int64_t(1)}, {"StorageSavePath", savePath},
    };
    // The caller's keys go in last, so they replace defaults of the same name.
    for (const auto& [key, value] : keys)
        settings[key] = value;
    const std::string folder = bridgeSettingsFolder(home);
    std::error_code error;
    // The error code keeps a failure from throwing; the caller learns the outcome from the write
    // below.
    std::filesystem::create_directories(folder, error);
    return host::plist::writeXmlFile(folder + "/settings.plist", host::plist::Value(settings));
}

}  // namespace camsim::testing
