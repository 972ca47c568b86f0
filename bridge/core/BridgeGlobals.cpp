#include "core/BridgeGlobals.h"

// Built in this order and destroyed in reverse at process exit.
extern "C" {
std::string emptyAllowedShortcutKeys[1] = {"Zoom12.0"};
RavelCriticalSection g_CriticalSection;
RavelCriticalSection cs_boOpen;
RavelCriticalSection cs_cameraDeviceInfo;
RavelCriticalSection cs_cameraCondition;
RavelCriticalSection cs_setMediaRecord;
RavelCriticalSection cs_close;
RavelCriticalSection cs_BackupSettings[2];
}
