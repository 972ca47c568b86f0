// The bridge's notification callback and the listeners it fans every event out to.
#include <algorithm>
#include <cstring>

#include "SectionGuard.h"
#include "session/CKVCamera.h"

long CKVCamera::NotificationCallback(RSDK_HANDLE camera, long code, void* context)
{
    auto* session = static_cast<CKVCamera*>(context);
    // After an Exit that timed out the bridge's session thread runs on with the context of a session that may be
    // gone: only the live session is used.
    if (!session || session != m_pInstance.load())
        return 0;
    if (code == NOTIFY_SHUTTER_RELEASED) {
        // A shot's image is fetched at once over the network: the releasing thread lets the image thread in.
        if (session->IsWifiConnected())
            session->LeaveCriticalSectionForPollingReadImage();
        return 0;
    }
    if (code == NOTIFY_SHUTDOWN && session->m_pRavel)
        session->m_pRavel->SetShutDown(true);
    if (code == NOTIFY_CONNECTED) {
        session->InitCameraDependent();
        if (session->IsDeviceInfoExSupport())
            session->UpdateCameraDependentAPIs();
        if (session->IsCommonModel()) {
            if (session->m_pRavel)
                session->m_pRavel->SetCommonModel(1);
            session->CheckModeDialSupportForCommonCamera();
        } else {
            session->m_bModeDialSupport = 0;
        }
        bool hasProfile = false;
        {
            SectionGuard lock(session->m_csCameraDependent);
            hasProfile = session->m_pCameraDependent != nullptr;
        }
        if (hasProfile && session->m_pRavel)
            session->m_pRavel->SetErrorAnalyseAddictionSupport(session->IsErrorAnalyseAddictionSupport());
        {
            SectionGuard sizes(session->m_csDescCache);
            std::memset(session->m_focusAreaCustomSize, 0, sizeof session->m_focusAreaCustomSize);
        }
        session->MakeMonitorPropertiesDue();
    }
    // The answer of the last listener that gave one is passed back, so that a raiser such as the image save
    // routine sees the user's answer to NOTIFY_SAVE_FAILED.
    long answer = 0;
    std::vector<NotifyListener> called;
    bool found = true;
    while (found) {
        const long result = session->CallNextListener(camera, code, called, &found);
        if (found && result != 0)
            answer = result;
    }
    if (code == NOTIFY_DISCONNECTED) {
        session->m_tempFocusMode = 1;
        session->ClearDriveModeCache();
        session->ClearModeCache();
        session->ReleaseCameraDependent();
        session->m_bModeDialSupport = 0;
    }
    return answer;
}

long CKVCamera::CallNextListener(RSDK_HANDLE camera, long code, std::vector<NotifyListener>& called, bool* found)
{
    NotifyListener next;
    {
        SectionGuard lock(m_csListeners);
        const auto notCalled = [&called](const NotifyListener& entry) {
            return std::none_of(called.begin(), called.end(), [&entry](const NotifyListener& done) {
                return done.id == entry.id && done.proc == entry.proc;
            });
        };
        const auto it = std::find_if(m_listeners.begin(), m_listeners.end(), notCalled);
        if (it == m_listeners.end()) {
            *found = false;
            return 0;
        }
        called.push_back(*it);
        next = *it;
    }
    // Called without the lock: a listener may add or remove listeners, itself too, or raise further codes.
    *found = true;
    return next.proc ? next.proc(camera, code, next.context) : 0;
}

void CKVCamera::AddNotifyListener(std::uint64_t id, NotifyProc proc, void* context)
{
    SectionGuard lock(m_csListeners);
    for (NotifyListener& entry : m_listeners) {
        if (entry.id == id) {
            entry.proc = proc;
            entry.context = context;
            return;
        }
    }
    m_listeners.push_back(NotifyListener{id, proc, context});
}

void CKVCamera::RemoveNotifyListener(std::uint64_t id)
{
    SectionGuard lock(m_csListeners);
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [id](const NotifyListener& entry) { return entry.id == id; });
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

long CKVCamera::SendCallbackMessage(long code)
{
    // After Exit there is no bridge session to speak for.
    if (!m_pRavel)
        return -1;
    if (code == NOTIFY_CONTROLS_DISABLE)
        m_pRavel->SetCanShoot(false);
    else if (code == NOTIFY_CONTROLS_ENABLE)
        m_pRavel->SetCanShoot(true);
    return NotificationCallback(m_pRavel->GetCameraHandle(), code, this);
}
