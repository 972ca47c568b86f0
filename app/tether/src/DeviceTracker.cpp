/*
 * Turns repeated device checks into a served, vanished or removed state that the poll can consult.
 * A check that differs from that state first withdraws the served serial, which stops new polls,
 * and confirms the removal once no poll is reading. A new camera is taken up on a later check:
 * going from A to B, one check removes A and the next serves B. Where both locks are needed,
 * m_csReadingImage is taken before m_csDeviceID.
 */
#include "tether/DeviceTracker.h"

#include "platform/DebugLog.h"
#include "platform/SectionGuard.h"

void DeviceTracker::CheckDeviceRemoved(const std::string& serialNumber, bool cameraConnected)
{
    std::string served;
    {
        SectionGuard hold(m_csDeviceID);
        if (!m_LastDeviceID.empty() && m_LastDeviceID == serialNumber) {
            m_DeviceID = m_LastDeviceID;  // the camera came back before its removal was confirmed
            m_LastDeviceID.clear();
        }
        served = m_DeviceID;
    }
    bool connected;
    {
        SectionGuard hold(m_csReadingImage);
        connected = m_bConnected;
    }
    if (cameraConnected == connected && served == serialNumber)
        return;

    // The serial is withdrawn before the reading flag is tested, while a poll sets the flag before
    // asking HasDevice. So either the poll finds no camera or this check sees it reading.
    if (connected) {
        {
            SectionGuard hold(m_csDeviceID);
            if (!m_DeviceID.empty()) {
                m_LastDeviceID = m_DeviceID;
                m_DeviceID.clear();
            }
        }
        SectionGuard reading(m_csReadingImage);
        if (m_bReadingImage)
            return;  // confirmed on a later pass, once the poll has ended
        SectionGuard hold(m_csDeviceID);
        if (m_LastDeviceID.empty())
            debugmsg("m_LastDeviceID Not Set");
        else
            debugmsg("Send Message deviceRemoved deviceID=[%s]", m_LastDeviceID.c_str());
        m_LastDeviceID.clear();
        m_bConnected = false;
        return;
    }

    {
        SectionGuard hold(m_csDeviceID);
        m_DeviceID = serialNumber;
        m_LastDeviceID.clear();
    }
    SectionGuard reading(m_csReadingImage);
    // Without a serial the camera stays unconnected, so later checks try again.
    m_bConnected = !serialNumber.empty();
}

void DeviceTracker::BeginReadingImage()
{
    SectionGuard hold(m_csReadingImage);
    m_bReadingImage = true;
}

void DeviceTracker::EndReadingImage()
{
    SectionGuard hold(m_csReadingImage);
    m_bReadingImage = false;
}

bool DeviceTracker::HasDevice()
{
    SectionGuard hold(m_csDeviceID);
    return !m_DeviceID.empty();
}

std::string DeviceTracker::DeviceID()
{
    SectionGuard hold(m_csDeviceID);
    return m_DeviceID;
}

std::string DeviceTracker::LastDeviceID()
{
    SectionGuard hold(m_csDeviceID);
    return m_LastDeviceID;
}

bool DeviceTracker::IsConnected()
{
    SectionGuard hold(m_csReadingImage);
    return m_bConnected;
}
