// Exposure, white balance, movie, mode and priority settings: one parameter object (or command) per call, on
// the instance of the camera handle.
#include "Framework/Param/CParamForGetCapsInt.h"
#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/Command/CCameraCommandExposureProgramMode.h"
#include "camera/Common/Command/CCameraCommandMovieShutterSpeed.h"
#include "camera/Common/Param/CCameraParamDrangeMode.h"
#include "camera/Common/Param/CCameraParamExposureBias.h"
#include "camera/Common/Param/CCameraParamExposureTime.h"
#include "camera/Common/Param/CCameraParamFNumber.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"
#include "camera/Common/Param/CCameraParamPriority.h"
#include "camera/Common/Param/CCameraParamRelease.h"
#include "camera/ExportDispatch.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKExposureAPI.h"

namespace {

// Short names for the PTP types in the tables below. Where a property has cap, set and get exports
// built on the plain helpers, they must agree on the type as well as on the property code.
constexpr KTL_PTP_DATA_TYPE U16 = KTL_PTP_DATA_TYPE_UINT16;
constexpr KTL_PTP_DATA_TYPE I32 = KTL_PTP_DATA_TYPE_INT32;
constexpr KTL_PTP_DATA_TYPE U32 = KTL_PTP_DATA_TYPE_UINT32;

// This helper takes count before list, but GetApiCapsBuffer takes list before count. Both are long
// pointers, so the compiler would accept a swap without a word. Keep the crossing when adding a
// variant.
long caps(int api, RSDK_HANDLE h, unsigned short prop, KTL_PTP_DATA_TYPE type, long* count, long* list)
{
    return RunExport([&] {
        CParamForGetCapsInt param(api, h, prop, type);
        param.GetApiCapsBuffer(list, count);
        return exportdispatch::Caps(h, param);
    });
}

// The capabilities of a property the camera may describe as a range: the range comes out as its values.
long rangeCaps(int api, RSDK_HANDLE h, unsigned short prop, KTL_PTP_DATA_TYPE type, long* count, long* list)
{
    // The explicit return type lets the int results -1 and 0 below stand beside each other as the
    // long the export returns.
    return RunExport([&]() -> long {
        CParamForGetCapsInt param(api, h, prop, type);
        // The query works on a copy of the count, so a failed query leaves the caller's count
        // untouched and ConvertToEnum still receives it as it came in. With a caller's count of
        // 10, own starts at 10. If the query leaves 4 in own and the form is not a range, the
        // caller reads 4. If it is a range, ConvertToEnum is handed the 10.
        long own = count != nullptr ? *count : 0;
        param.GetApiCapsBuffer(list, count != nullptr ? &own : nullptr);
        // Any nonzero result becomes -1 here, whereas caps passes the dispatcher's result on
        // unchanged.
        if (exportdispatch::Caps(h, param) != 0)
            return -1;
        // The form flag is read only after the query has succeeded, since it belongs to the
        // description the camera gave. For a range, ConvertToEnum takes over both of the caller's
        // pointers, and its result 0 counts as failure.
        if (param.GetFormFlag() == KTL_PTP_PROP_FORM_RANGE)
            return param.ConvertToEnum(count, list) == 0 ? -1 : 0;
        *count = own;
        return 0;
    });
}

// Writes go through CCameraParamForSetInt, while the reads in get use CParamForGetInt. The value
// is stored in the object before it is dispatched, and the object lives only for this one call.
long set(int api, RSDK_HANDLE h, unsigned short prop, KTL_PTP_DATA_TYPE type, long value)
{
    return RunExport([&] {
        CCameraParamForSetInt param(api, h, prop, type);
        param.SetApiParam(value);
        return exportdispatch::Set(h, param);
    });
}

// The caller's pointer is handed over before the dispatch, so it has to stay valid until the
// export returns. Nothing is copied to it here afterwards.
long get(int api, RSDK_HANDLE h, unsigned short prop, KTL_PTP_DATA_TYPE type, long* value)
{
    return RunExport([&] {
        CParamForGetInt param(api, h, prop, type);
        param.GetApiParam(value);
        return exportdispatch::Get(h, param);
    });
}

// For properties with a parameter class of their own. Param is named by the export and Args is
// deduced from the trailing arguments, which go to the constructor after the handle. With no
// extras, 0x1102 builds Param(0x1102, h); with kBias, 0x1308 builds Param(0x1308, h, kBias).
template <class Param, class... Args>
long setWith(int api, RSDK_HANDLE h, long value, Args... args)
{
    return RunExport([&] {
        Param param(api, h, args...);
        param.SetApiParam(value);
        return exportdispatch::Set(h, param);
    });
}

// Param must offer GetApiParam with a single pointer. A class that returns two values, such as
// CCameraParamExposureTime, needs its export written out.
template <class Param, class... Args>
long getWith(int api, RSDK_HANDLE h, long* value, Args... args)
{
    return RunExport([&] {
        Param param(api, h, args...);
        param.GetApiParam(value);
        return exportdispatch::Get(h, param);
    });
}

// As in caps, the order of count and list is reversed on the way into GetApiCapsBuffer. The extra
// constructor arguments come last because a deduced pack has to end the parameter list.
template <class Param, class... Args>
long capsWith(int api, RSDK_HANDLE h, long* count, long* list, Args... args)
{
    return RunExport([&] {
        Param param(api, h, args...);
        param.GetApiCapsBuffer(list, count);
        return exportdispatch::Caps(h, param);
    });
}

// One command serves capability, set and get, told apart by the API code. Callers fill the
// arguments their operation uses and pass null or 0 for the others. The values are long long, so
// the long based helpers above cannot carry them.
long movieShutter(int api, RSDK_HANDLE h, long* count, long long* values, long long value)
{
    return RunExport([&] {
        CCameraCommandMovieShutterSpeed command(api, h);
        command.SetParam(count, values, value);
        return exportdispatch::Command(h, command);
    });
}

// The two compensation properties share one parameter class, and this constructor argument is all
// that separates the still exports from the movie ones besides the API code.
constexpr unsigned short kBias = CCameraParamExposureBias::PROP_EXPOSURE_BIAS;
constexpr unsigned short kMovieBias = CCameraParamExposureBias::PROP_MOVIE_EXPOSURE_BIAS;

}  // namespace

