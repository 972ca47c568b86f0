/*
 * Declares the calls that list, change and read the shooting settings of an open camera, with
 * separate entry points for stills and movies. Each call names its camera by handle and returns
 * only a status; values travel through arguments. A caller normally asks a capabilities export
 * what the camera offers, passes one of the listed values to the matching set export and reads the
 * current one back with the get export. Some settings break this pattern, having no list or no get
 * here. The exports have C linkage, so the linker does not notice a changed parameter list:
 * declaration, definition and callers must change together.
 */
#pragma once
// The SDK's exposure, white-balance, movie, mode and priority exports. A capabilities export takes the count and
// the list (two calls: a NULL list asks for the count; with a list *count is its room on entry and the number
// written on return); a set export the value; a get export where to put it. Exposure compensation counts thirds
// of a stop; a shutter speed of -1 with extension bit 1 is bulb; the movie shutter speed is a*100 in the high
// and b*100 in the low 32 bits of the camera's "a,b".
#include "sdk/RSDKExport.h"
#include "sdk/RSDKTypes.h"

// One count variable can serve both calls: if the NULL call leaves 5 in *plNum, allocate 5 longs
// and pass the same variable again as the room.
RSDK_EXPORT long RSDK_CapPriorityMode(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetPriorityMode(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetPriorityMode(RSDK_HANDLE hCamera, long* plValue);
// Only the capabilities of releasing are declared here; the releases themselves come from
// RSDKReleaseAPI.h.
RSDK_EXPORT long RSDK_CapRelease(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_CapReleaseEx(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_CapAEMode(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetAEMode(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetAEMode(RSDK_HANDLE hCamera, long* plValue);
// The only capabilities export here with a third output: bulb support is reported through
// plBulbCapable, beside the list.
RSDK_EXPORT long RSDK_CapShutterSpeed(RSDK_HANDLE hCamera, long* plNum, long* plList, long* plBulbCapable);
RSDK_EXPORT long RSDK_SetShutterSpeed(RSDK_HANDLE hCamera, long lValue, long lExtensionBit);
// Read both outputs together, since bulb is the pair -1 and 1. A -1 in *plValue is that setting,
// while a -1 returned by the function is a failure.
RSDK_EXPORT long RSDK_GetShutterSpeed(RSDK_HANDLE hCamera, long* plValue, long* plExtensionBit);
RSDK_EXPORT long RSDK_CapExposureBias(RSDK_HANDLE hCamera, long* plNum, long* plList);
// In thirds of a stop, +2 stops is 6 and -1 1/3 stops is -4.
RSDK_EXPORT long RSDK_SetExposureBias(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetExposureBias(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapSensitivity(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetSensitivity(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetSensitivity(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapDynamicRange(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetDynamicRange(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetDynamicRange(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapMeteringMode(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMeteringMode(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMeteringMode(RSDK_HANDLE hCamera, long* plValue);
// The positions to choose from come from RSDK_CapLensZoomPos in RSDKCameraAPI.h, and
// lZoomPosCapability of RSDK_LensInformation tells whether the position can be set.
RSDK_EXPORT long RSDK_SetLensZoomPos(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetLensZoomPos(RSDK_HANDLE hCamera, long* plValue);
// The still aperture list comes from RSDK_CapAperture, which is asked per zoom position; this call
// takes no position.
RSDK_EXPORT long RSDK_SetAperture(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetAperture(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapWBMode(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetWBMode(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetWBMode(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapWBColorTemp(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetWBColorTemp(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetWBColorTemp(RSDK_HANDLE hCamera, long* plValue);
// The list elements are long long, a type distinct from long in C++ even where both have 64 bits,
// so the long buffer used for the other lists does not convert.
RSDK_EXPORT long RSDK_CapMovieShutterSpeed(RSDK_HANDLE hCamera, long* plNum, long long* pllList);
// For "60,1" the high half is 6000 and the low half 100, giving 6000 * 2^32 + 100 =
// 25769803776100.
RSDK_EXPORT long RSDK_SetMovieShutterSpeed(RSDK_HANDLE hCamera, long long llValue);
RSDK_EXPORT long RSDK_GetMovieShutterSpeed(RSDK_HANDLE hCamera, long long* pllValue);
RSDK_EXPORT long RSDK_CapMovieExposureBias(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMovieExposureBias(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMovieExposureBias(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapMovieSensitivity(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMovieSensitivity(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMovieSensitivity(RSDK_HANDLE hCamera, long* plValue);
// Unlike RSDK_CapAperture for stills, this list is asked without a zoom position.
RSDK_EXPORT long RSDK_CapMovieAperture(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMovieAperture(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMovieAperture(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapMovieDynamicRange(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMovieDynamicRange(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMovieDynamicRange(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapMovieMeteringMode(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMovieMeteringMode(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMovieMeteringMode(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapMovieWBMode(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMovieWBMode(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMovieWBMode(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapMovieWBColorTemp(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMovieWBColorTemp(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMovieWBColorTemp(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapMediaRecord(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMediaRecord(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMediaRecord(RSDK_HANDLE hCamera, long* plValue);
RSDK_EXPORT long RSDK_CapForceMode(RSDK_HANDLE hCamera, long* plNum, long* plList);
// No get export accompanies this one, so the value set cannot be read back through a matching
// call.
RSDK_EXPORT long RSDK_SetForceMode(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_CapDriveMode(RSDK_HANDLE hCamera, long* plNum, long* plList);
// The camera lists code 0x1377 in RSDK_GetDeviceInfoEx when it supports this call.
RSDK_EXPORT long RSDK_SetDriveMode(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetDriveMode(RSDK_HANDLE hCamera, long* plValue);
// Support for this call shows as code 0x137A in the same list.
RSDK_EXPORT long RSDK_CapMode(RSDK_HANDLE hCamera, long* plNum, long* plList);
RSDK_EXPORT long RSDK_SetMode(RSDK_HANDLE hCamera, long lValue);
RSDK_EXPORT long RSDK_GetMode(RSDK_HANDLE hCamera, long* plValue);
