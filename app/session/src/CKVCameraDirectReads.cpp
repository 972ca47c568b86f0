// Single properties read straight from the camera, outside the condition block and the watched list, and the
// drive-mode and mode caches the panels consult without asking the camera.
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "PropCallArgs.h"
#include "PropRowIndex.h"
#include "SectionGuard.h"
#include "models/CKVCameraDependent.h"
#include "props/PropValueKeyLookups.h"
#include "sdk/RSDKApiCodes.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

using Block = CameraConditionBlock;

// One value per way of reading, not per property name: the five CustomWBMode names share one value
// and differ by the mode in their row.
enum class Direct {
    AEMode,
    ExposureBias,
    Mode,
    DriveMode,
    SubjectDetectionSetting,
    LensZoomSpeed,
    FocusMode,
    FocusPos,
    LensZoomPos,
    ReleaseStatus,
    BulbShoot,
    CommandDialStatus,
    CustomWBMode,
    FocusLimiter,
    AFMode,
    FocusArea,
};

struct DirectRow {
    const char* name;
    Direct read;
    long mode = 0;  // CustomWBMode: the white-balance mode of the record
};

// A further property needs a row here and a case in the switch of GetDeviceProp. A name without a
// row is ignored there.
const DirectRow kDirectRows[] = {
    {"AEMode", Direct::AEMode},
    {"ExposureBias", Direct::ExposureBias},
    {"Mode", Direct::Mode},
    {"DriveMode", Direct::DriveMode},
    {"SubjectDetectionSetting", Direct::SubjectDetectionSetting},
    {"LensZoomSpeed", Direct::LensZoomSpeed},
    {"FocusMode", Direct::FocusMode},
    {"FocusPos", Direct::FocusPos},
    {"LensZoomPos", Direct::LensZoomPos},
    {"ReleaseStatus", Direct::ReleaseStatus},
    {"BulbShoot", Direct::BulbShoot},
    {"CommandDialStatus", Direct::CommandDialStatus},
    {"CustomWBMode1", Direct::CustomWBMode, 0x8008},
    {"CustomWBMode2", Direct::CustomWBMode, 0x8009},
    {"CustomWBMode3", Direct::CustomWBMode, 0x800A},
    {"CustomWBMode4", Direct::CustomWBMode, 0x800B},
    {"CustomWBMode5", Direct::CustomWBMode, 0x800C},
    {"FocusLimiter", Direct::FocusLimiter},
    {"AFMode", Direct::AFMode},
    {"FocusArea", Direct::FocusArea},
};

// A long with its key and the call's result; the output is preset so that a failed call assigns -1.
template <typename Call>
void ReadLong(DevicePropValue& value, const PropValueKey* table, Call call, long* out = nullptr)
{
    long v = -1;
    const long result = call(&v);
    value.AssignLong(v);
    // Without a table m_strKey is left alone. With one, a failed call looks up the key of the
    // preset -1.
    if (table)
        value.m_strKey = FindKeyByCode(table, v);
    value.m_lResult = result;
    if (out)
        *out = v;
}

}  // namespace