// Priority and release modes.
RSDK_EXPORT long RSDK_CapPriorityMode(RSDK_HANDLE h, long* n, long* l)
{
    return capsWith<CCameraParamPriority>(0x1101, h, n, l);
}
RSDK_EXPORT long RSDK_SetPriorityMode(RSDK_HANDLE h, long v) { return setWith<CCameraParamPriority>(0x1102, h, v); }
RSDK_EXPORT long RSDK_GetPriorityMode(RSDK_HANDLE h, long* v) { return getWith<CCameraParamPriority>(0x1103, h, v); }
RSDK_EXPORT long RSDK_CapRelease(RSDK_HANDLE h, long* n, long* l)
{
    return capsWith<CCameraParamRelease>(0x1111, h, n, l);
}
// Unlike RSDK_CapRelease, which leaves the property to CCameraParamRelease, this one names 0xD039
// itself and reads it as 32-bit values through the plain helper.
RSDK_EXPORT long RSDK_CapReleaseEx(RSDK_HANDLE h, long* n, long* l) { return caps(0x1115, h, 0xD039, U32, n, l); }

// AE mode.
RSDK_EXPORT long RSDK_CapAEMode(RSDK_HANDLE h, long* n, long* l) { return caps(0x1301, h, 0x500E, U16, n, l); }
RSDK_EXPORT long RSDK_SetAEMode(RSDK_HANDLE h, long v)
{
    // The mode is set and read by a command rather than a parameter object, so it goes through
    // exportdispatch::Command. Only the capabilities of 0x500E use the plain helper.
    return RunExport([&] {
        CCameraCommandExposureProgramMode command(CCameraCommandExposureProgramMode::API_SET_AE_MODE, h);
        command.SetParam(v);
        return exportdispatch::Command(h, command);
    });
}
RSDK_EXPORT long RSDK_GetAEMode(RSDK_HANDLE h, long* v)
{
    return RunExport([&] {
        // GetParam takes two destinations but this export has only one to offer, so the second
        // value lands in a local and is dropped. The local must stay in scope until Command has
        // returned.
        long second = 0;
        CCameraCommandExposureProgramMode command(CCameraCommandExposureProgramMode::API_GET_AE_MODE, h);
        command.GetParam(v, &second);
        return exportdispatch::Command(h, command);
    });
}

