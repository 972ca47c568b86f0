#pragma once
// Which camera the tether service serves, by serial number: served, vanished (removal not yet confirmed) and back,
// or confirmed removed once no picture is being read, so that a transfer in progress is never cut off.
#include <string>

#include "platform/RavelCriticalSection.h"

class DeviceTracker {
public:
    // One device check: the serial number of the device record (empty when it could not be read) and whether the
    // bridge reports a connected camera.
    void CheckDeviceRemoved(const std::string& serialNumber, bool cameraConnected);

    // A poll begins and ends reading; the removal waits while one reads.
    void BeginReadingImage();
    void EndReadingImage();
    // A camera is identified and being served (the poll reads nothing otherwise).
    bool HasDevice();

    std::string DeviceID();
    std::string LastDeviceID();
    bool IsConnected();

private:
    RavelCriticalSection m_csDeviceID;      // guards m_DeviceID and m_LastDeviceID
    std::string m_DeviceID;                 // serial of the camera being served
    std::string m_LastDeviceID;             // serial of a camera that vanished, removal not yet confirmed
    RavelCriticalSection m_csReadingImage;  // guards m_bReadingImage
    bool m_bReadingImage = false;
    bool m_bConnected = false;  // written on the checking thread only, under m_csReadingImage
};
