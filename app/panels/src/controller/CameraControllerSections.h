#pragma once
// Scopes of the camera-operation controller's operations: the camera session's polling lock, and the busy codes
// 105 and 106 that every listener greys its controls by. A scope that holds both leaves the lock before 106.
#include "session/CKVCamera.h"

class PollingSection {
public:
    explicit PollingSection(CKVCamera& camera) : m_camera(camera) { m_camera.EnterCriticalSectionForPolling(); }
    ~PollingSection() { m_camera.LeaveCriticalSectionForPolling(); }
    PollingSection(const PollingSection&) = delete;
    PollingSection& operator=(const PollingSection&) = delete;

private:
    CKVCamera& m_camera;
};

class BusySection {
public:
    explicit BusySection(CKVCamera& camera) : m_camera(camera)
    {
        m_camera.SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    }
    ~BusySection() { m_camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE); }
    BusySection(const BusySection&) = delete;
    BusySection& operator=(const BusySection&) = delete;

private:
    CKVCamera& m_camera;
};