// Shutter speed with its bulb marker.
RSDK_EXPORT long RSDK_CapShutterSpeed(RSDK_HANDLE h, long* n, long* l, long* bulb)
{
    // The bulb pointer is a third argument to GetApiCapsBuffer, which capsWith does not pass, so
    // the steps are written out here.
    return RunExport([&] {
        CCameraParamExposureTime param(0x1304, h);
        param.GetApiCapsBuffer(l, n, bulb);
        return exportdispatch::Caps(h, param);
    });
}
RSDK_EXPORT long RSDK_SetShutterSpeed(RSDK_HANDLE h, long v, long ext)
{
    // Both v and ext must be in the object before the dispatch, because they travel in one Set
    // call.
    return RunExport([&] {
        CCameraParamExposureTime param(0x1305, h);
        param.SetApiParam(v, ext);
        return exportdispatch::Set(h, param);
    });
}
RSDK_EXPORT long RSDK_GetShutterSpeed(RSDK_HANDLE h, long* v, long* ext)
{
    return RunExport([&] {
        CCameraParamExposureTime param(0x1306, h);
        param.GetApiParam(v, ext);
        return exportdispatch::Get(h, param);
    });
}

// Exposure compensation in thirds of a stop.
RSDK_EXPORT long RSDK_CapExposureBias(RSDK_HANDLE h, long* n, long* l)
{
    // Count, list, then the property: capsWith forwards only what follows the list to the
    // constructor.
    return capsWith<CCameraParamExposureBias>(0x1307, h, n, l, kBias);
}
RSDK_EXPORT long RSDK_SetExposureBias(RSDK_HANDLE h, long v)
{
    return setWith<CCameraParamExposureBias>(0x1308, h, v, kBias);
}
RSDK_EXPORT long RSDK_GetExposureBias(RSDK_HANDLE h, long* v)
{
    return getWith<CCameraParamExposureBias>(0x1309, h, v, kBias);
}

// Sensitivity, dynamic range, metering.
RSDK_EXPORT long RSDK_CapSensitivity(RSDK_HANDLE h, long* n, long* l)
{
    // A range answer is expanded into the caller's list, so callers receive values whichever form
    // the camera used.
    return rangeCaps(0x1311, h, 0x500F, I32, n, l);
}
// Set and get repeat the 0x500F and I32 of the capability export. A change to one of these has to
// be made in all three.
RSDK_EXPORT long RSDK_SetSensitivity(RSDK_HANDLE h, long v) { return set(0x1312, h, 0x500F, I32, v); }
RSDK_EXPORT long RSDK_GetSensitivity(RSDK_HANDLE h, long* v) { return get(0x1313, h, 0x500F, I32, v); }
RSDK_EXPORT long RSDK_CapDynamicRange(RSDK_HANDLE h, long* n, long* l)
{
    return rangeCaps(0x1314, h, 0xD007, U16, n, l);
}
// Only the capability export names 0xD007 and U16. Writing and reading leave the property and its
// type to CCameraParamDrangeMode.
RSDK_EXPORT long RSDK_SetDynamicRange(RSDK_HANDLE h, long v) { return setWith<CCameraParamDrangeMode>(0x1315, h, v); }
RSDK_EXPORT long RSDK_GetDynamicRange(RSDK_HANDLE h, long* v) { return getWith<CCameraParamDrangeMode>(0x1316, h, v); }
RSDK_EXPORT long RSDK_CapMeteringMode(RSDK_HANDLE h, long* n, long* l) { return caps(0x1317, h, 0x500B, U16, n, l); }
RSDK_EXPORT long RSDK_SetMeteringMode(RSDK_HANDLE h, long v) { return set(0x1318, h, 0x500B, U16, v); }
RSDK_EXPORT long RSDK_GetMeteringMode(RSDK_HANDLE h, long* v) { return get(0x1319, h, 0x500B, U16, v); }