// Finds the row by the name's hash and asks the camera at once. An unknown name leaves *value
// untouched, including m_lResult, while a missing SDK interface sets m_lResult to -1. updateCache
// has an effect only for DriveMode, ReleaseStatus and BulbShoot, whose values are then also
// patched into the condition block.
void CKVCamera::GetDeviceProp(const char* name, DevicePropValue* value, bool updateCache)
{
    if (!name || !value)
        return;
    const DirectRow* row = FindRowByHash<kDirectRows>(HashPropName(name));
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!row)
        return;
    if (!sdk) {
        value->m_lResult = -1;
        return;
    }
    // Builds the call for a property that needs only its API code and one output. The inner lambda
    // captures code by value, because it is run after getProp1 has returned.
    auto getProp1 = [sdk](long code) { return [sdk, code](long* v) { return sdk->RVL_GetProp(code, 1, PropArg(v)); }; };
    DevicePropValue& out = *value;
    switch (row->read) {
    case Direct::AEMode: ReadLong(out, AEModeKeyTable, [sdk](long* v) { return sdk->RVL_GetAEMode(v); }); break;
    case Direct::ExposureBias:
        ReadLong(out, ExposureBiasKeyTable, [sdk](long* v) { return sdk->RVL_GetExposureBias(v); });
        break;
    case Direct::Mode: ReadLong(out, ModeKeyTable, [sdk](long* v) { return sdk->RVL_GetMode(v); }); break;
    case Direct::DriveMode: {
        long mode = -1;
        ReadLong(
            out, DriveModeKeyTable, [sdk](long* v) { return sdk->RVL_GetDriveMode(v); }, &mode);
        // Only a successful read reaches the condition block; after a failed one the block keeps
        // its last drive mode.
        if (updateCache && out.m_lResult == 0) {
            const ConditionPair pair{mode, 0};
            PatchConditionBlock(offsetof(Block, driveMode), &pair, sizeof pair);
        }
        break;
    }
    case Direct::SubjectDetectionSetting:
        ReadLong(out, SubjectDetectionKeyTable, getProp1(RSDK_API_SUBJECT_DETECTION_SETTING_GET));
        break;
    case Direct::LensZoomSpeed: ReadLong(out, LensZoomSpeedKeyTable, getProp1(RSDK_API_LENS_ZOOM_SPEED_GET)); break;
    case Direct::FocusMode: ReadLong(out, nullptr, getProp1(RSDK_API_FOCUS_MODE_GET)); break;
    case Direct::FocusPos:
        // On a "Q-M1" no call is made and the caller's value stays as it came in.
        if (!IsQM1())
            ReadLong(out, nullptr, getProp1(RSDK_API_FOCUS_POS_GET));
        break;
    case Direct::LensZoomPos: ReadLong(out, nullptr, [sdk](long* v) { return sdk->RVL_GetLensZoomPos(v); }); break;
    case Direct::ReleaseStatus: {
        long status = -1;
        ReadLong(
            out, nullptr, [sdk](long* v) { return sdk->RVL_GetReleaseStatus(v); }, &status);
        // The same rule as for DriveMode. IsAFLockedNow passes true here, so its check also
        // refreshes the block.
        if (updateCache && out.m_lResult == 0) {
            const ConditionPair pair{status, 0};
            PatchConditionBlock(offsetof(Block, releaseStatus), &pair, sizeof pair);
        }
        break;
    }
    case Direct::BulbShoot: {
        long speed = -1, bulb = -1;
        // One call delivers both numbers. The caller gets only the bulb part, but with updateCache
        // both are patched, so the block's shutter speed and extension bit come from the same
        // read.
        const long result = sdk->RVL_GetShutterSpeed(&speed, &bulb);
        out.AssignLong(bulb);
        out.m_lResult = result;
        if (updateCache && result == 0) {
            // Widened first so that each patch copies eight bytes, even where long has only four.
            const std::int64_t speed64 = speed, bulb64 = bulb, ok = 0;
            PatchConditionBlock(offsetof(Block, condition.lShutterSpeed), &speed64, sizeof speed64);
            PatchConditionBlock(offsetof(Block, condition.lShutterSpeedExtensionBit), &bulb64, sizeof bulb64);
            PatchConditionBlock(offsetof(Block, condition.lShutterSpeedResult), &ok, sizeof ok);
        }
        break;
    }
    case Direct::CommandDialStatus: {
        CommandDialStatusRecord record;
        // Bytes of 0xFF read as -1 in signed fields, so whatever a failed call does not fill is
        // recognisable. The white-balance and focus-limiter records are preset in the same way.
        std::memset(&record, 0xFF, sizeof record);
        const long result = sdk->RVL_GetProp(RSDK_API_COMMAND_DIAL_STATUS_GET, 4, PropArg(&record.value[0]),
                                             PropArg(&record.value[1]), PropArg(&record.value[2]),
                                             PropArg(&record.value[3]));
        out.AssignCommandDialStatus(record);
        out.m_lResult = result;
        break;
    }
    case Direct::CustomWBMode: {
        CustomWBModeRecord record;
        std::memset(&record, 0xFF, sizeof record);
        // The row's mode picks the record: "CustomWBMode3" passes 0x800A.
        const long result = sdk->RVL_GetProp(RSDK_API_CUSTOM_WB_MODE_GET, 2, row->mode, PropArg(&record));
        out.AssignCustomWBMode(record);
        out.m_lResult = result;
        break;
    }
    case Direct::FocusLimiter: {
        FocusLimiterRecord record;
        std::memset(&record, 0xFF, sizeof record);
        const long first = sdk->RVL_GetProp(RSDK_API_FOCUS_LIMITER_GET, 1, PropArg(record.first));
        const long second = sdk->RVL_GetProp(RSDK_API_FOCUS_LIMITER_POSITIONS_GET, 2, PropArg(&record.lowerPosition),
                                             PropArg(record.second));
        out.AssignFocusLimiter(record);
        // The record is filled by two calls and counts as read only if both succeed. If just the
        // second fails the result is -1, though the first part may hold good values.
        out.m_lResult = first == 0 && second == 0 ? 0 : -1;
        break;
    }
    case Direct::AFMode: {
        long v = -1;
        long result;
        // The index comes from the model unless the caller put a slot in m_vecParams, which takes
        // precedence. With slots the index is always sent.
        if (IsAFSettingsPerFocusMode()) {
            long index = GetAFModeIndex();
            if (!out.m_vecParams.empty())
                index = out.m_vecParams.front();
            result = sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 2, index, PropArg(&v));
        } else {
            long index = 1;
            {
                // The connection is asked before the lock is taken. The lock keeps the profile
                // from being deleted while its default index is read, and the inner block ends it
                // before the SDK call.
                const bool connected = IsCameraConnect();
                SectionGuard lock(m_csCameraDependent);
                if (m_pCameraDependent && connected)
                    index = m_pCameraDependent->GetDefaultAFModeIndex();
            }
            if (!out.m_vecParams.empty())
                index = out.m_vecParams.front();
            // Without slots only these two models take an index. For the others the one worked out
            // above, or given by the caller, is not sent.
            result = IsQM2() || IsQAr2() ? sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 2, index, PropArg(&v))
                                         : sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 1, PropArg(&v));
        }
        out.AssignLong(v);
        out.m_lResult = result;
        break;
    }
    case Direct::FocusArea: {
        // The reads of the refresh pass into a scratch block whose unread slots stay -1.
        auto scratch = std::make_unique<Block>();
        std::memset(scratch.get(), 0xFF, sizeof *scratch);
        const bool perFocusMode = IsAFSettingsPerFocusMode();
        if (perFocusMode) {
            // Index 3 is never read, so a caller asking for slot 3 passes the range check below
            // but gets the preset result of -1.
            for (long index : {0L, 1L, 2L, 4L})
                scratch->focusAreaResult[index] = sdk->RVL_GetProp(RSDK_API_FOCUS_AREA_GET, 2, index,
                                                                   PropArg(&scratch->focusArea[index]));
        } else {
            scratch->focusAreaResult[1] = sdk->RVL_GetProp(RSDK_API_FOCUS_AREA_GET, 2, 1L,
                                                           PropArg(&scratch->focusArea[1]));
        }
        long index = GetAFModeIndex();
        if (!out.m_vecParams.empty())
            index = out.m_vecParams.front();
        // Placed after the caller's slot has been taken over, so on these models without slots it
        // overrides that too.
        if ((IsQM2() || IsQAr2()) && !perFocusMode)
            index = 1;
        // The index may come straight from the caller and is used on the scratch arrays, so
        // anything outside 0 to 4 ends here with -1 and no area assigned.
        if (index < 0 || index > 4) {
            out.m_lResult = -1;
            break;
        }
        out.AssignFocusArea(scratch->focusArea[index]);
        out.m_lResult = scratch->focusAreaResult[index];
        break;
    }
    }
}

