// RSDK_Release and RSDK_ReleaseEx decode their mode words into the shooting commands; RSDK_GetReleaseStatus and
// RSDK_CapReleaseStatus read the camera's release status.
#include "Framework/Param/CParamForGetCapsInt.h"
#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/Command/CCameraCommandSetAutoWhiteBalance.h"
#include "camera/Common/Command/CCameraCommandShootS1S2.h"
#include "camera/Common/Command/CCameraCommandStartBulb.h"
#include "camera/Common/Command/CCameraCommandStopBulb.h"
#include "camera/ExportDispatch.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKReleaseAPI.h"

namespace {

// Turns a release mode word into one command object, dispatches it and returns the outcome.
// RSDK_Release chooses the command by bits 8 to 15 of the mode and RSDK_ReleaseEx by bits 16 to
// 31; where those bits are zero, the lower bits choose. Both exports reset the caller's two result
// words first, so a result that the chosen command is not given keeps its starting value. The API
// code goes along with the mode because the two exports encode the same action differently. The
// status exports share one camera property, read as a value or as a bit mask of possible values.
constexpr int kApiRelease = CCameraCommandShoot::API_RELEASE;
constexpr int kApiReleaseEx = CCameraCommandShoot::API_RELEASE_EX;
constexpr int kApiGetReleaseStatus = 0x1113;
constexpr int kApiCapReleaseStatus = 0x1118;
constexpr unsigned short kPropReleaseStatus = 0xD224;

// A call refused before any camera traffic: the error is recorded for the handle under the export's API code.
long Refuse(int apiCode, RSDK_HANDLE hCamera, NsSDK::SDKErr e)
{
    CCommonAPI call(apiCode, hCamera);
    // If the call cannot be initialised, the error is not recorded by this call and the caller
    // gets a bare -1.
    if (call.InitializeCommonAPI(nullptr) != NsSDK::SDKErr_OK)
        return -1;
    return call.SdkApiReturnValue(e);
}

long RSDK_Shoot(RSDK_HANDLE hCamera, long mode, long* pShotOpt, long* pAfStatus, int apiCode)
{
    // The combined shot is sent with the mode that ShootS2 uses in the same encoding, keeping just
    // the low option bits. For RSDK_Release, 0x0104 becomes 0x04 | 0x300 = 0x304; for
    // RSDK_ReleaseEx, 0x00030002 becomes 0x0002 | 0x20000 = 0x20002.
    const long whole = apiCode == kApiRelease ? (mode & 0xFF) | 0x300 : (mode & 0xFFFF) | 0x20000;
    CCameraCommandShootS1S2 command(apiCode, hCamera, whole, pShotOpt, pAfStatus);
    return exportdispatch::Command(hCamera, command);
}

// This command gets no shot option pointer, so the caller's *pShotOpt stays 0 as PrepareResults
// left it.
long RSDK_ShootS1(RSDK_HANDLE hCamera, long mode, long* pAfStatus, int apiCode)
{
    CCameraCommandShootS1 command(apiCode, hCamera, mode, pAfStatus);
    return exportdispatch::Command(hCamera, command);
}

// The counterpart of RSDK_ShootS1: without a status pointer, the caller's status word stays 1.
long RSDK_ShootS2(RSDK_HANDLE hCamera, long mode, long* pShotOpt, int apiCode)
{
    CCameraCommandShootS2 command(apiCode, hCamera, mode, pShotOpt);
    return exportdispatch::Command(hCamera, command);
}

// No API code parameter is needed, since RSDK_Release is the one export that starts a bulb
// exposure.
long RSDK_StartBulb(RSDK_HANDLE hCamera, long mode, long* pAfStatus)
{
    CCameraCommandStartBulb command(kApiRelease, hCamera, mode, pAfStatus);
    return exportdispatch::Command(hCamera, command);
}

long RSDK_SetAutoWhiteBalance(RSDK_HANDLE hCamera, long* pStatus, int apiCode)
{
    CCameraCommandSetAutoWhiteBalance command(apiCode, hCamera, pStatus);
    const long result = exportdispatch::Command(hCamera, command);
    // Events are delivered after the dispatch has returned, whether it succeeded or not, and while
    // the command still exists; the result is therefore kept in a local first.
    command.DeliverEvents();
    return result;
}

long RSDK_CancelS1(RSDK_HANDLE hCamera, int apiCode)
{
    // The cancel value depends on the encoding: 4 for RSDK_Release and 1 for RSDK_ReleaseEx, the
    // same values that lead here from their switches. The null pointer means that the caller's
    // status word keeps its 1.
    CCameraCommandShootS1 command(apiCode, hCamera, apiCode == kApiRelease ? 4 : 1, nullptr);
    return exportdispatch::Command(hCamera, command);
}

long RSDK_StopBulb(RSDK_HANDLE hCamera, long mode, long* pShotOpt, int apiCode)
{
    CCameraCommandStopBulb command(apiCode, hCamera, mode, pShotOpt);
    return exportdispatch::Command(hCamera, command);
}

// The result pointers of both release exports: cleared before anything else is looked at.
bool PrepareResults(long* pShotOpt, long* pStatus)
{
    // The order shows in the results: a null pShotOpt leaves *pStatus untouched, while a null
    // pStatus is found after *pShotOpt has already been set to 0.
    if (pShotOpt == nullptr)
        return false;
    *pShotOpt = 0;
    if (pStatus == nullptr)
        return false;
    *pStatus = 1;
    return true;
}

}  // namespace