// Zoom position and aperture.
RSDK_EXPORT long RSDK_SetLensZoomPos(RSDK_HANDLE h, long v) { return set(0x1322, h, 0xD170, U16, v); }
RSDK_EXPORT long RSDK_GetLensZoomPos(RSDK_HANDLE h, long* v) { return get(0x1323, h, 0xD170, U16, v); }
// The aperture goes through CCameraParamFNumber, which is built from the API code and handle
// alone, while the zoom position above uses the plain helpers.
RSDK_EXPORT long RSDK_SetAperture(RSDK_HANDLE h, long v) { return setWith<CCameraParamFNumber>(0x1325, h, v); }
RSDK_EXPORT long RSDK_GetAperture(RSDK_HANDLE h, long* v) { return getWith<CCameraParamFNumber>(0x1326, h, v); }

// White balance.
RSDK_EXPORT long RSDK_CapWBMode(RSDK_HANDLE h, long* n, long* l) { return caps(0x1331, h, 0x5005, U16, n, l); }
RSDK_EXPORT long RSDK_SetWBMode(RSDK_HANDLE h, long v) { return set(0x1332, h, 0x5005, U16, v); }
RSDK_EXPORT long RSDK_GetWBMode(RSDK_HANDLE h, long* v) { return get(0x1333, h, 0x5005, U16, v); }
RSDK_EXPORT long RSDK_CapWBColorTemp(RSDK_HANDLE h, long* n, long* l) { return caps(0x1334, h, 0xD017, U16, n, l); }
RSDK_EXPORT long RSDK_SetWBColorTemp(RSDK_HANDLE h, long v) { return set(0x1335, h, 0xD017, U16, v); }
RSDK_EXPORT long RSDK_GetWBColorTemp(RSDK_HANDLE h, long* v) { return get(0x1336, h, 0xD017, U16, v); }

// Movie settings.
RSDK_EXPORT long RSDK_CapMovieShutterSpeed(RSDK_HANDLE h, long* n, long long* l)
{
    // The capability call fills count and list; the single value is unused and passed as 0.
    return movieShutter(0x1340, h, n, l, 0);
}
RSDK_EXPORT long RSDK_SetMovieShutterSpeed(RSDK_HANDLE h, long long v)
{
    // A set has nothing to return, so both pointers are null and only the value counts.
    return movieShutter(0x1341, h, nullptr, nullptr, v);
}
RSDK_EXPORT long RSDK_GetMovieShutterSpeed(RSDK_HANDLE h, long long* v)
{
    // The caller's single variable goes in the place of the list, with no count beside it.
    return movieShutter(0x1342, h, nullptr, v, 0);
}
RSDK_EXPORT long RSDK_CapMovieExposureBias(RSDK_HANDLE h, long* n, long* l)
{
    return capsWith<CCameraParamExposureBias>(0x1343, h, n, l, kMovieBias);
}
RSDK_EXPORT long RSDK_SetMovieExposureBias(RSDK_HANDLE h, long v)
{
    return setWith<CCameraParamExposureBias>(0x1344, h, v, kMovieBias);
}
RSDK_EXPORT long RSDK_GetMovieExposureBias(RSDK_HANDLE h, long* v)
{
    return getWith<CCameraParamExposureBias>(0x1345, h, v, kMovieBias);
}
RSDK_EXPORT long RSDK_CapMovieSensitivity(RSDK_HANDLE h, long* n, long* l)
{
    // This uses caps, not rangeCaps, so a range is not expanded here as it is for 0x500F.
    return caps(0x1346, h, 0xD242, I32, n, l);
}
RSDK_EXPORT long RSDK_SetMovieSensitivity(RSDK_HANDLE h, long v) { return set(0x1347, h, 0xD242, I32, v); }
RSDK_EXPORT long RSDK_GetMovieSensitivity(RSDK_HANDLE h, long* v) { return get(0x1348, h, 0xD242, I32, v); }
// The movie aperture is a plain U16 property in all three exports and does not pass through
// CCameraParamFNumber.
RSDK_EXPORT long RSDK_CapMovieAperture(RSDK_HANDLE h, long* n, long* l) { return caps(0x1349, h, 0xD240, U16, n, l); }
RSDK_EXPORT long RSDK_SetMovieAperture(RSDK_HANDLE h, long v) { return set(0x134A, h, 0xD240, U16, v); }
RSDK_EXPORT long RSDK_GetMovieAperture(RSDK_HANDLE h, long* v) { return get(0x134B, h, 0xD240, U16, v); }
RSDK_EXPORT long RSDK_CapMovieDynamicRange(RSDK_HANDLE h, long* n, long* l)
{
    return caps(0x1360, h, 0xD271, U16, n, l);
}
// Unlike the still dynamic range, writing and reading use the plain helpers with 0xD271.
RSDK_EXPORT long RSDK_SetMovieDynamicRange(RSDK_HANDLE h, long v) { return set(0x1361, h, 0xD271, U16, v); }
RSDK_EXPORT long RSDK_GetMovieDynamicRange(RSDK_HANDLE h, long* v) { return get(0x1362, h, 0xD271, U16, v); }
RSDK_EXPORT long RSDK_CapMovieMeteringMode(RSDK_HANDLE h, long* n, long* l)
{
    return caps(0x1363, h, 0xD272, U16, n, l);
}
RSDK_EXPORT long RSDK_SetMovieMeteringMode(RSDK_HANDLE h, long v) { return set(0x1364, h, 0xD272, U16, v); }
RSDK_EXPORT long RSDK_GetMovieMeteringMode(RSDK_HANDLE h, long* v) { return get(0x1365, h, 0xD272, U16, v); }
RSDK_EXPORT long RSDK_CapMovieWBMode(RSDK_HANDLE h, long* n, long* l) { return caps(0x1366, h, 0xD26C, U16, n, l); }
RSDK_EXPORT long RSDK_SetMovieWBMode(RSDK_HANDLE h, long v) { return set(0x1367, h, 0xD26C, U16, v); }
RSDK_EXPORT long RSDK_GetMovieWBMode(RSDK_HANDLE h, long* v) { return get(0x1368, h, 0xD26C, U16, v); }
RSDK_EXPORT long RSDK_CapMovieWBColorTemp(RSDK_HANDLE h, long* n, long* l)
{
    return caps(0x1369, h, 0xD26F, U16, n, l);
}
RSDK_EXPORT long RSDK_SetMovieWBColorTemp(RSDK_HANDLE h, long v) { return set(0x136A, h, 0xD26F, U16, v); }
RSDK_EXPORT long RSDK_GetMovieWBColorTemp(RSDK_HANDLE h, long* v) { return get(0x136B, h, 0xD26F, U16, v); }