// Unlike ReadLong this does not preset the output, so a caller should look at *out only when the
// result is 0.
long CKVCamera::GetThroughImageZoom(long* out)
{
    if (!m_pRavelRSDKAPI || !out)
        return -1;
    return m_pRavelRSDKAPI->RVL_GetProp(RSDK_API_THROUGH_IMAGE_ZOOM_GET, 1, PropArg(out));
}

void CKVCamera::GetCachedDriveMode(long* out)
{
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    // -1 means that no drive mode is known, as ClearDriveModeCache leaves it.
    if (out)
        *out = m_cachedDriveMode;
}

// Changes the value alone; the cached value and key lists stay as the last full update left them.
void CKVCamera::SetCachedDriveMode(long mode)
{
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    m_cachedDriveMode = mode;
}

void CKVCamera::GetCachedDriveModeKey(std::string& out)
{
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    // The unknown state of -1 gives an empty text without a table lookup.
    out = m_cachedDriveMode == -1 ? "" : FindKeyByCode(DriveModeKeyTable, m_cachedDriveMode);
}

// The caller gets a copy made under the lock, so it can go through the list while an update
// replaces the cached one. The other list getters work the same way.
void CKVCamera::GetDriveModeValues(std::vector<long>& out)
{
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    if (&out != &m_driveModeValues)
        out = m_driveModeValues;
}