RSDK_EXPORT long RSDK_Release(RSDK_HANDLE hCamera, long lReleaseMode, long* pShotOpt, long* pAfStatus)
{
    return RunExport([&]() -> long {
        // Pointers are checked before the mode, so a null pointer with an unknown mode reports
        // SDKErr_INVALIDPARAM and not SDKErr_NOTSUPPORTED.
        if (!PrepareResults(pShotOpt, pAfStatus))
            return Refuse(kApiRelease, hCamera, NsSDK::SDKErr_INVALIDPARAM);
        const long m = lReleaseMode;
        // For example, mode 0x0304 gives high 0x0300 and low 0x04, which selects RSDK_ShootS2 with
        // the full mode.
        const long high = m & 0xFF00, low = m & 0xFF;
        switch (high) {
        case 0x0100: return RSDK_Shoot(hCamera, m, pShotOpt, pAfStatus, kApiRelease);
        case 0x0200: return RSDK_ShootS1(hCamera, m, pAfStatus, kApiRelease);
        case 0x0300: return RSDK_ShootS2(hCamera, m, pShotOpt, kApiRelease);
        // The bulb start receives a fixed mode, so low bits are dropped here: 0x0402 arrives as
        // 0x400.
        case 0x0400: return RSDK_StartBulb(hCamera, 0x400, pAfStatus);
        case 0x0500: return RSDK_StartBulb(hCamera, 0x500, pAfStatus);
        case 0x0800:
        case 0x4000:
        case 0x9000:
        case 0x9100:
        case 0x9200:
        case 0x9300:
        case 0xA000: return RSDK_ShootS1(hCamera, m, pAfStatus, kApiRelease);
        case 0x8000: return RSDK_SetAutoWhiteBalance(hCamera, pAfStatus, kApiRelease);
        case 0x0000:
            // The whole mode is tested here, not just its low byte. 4 is absent from the list
            // because it cancels and has its own branch below.
            if (CCameraCommandShoot::IsOneOf(m, {1, 2, 15, 16, 32, 64, 0x80}))
                return RSDK_ShootS1(hCamera, m, pAfStatus, kApiRelease);
            if (m == 4)
                return RSDK_CancelS1(hCamera, kApiRelease);
            if (low == 8 || low == 12)
                return RSDK_StopBulb(hCamera, m, pShotOpt, kApiRelease);
            break;
        default: break;
        }
        return Refuse(kApiRelease, hCamera, NsSDK::SDKErr_NOTSUPPORTED);
    });
}

