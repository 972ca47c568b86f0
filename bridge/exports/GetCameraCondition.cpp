// The condition export: the open camera's exposure values, each with its SDK result and its display text,
// refreshed into the session's block and copied to the host. It does not take the CKorvSDK lock; every step runs
// under cs_cameraCondition on its own, so the export can run beside a transfer or a release.
#include <cstring>

#include "core/BridgeGlobals.h"
#include "core/CameraOperations.h"
#include "platform/DebugLog.h"
#include "platform/ValueNames.h"
#include "ravel/RavelAPI.h"

namespace {

// The first failure's error number decides the result; a failure that left no error number still counts.
struct ConditionErrors {
    // Kept apart from errorNumber because a failed call can leave the number 0, which alone would
    // look like success.
    bool failed = false;
    long errorNumber = 0;

    // Must run right after the failed SDK call, before another call can replace the last error.
    // Later failures are logged too, but only the first sets the number: if sensitivity fails with
    // 0x1006 and aperture then fails with another code, the result comes from 0x1006.
    void note(_RAVEL_INFO* info, const char* function)
    {
        long apiCode = 0;
        const long error = LastErrorNumber(info, &apiCode);
        debugmsg("  rvlGetCameraCondition:%s error lAPICode=[0x%08x] lErrCode=[0x%08x]", function,
                 static_cast<unsigned>(apiCode), static_cast<unsigned>(error));
        if (!failed)
            errorNumber = error;
        failed = true;
    }
    int result() const { return failed ? FailureResult(errorNumber) : RAVEL_OK; }
};

bool cameraOpen(_RAVEL_INFO* info)
{
    // Held for this check only and released before cs_cameraCondition is taken.
    // ReceiveNotification nests the two, cs_boOpen outside, so they must not be nested the other
    // way round here.
    SectionLock lock(cs_boOpen);
    return info->boOpen;
}

// Copies the first bytes of the block; the rest of the host's buffer stays as it was. With a null
// out nothing is copied, though the session's block has still been refreshed.
void copyOut(_RAVEL_INFO* info, _CAMERA_CONDITION* out, std::size_t bytes)
{
    SectionLock lock(cs_cameraCondition);
    if (out)
        std::memcpy(out, &info->sCameraCondition, bytes);
}

// The condition steps, one SDK read each.
void readSensitivity(_RAVEL_INFO* info, CKorvSDK* sdk, ConditionErrors& errors)
{
    SectionLock lock(cs_cameraCondition);
    _CAMERA_CONDITION& c = info->sCameraCondition;
    // The local starts from the stored value, so a failing call that writes nothing keeps the last
    // known one. The other steps do the same.
    long value = c.lSensitivity;
    c.lSensitivityResult = sdk->RSDK_GetSensitivity(info->hCamera, &value);
    c.lSensitivity = value;
    if (c.lSensitivityResult != 0)
        errors.note(info, "m_pfnGetSensitivity");
}

void readShutterSpeed(_RAVEL_INFO* info, CKorvSDK* sdk, ConditionErrors& errors)
{
    SectionLock lock(cs_cameraCondition);
    _CAMERA_CONDITION& c = info->sCameraCondition;
    long code = c.lShutterSpeed;
    long extension = c.lShutterSpeedExtensionBit;
    c.lShutterSpeedResult = sdk->RSDK_GetShutterSpeed(info->hCamera, &code, &extension);
    c.lShutterSpeed = code;
    c.lShutterSpeedExtensionBit = extension;
    if (c.lShutterSpeedResult != 0) {
        errors.note(info, "m_pfnGetShutterSpeed");
        // The name is left from the last successful read; lShutterSpeedResult tells the host that
        // it is not current.
        return;
    }
    int kind = c.nShutterSpeedNameKind;
    GetShutterSpeedName(code, c.ptchShutterSpeedName, &kind, sizeof c.ptchShutterSpeedName);
    c.nShutterSpeedNameKind = kind;
}

void readAperture(_RAVEL_INFO* info, CKorvSDK* sdk, ConditionErrors& errors)
{
    SectionLock lock(cs_cameraCondition);
    _CAMERA_CONDITION& c = info->sCameraCondition;
    long value = c.lAperture;
    c.lApertureResult = sdk->RSDK_GetAperture(info->hCamera, &value);
    c.lAperture = value;
    if (c.lApertureResult != 0) {
        errors.note(info, "m_pfnGetAperture");
        return;
    }
    // Reached only after a successful read, so a failure leaves the previous aperture text in
    // place.
    GetApertureName(value, c.ptchApertureName, sizeof c.ptchApertureName);
}

void readWhiteBalance(_RAVEL_INFO* info, CKorvSDK* sdk, ConditionErrors& errors)
{
    SectionLock lock(cs_cameraCondition);
    _CAMERA_CONDITION& c = info->sCameraCondition;
    long mode = c.lWBMode;
    c.lWBModeResult = sdk->RSDK_GetWBMode(info->hCamera, &mode);
    c.lWBMode = mode;
    if (c.lWBModeResult != 0) {
        // Unlike the shutter speed and aperture texts, the white balance name is emptied when its
        // read fails. The colour temperature and its result keep their earlier values, as that
        // read is skipped.
        c.ptchWBName[0] = '\0';
        errors.note(info, "m_pfnGetWBMode");
        return;
    }
    long temperature = c.lWBColorTemp;
    c.lWBColorTempResult = sdk->RSDK_GetWBColorTemp(info->hCamera, &temperature);
    c.lWBColorTemp = temperature;
    const bool temperatureRead = c.lWBColorTempResult == 0;
    if (!temperatureRead)
        errors.note(info, "m_pfnGetWBColorTemp");
    // A failed temperature read does not stop the naming: the mode is known, and temperatureRead
    // tells GetWBName whether the temperature can be used.
    GetWBName(mode, temperature, temperatureRead, c.ptchWBName, sizeof c.ptchWBName);
}

void readExposureBias(_RAVEL_INFO* info, CKorvSDK* sdk, ConditionErrors& errors)
{
    SectionLock lock(cs_cameraCondition);
    _CAMERA_CONDITION& c = info->sCameraCondition;
    long value = c.lExposureBias;
    c.lExposureBiasResult = sdk->RSDK_GetExposureBias(info->hCamera, &value);
    c.lExposureBias = value;
    if (c.lExposureBiasResult != 0)
        errors.note(info, "m_pfnGetExposureBias");
}

}  // namespace

