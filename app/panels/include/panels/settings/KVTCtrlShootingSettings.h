#pragma once
// The shooting-settings panel: drive mode, sports-finder mode, metering, image stabilisation, crop mode and the
// digital teleconverter, each a family of five operations, and the lens's stabiliser switch. A camera that takes its
// drive mode through the extended release while the computer holds priority has its drive mode set with the camera
// given priority for the write; a change of crop mode brings the live-view zoom back to 100.
#include <string>
#include <vector>

#include "panels/settings/KVTSettingsPanel.h"

// clang-format off
#define SHOOTING_SETTINGS_STANDARD_FAMILIES(X)                                                                         \
    X(SportsFinderMode) X(MeteringMode) X(ISMode) X(DigitalTeleconverter)
// clang-format on

class PANELS_API KVTCtrlShootingSettings : public KVTSettingsPanel {
public:
    KVTCtrlShootingSettings();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    bool CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device) override;
    void CollectMonitorProperties(PropKeyList& watched) override;

    SHOOTING_SETTINGS_STANDARD_FAMILIES(SETTINGS_PANEL_FAMILY)

    // In PC priority on a camera with the extended release these read the session's own drive-mode record.
    long GetDriveMode();
    std::string GetDriveModeName();
    std::vector<long> GetDriveModeValues();
    std::vector<std::string> GetDriveModeNames();
    void SetDriveMode(long value);

    long GetCropMode() { return CachedValue("CropMode"); }
    std::string GetCropModeName() { return CachedKey("CropMode"); }
    std::vector<long> GetCropModeValues() { return DescValues("CropMode"); }
    std::vector<std::string> GetCropModeNames() { return DescKeys("CropMode"); }
    void SetCropMode(long value);

    long GetLensISSwitch() { return CachedValue("LensISSwitch"); }
    long RefreshPropDesc(const char* name);

protected:
    ~KVTCtrlShootingSettings() override = default;

private:
    // PC priority on a camera with the extended release: the drive mode goes through the session's record.
    bool DriveModeThroughRecord();
    // The drive-mode write with the camera given priority for it, under lock 7; the write's result.
    long SetDriveModeInCameraPriority(long value);

    std::int64_t m_lCropModeSeen = 0;
};