RSDK_EXPORT long RSDK_ReleaseEx(RSDK_HANDLE hCamera, long lReleaseMode, long* pShotOpt, long* pStatus)
{
    return RunExport([&]() -> long {
        if (!PrepareResults(pShotOpt, pStatus))
            return Refuse(kApiReleaseEx, hCamera, NsSDK::SDKErr_INVALIDPARAM);
        const long m = lReleaseMode;
        // Mode 0x00030002 selects 0x00030000, the combined shot. The selectors differ from those
        // of RSDK_Release, so a mode word must not be passed from one export to the other.
        switch (m & 0xFFFF0000L) {
        case 0x00010000:
        case 0x00040000:
        case 0x01000000:
        case 0x02000000:
        case 0x04000000:
        case 0x08000000:
        case 0x10000000: return RSDK_ShootS1(hCamera, m, pStatus, kApiReleaseEx);
        case 0x00020000: return RSDK_ShootS2(hCamera, m, pShotOpt, kApiReleaseEx);
        case 0x00030000: return RSDK_Shoot(hCamera, m, pShotOpt, pStatus, kApiReleaseEx);
        case 0x00080000: return RSDK_SetAutoWhiteBalance(hCamera, pStatus, kApiReleaseEx);
        case 0:
            // In this encoding 1 cancels, whereas RSDK_Release takes 1 as an S1 mode.
            if (m == 1)
                return RSDK_CancelS1(hCamera, kApiReleaseEx);
            if (CCameraCommandShoot::IsOneOf(m, {2, 4, 8, 0x10, 0x100, 0x200, 0x400, 0x800, 0x1000}))
                return RSDK_ShootS1(hCamera, m, pStatus, kApiReleaseEx);
            if ((m & 0xFFFF) == 3)
                return RSDK_StopBulb(hCamera, m, pShotOpt, kApiReleaseEx);
            break;
        default: break;
        }
        return Refuse(kApiReleaseEx, hCamera, NsSDK::SDKErr_NOTSUPPORTED);
    });
}

RSDK_EXPORT long RSDK_GetReleaseStatus(RSDK_HANDLE hCamera, long* plReleaseStatus)
{
    return RunExport([&] {
        CParamForGetInt param(kApiGetReleaseStatus, hCamera, kPropReleaseStatus, KTL_PTP_DATA_TYPE_UINT16);
        param.GetApiParam(plReleaseStatus);
        return exportdispatch::Get(hCamera, param);
    });
}

RSDK_EXPORT long RSDK_CapReleaseStatus(RSDK_HANDLE hCamera, long* plNum, long* plReleaseStatus)
{
    return RunExport([&]() -> long {
        // plNum is needed even for a pure count query; a null plReleaseStatus is allowed and asks
        // for the count alone.
        if (plNum == nullptr)
            return Refuse(kApiCapReleaseStatus, hCamera, NsSDK::SDKErr_INVALIDPARAM);
        // Zeroed so that a reply without a second value yields an empty mask, and thus a count of
        // 0.
        long values[2] = {};
        long count = 2;
        CParamForGetCapsInt param(kApiCapReleaseStatus, hCamera, kPropReleaseStatus, KTL_PTP_DATA_TYPE_UINT16);
        param.GetApiCapsBuffer(values, &count);
        if (exportdispatch::Caps(hCamera, param) != 0)
            return -1;
        // One entry per status bit of the second value; a list receives no more than its capacity.
        const long mask = values[1];
        // Read before *plNum is overwritten with the result. A capacity of 0 or less stores
        // nothing.
        const long capacity = plReleaseStatus == nullptr ? 0 : *plNum;
        long n = 0;
        // With mask 0x0005 the list receives 1 and 4 and the count is 2. With room for one entry
        // it receives 1 and the count is 1, so the full count is learned by passing a null list.
        for (int bit = 0; bit < 16; ++bit) {
            if ((mask & (1L << bit)) == 0)
                continue;
            if (plReleaseStatus != nullptr) {
                if (n >= capacity)
                    break;
                plReleaseStatus[n] = 1L << bit;
            }
            ++n;
        }
        *plNum = n;
        return 0;
    });
}