// Each step runs even if an earlier one failed, so one unreadable value does not keep the others
// from the host. The result then reports the first failure.
extern "C" RAVEL_EXPORT int GetCameraCondition(_RAVEL_INFO** handle, _CAMERA_CONDITION* out, bool isoOnly)
{
    _RAVEL_INFO* info = handle ? *handle : nullptr;
    if (!info)
        return RAVEL_ERR_NO_HANDLE;
    CKorvSDK* sdk = info->pKorvSDK;
    if (!cameraOpen(info) || !sdk) {
        // The host gets the last known block together with the error, so out is filled here
        // although the call fails.
        copyOut(info, out, sizeof(_CAMERA_CONDITION));
        return RAVEL_ERR_NO_HANDLE;
    }
    if (info->boBulkGettingProperties) {
        // During a bulk read no SDK call is made: the host gets only the leading
        // RAVEL_CONDITION_TEXT bytes, from earlier reads, and RAVEL_OK.
        copyOut(info, out, RAVEL_CONDITION_TEXT);
        return RAVEL_OK;
    }
    ConditionErrors errors;
    readSensitivity(info, sdk, errors);
    // Both flags are needed to stop early; either one alone still gives the full read. The copy
    // then holds a new sensitivity beside the older remaining values.
    if (isoOnly && info->boAbortGetCameraCondition) {
        copyOut(info, out, sizeof(_CAMERA_CONDITION));
        return errors.result();
    }
    readShutterSpeed(info, sdk, errors);
    readAperture(info, sdk, errors);
    readWhiteBalance(info, sdk, errors);
    readExposureBias(info, sdk, errors);
    copyOut(info, out, sizeof(_CAMERA_CONDITION));
    return errors.result();
}
