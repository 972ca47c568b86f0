#pragma once
// The battery panel: the charge of the camera body's batteries and of a battery grip, and the camera's battery
// display type, from a property map of its own used under its lock.
#include "panels/framework/KVTController.h"

class PANELS_API KVTCtrlBattery : public KVTController {
public:
    KVTCtrlBattery();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void CollectMonitorProperties(PropKeyList& watched) override;
    void RefreshValues();

    // Each answers 0 for a property the camera does not report; the grips also for -1 (no grip).
    long GetBattery() { return Read("Battery", false); }
    long GetBodyBatteryRatio() { return Read("BodyBatteryRatio", false); }
    long GetBattery2() { return Read("Battery2", false); }
    long GetBodyBattery2Ratio() { return Read("BodyBattery2Ratio", false); }
    long GetBatteryGrip() { return Read("BatteryGrip", true); }
    long GetGripBatteryRatio() { return Read("GripBatteryRatio", false); }
    long GetBatteryGrip2() { return Read("BatteryGrip2", true); }
    long GetGripBattery2Ratio() { return Read("GripBattery2Ratio", false); }
    long GetBatteryDisplayType();

protected:
    ~KVTCtrlBattery() override = default;

private:
    void MakeEntries();
    long Read(const char* name, bool grip);

    DevicePropValueMap m_BatteryProps;
    RavelCriticalSection m_csBatteryProps;
};
