// Putting the camera back into a plain state before the application lets it go.
#include "platform/DebugLog.h"
#include "props/PropValueCodes.h"
#include "tether/CImageCaptureTetherService.h"

namespace {

constexpr long kBulbShootModes[] = {3, 4};
constexpr long kReleaseTimeout = 10000, kZoomTimeout = 10000;

}  // namespace

// Runs its camera steps under the backup critical section and skips them when the camera is not
// connected or there is no bridge. The callback runs in every case, even without a camera, and
// only after the section has been left, so it does not hold up other users of that lock.
void CImageCaptureTetherService::ShutdownRequest(void (*callback)(void*), void* argument)
{
    debugmsg("CImageCaptureTetherService::ShutdownRequest start");
    if (m_pCamera) {
        debugmsg("%s EnterCriticalSectionForBackup", "ShutdownRequest");
        m_pCamera->EnterCriticalSectionForBackup(kBackupLockShutdown);
        IRavel* ravel = m_pCamera->m_pRavel;
        if (ravel && m_pCamera->IsCameraConnect()) {
            const long shootMode = static_cast<long>(ravel->GetShootMode());
            // Only modes 3 and 4 need an open exposure closed. The bridge is set to mode 0 first,
            // and then the close is sent by whichever release call the camera supports.
            if (shootMode == kBulbShootModes[0] || shootMode == kBulbShootModes[1]) {
                ravel->SetShootMode(static_cast<ShootMode>(0));
                if (m_pCamera->IsReleaseExSupport())
                    m_pCamera->ShootEx(RELEASE_EX_CLOSE, nullptr, true, true, kReleaseTimeout);
                else
                    m_pCamera->Shoot(RELEASE_BULB_CLOSE, nullptr, true, true, kReleaseTimeout);
            }
            bool liveViewStopped = false;
            if (ravel->IsAppStartLiveView())
                liveViewStopped = m_pCamera->StopLiveView(0, 1) == 0;
            const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
            long zoom = 1;
            // zoom is trusted only when the read returned 0. A reading of 2, for example, sets the
            // zoom back to 1; a reading of 1 sends nothing.
            if (!m_pCamera->IsQM1() && m_pCamera->GetThroughImageZoom(&zoom) == 0 && zoom != 1) {
                m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeout, 0);
                if (!seamless)
                    m_pCamera->RestoreAFSettingsAll(false);
            }
            // Restored only if this call itself stopped live view, that is, if StopLiveView
            // returned 0.
            if (liveViewStopped)
                ravel->RestoreMFAssistMode();
            if (!seamless)
                m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
        }
        m_pCamera->LeaveCriticalSectionForBackup(kBackupLockShutdown);
        debugmsg("%s LeaveCriticalSectionForBackup", "ShutdownRequest");
    }
    if (callback)
        callback(argument);
    debugmsg("CImageCaptureTetherService::ShutdownRequest end");
}

// Returns 1 with both names set, or 0 with name and folder left as the caller passed them.
int CImageCaptureTetherService::GetMediaFileName(const std::string& path, std::string& name, std::string& folder,
                                                 long format)
{
    char nameBuffer[4096] = {}, folderBuffer[4096] = {};  // the bridge writes at most 260 characters each
    if (!m_pCamera || !m_pCamera->m_pRavel ||
        !m_pCamera->m_pRavel->GetExifMediaFileName(path.c_str(), nameBuffer, folderBuffer,
                                                   static_cast<ImageFormat>(format)))
        return 0;
    name = nameBuffer;
    folder = folderBuffer;
    return 1;
}