void CKVCamera::GetDriveModeKeys(std::vector<std::string>& out)
{
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    if (&out != &m_driveModeKeys)
        out = m_driveModeKeys;
}

void CKVCamera::GetModeValues(std::vector<long>& out)
{
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    if (&out != &m_modeValues)
        out = m_modeValues;
}

void CKVCamera::GetModeKeys(std::vector<std::string>& out)
{
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    if (&out != &m_modeKeys)
        out = m_modeKeys;
}

// Reads the drive mode and, with withList, the values the camera offers for it. Any failure
// empties the whole drive-mode cache, so the panels see no value rather than an outdated one. All
// camera calls come before the lock, so the getters never wait for the camera.
long CKVCamera::UpdateDriveModeCache(bool withList)
{
    DevicePropValue drive;
    GetDeviceProp("DriveMode", &drive, false);
    if (drive.m_lResult != 0) {
        ClearDriveModeCache();
        return static_cast<long>(drive.m_lResult);
    }
    const long mode = drive.GetLong();
    if (!withList) {
        // SetCachedDriveMode takes m_csModeCaches itself, as ClearDriveModeCache does. The mutex
        // is not recursive, so neither may be called with it held.
        SetCachedDriveMode(mode);
        return 0;
    }
    long error = 0;
    // The returned description belongs to this method and is freed on every path by the
    // unique_ptr.
    std::unique_ptr<DevicePropDesc> desc(GetDevicePropDesc("DriveMode", &error, 0, false));
    if (!desc) {
        ClearDriveModeCache();
        return -1;
    }
    // The value and its list change together, so that no reader sees a drive mode without its list.
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    m_cachedDriveMode = mode;
    m_driveModeValues = desc->m_vecValues;
    m_driveModeKeys = desc->m_vecKeys;
    return 0;
}

// Caches only the lists of selectable modes, not the current mode. Without a description both
// lists are emptied and the result is -1.
long CKVCamera::UpdateModeCache()
{
    long error = 0;
    std::unique_ptr<DevicePropDesc> desc(GetDevicePropDesc("Mode", &error, 0, false));
    if (!desc) {
        ClearModeCache();
        return -1;
    }
    // Taken after the camera has answered, so that the values and keys change together and a
    // reader waits only for the copying.
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    m_modeValues = desc->m_vecValues;
    m_modeKeys = desc->m_vecKeys;
    return 0;
}
