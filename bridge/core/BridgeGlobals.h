#pragma once
// The bridge's process-wide locks. Nesting order, outermost first: the CKorvSDK lock; cs_BackupSettings;
// cs_boOpen; then cs_cameraCondition, cs_cameraDeviceInfo, cs_setMediaRecord or cs_close; g_CriticalSection
// (the settings file) innermost.
#include <string>

#include "platform/RavelCriticalSection.h"
#include "platform/SectionGuard.h"
#include "ravel/RavelExport.h"

extern "C" {
RAVEL_EXPORT extern std::string emptyAllowedShortcutKeys[1];   // "Zoom12.0"; the bridge does not read it
RAVEL_EXPORT extern RavelCriticalSection g_CriticalSection;    // every access to the settings file
RAVEL_EXPORT extern RavelCriticalSection cs_boOpen;            // boOpen, lOpenExCameraMode, open and close
RAVEL_EXPORT extern RavelCriticalSection cs_cameraDeviceInfo;  // sDeviceInfo
RAVEL_EXPORT extern RavelCriticalSection cs_cameraCondition;   // sCameraCondition
RAVEL_EXPORT extern RavelCriticalSection cs_setMediaRecord;    // SetMediaRecord
RAVEL_EXPORT extern RavelCriticalSection cs_close;             // RSDK_Close against the priority and count reads
// Index 0: the session thread's connected pass; index 1: the settings interface's media-record update; the host
// takes either to keep the bridge off the camera during a settings backup or restore.
RAVEL_EXPORT extern RavelCriticalSection cs_BackupSettings[2];
}

// Holds a critical section for a scope.
using SectionLock = SectionGuard;
