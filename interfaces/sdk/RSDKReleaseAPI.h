#pragma once
// The SDK's release exports. Same conventions as RSDKAPI.h: 0 on success, -1 on failure with the error kept for
// RSDK_GetErrorNumber.
#include "sdk/RSDKExport.h"
#include "sdk/RSDKTypes.h"

// A release. lReleaseMode selects the action: for RSDK_Release bits 8 to 15 (0x1xx whole release, 0x2xx half
// press, 0x3xx full press, 0x400 / 0x500 bulb start with / without a half press, 8 or 12 bulb end, 4 release of
// a half press, 0x8000 custom white balance, and the camera's further half-press kinds); for RSDK_ReleaseEx
// bits 16 to 31 (0x10000 half press, 0x20000 full press, 0x30000 whole release, 0x80000 custom white balance,
// 1 release of a half press, 3 bulb end, ...). *pShotOpt: 0 on entry, 1 once a capture was started.
// *pAfStatus / *pStatus: 1 on entry, then the autofocus result of a half press (1 focused, 0 failed, 4 the lens
// did not move, 5 still focusing in continuous AF) or the custom white-balance status.
RSDK_EXPORT long RSDK_Release(RSDK_HANDLE hCamera, long lReleaseMode, long* pShotOpt, long* pAfStatus);
RSDK_EXPORT long RSDK_ReleaseEx(RSDK_HANDLE hCamera, long lReleaseMode, long* pShotOpt, long* pStatus);

// The camera's release status bits (vendor property 0xD224).
RSDK_EXPORT long RSDK_GetReleaseStatus(RSDK_HANDLE hCamera, long* plReleaseStatus);
// The status bits the camera reports, one value per bit (1, 2, 4, ...); the two-call list convention.
RSDK_EXPORT long RSDK_CapReleaseStatus(RSDK_HANDLE hCamera, long* plNum, long* plReleaseStatus);