// Media, force, drive and camera modes.
RSDK_EXPORT long RSDK_CapMediaRecord(RSDK_HANDLE h, long* n, long* l) { return caps(0x1351, h, 0xD20C, U16, n, l); }
RSDK_EXPORT long RSDK_SetMediaRecord(RSDK_HANDLE h, long v) { return set(0x1352, h, 0xD20C, U16, v); }
RSDK_EXPORT long RSDK_GetMediaRecord(RSDK_HANDLE h, long* v) { return get(0x1353, h, 0xD20C, U16, v); }
RSDK_EXPORT long RSDK_CapForceMode(RSDK_HANDLE h, long* n, long* l) { return caps(0x1371, h, 0xD230, U16, n, l); }
RSDK_EXPORT long RSDK_SetForceMode(RSDK_HANDLE h, long v) { return set(0x1372, h, 0xD230, U16, v); }
// The API codes do not follow the usual order here: set is 0x1377, get is 0x1378 and the
// capabilities are 0x1379. Do not derive one code from its neighbour.
RSDK_EXPORT long RSDK_CapDriveMode(RSDK_HANDLE h, long* n, long* l) { return caps(0x1379, h, 0xD201, U16, n, l); }
RSDK_EXPORT long RSDK_SetDriveMode(RSDK_HANDLE h, long v) { return set(0x1377, h, 0xD201, U16, v); }
RSDK_EXPORT long RSDK_GetDriveMode(RSDK_HANDLE h, long* v) { return get(0x1378, h, 0xD201, U16, v); }
RSDK_EXPORT long RSDK_CapMode(RSDK_HANDLE h, long* n, long* l) { return caps(0x137A, h, 0xD037, U16, n, l); }
RSDK_EXPORT long RSDK_SetMode(RSDK_HANDLE h, long v) { return set(0x137B, h, 0xD037, U16, v); }
RSDK_EXPORT long RSDK_GetMode(RSDK_HANDLE h, long* v) { return get(0x137C, h, 0xD037, U16, v); }
