// Construction, the two threads and the shutdown of the tether service.
#include "tether/CImageCaptureTetherService.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "host/Bundle.h"
#include "host/Strings.h"
#include "host/ui/Alert.h"
#include "platform/DebugLog.h"
#include "platform/Events.h"
#include "platform/Handles.h"
#include "platform/TextFields.h"
#include "platform/Threads.h"
#include "props/PropValueCodes.h"
#include "ravel/RavelTypes.h"

// Set once by the constructor. It stays empty when the session gives no folder, and it holds the
// path even if creating the directory failed.
std::string g_strDefaultFolder;

namespace {

// In milliseconds, and granted anew to each wait in Shutdown, so two slow threads together can
// hold the caller for up to 60000 ms before the folder request gets its own 30000.
constexpr unsigned long kThreadEndLimit = 30000;
constexpr unsigned long kFirstCameraEventWait = 600;
// Polling may start before the first device check at 600 ms: PollNewImage returns 0 until that
// check has identified a camera.
constexpr unsigned long kFirstReadImageWait = 10;

void showExclusionAlert()
{
    host::Bundle* bundle = host::Bundle::main();
    host::ui::Alert alert;
    alert.message = bundle ? host::localizedString(*bundle, "EXCLUSION_ERROR_TITLE") : "EXCLUSION_ERROR_TITLE";
    alert.informativeText = bundle ? host::localizedString(*bundle, "EXCLUSION_ERROR_MESSAGE")
                                   : "EXCLUSION_ERROR_MESSAGE";
    alert.buttons = {"OK"};
    host::ui::runAlert(alert);
}

CImageCaptureTetherService::StartupAlert g_startupAlert = &showExclusionAlert;

// Taken from the steady clock, so that gaps and pass times don't jump when the system time is
// changed. Its values mean something only when subtracted from one another.
std::int64_t nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// False for a missing path as well as for a plain file. stat follows links, so a link to a
// directory counts as one.
bool isDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Has to be called before the service is constructed, since the constructor is what raises the
// alert. Null puts the built-in alert back.
void CImageCaptureTetherService::SetStartupAlert(StartupAlert alert)
{
    g_startupAlert = alert ? alert : &showExclusionAlert;
}

// The order matters: the SDK comes first, then its interfaces, the camera session, the folder and
// unfinished saves, and the threads last, because they use the session at once. Both early returns
// leave the service without threads.
CImageCaptureTetherService::CImageCaptureTetherService()
{
    debugmsg("CImageCaptureTetherService::CImageCaptureTetherService() start");
    m_bTransferHEIF = 1;
    if (CKVCamera::LoadSDK() == 0) {
        m_bStartFailed = 1;
        g_startupAlert();
        return;
    }
    CKVCamera::CreateInterface(RAVEL_IF_PROPERTY, reinterpret_cast<void**>(&m_pPropertyIF));
    CKVCamera::CreateInterface(RAVEL_IF_MAIN, reinterpret_cast<void**>(&m_pRavelIF));
    if (m_pRavelIF) {
        m_pRavelIF->SetRavelOption(OPTION_MAIN_PROGRAM);
        m_pRavelIF->CopySettingsFolder();
    }
    m_pCamera = new CKVCamera(this);
    if (!m_pCamera->m_bInitialized) {
        g_startupAlert();
        return;
    }
    // Zero-filled, so that without a session handle the text is empty, no directory is made and
    // the default folder stays empty.
    char folder[kFolderBuffer] = {};
    if (m_pCamera->m_pRavel)
        m_pCamera->m_pRavel->GetDefaultFolder(folder, 0);
    if (folder[0] && !isDirectory(folder))
        mkdir(folder, 0755);
    g_strDefaultFolder = folder;
    // Done before either thread exists, so no new transfer can be running beside it.
    FinishUnfinishedSaves();
    // Manual reset and initially unset: one SetEvent has to end both loops and stay set. An
    // auto-reset event would be used up by the first thread that sees it.
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hCameraEventThread = CreateThread(nullptr, 0, &CameraEventThreadProc, this, 0, &m_dwCameraEventThreadId);
    m_hReadImageThread = CreateThread(nullptr, 0, &ReadImageThreadProc, this, 0, &m_dwReadImageThreadId);
    debugmsg("CImageCaptureTetherService::CImageCaptureTetherService() end");
}

CImageCaptureTetherService::~CImageCaptureTetherService() { Shutdown(); }

// Stops the threads first and frees what they use afterwards. False means something did not end in
// time; the session, interfaces and handles are then left in place, because a running thread may
// still use them.
bool CImageCaptureTetherService::Shutdown()
{
    // A repeated call, such as the destructor's after an explicit shutdown, waits for nothing and
    // reports the earlier outcome: true for Stopped, false for Stuck.
    if (m_stage != Stage::Running)
        return m_stage == Stage::Stopped;
    if (m_pCamera && m_pCamera->m_pRavel)
        m_pCamera->m_pRavel->SetShutDown(true);
    SetEvent(m_hStopEvent);
    if (m_hCameraEventThread) {
        debugmsg("waiting EventThread start");
        const long result = WaitForSingleObject(m_hCameraEventThread, kThreadEndLimit);
        // 0 means the thread has ended; a timeout and a failed wait both count as stuck.
        if (result != 0) {
            debugmsg("timeout CameraEventThread end dRet=[%ld]", result);
            m_stage = Stage::Stuck;
            return false;
        }
    }
    if (m_hReadImageThread) {
        debugmsg("waiting CameraEventThread end");
        const long result = WaitForSingleObject(m_hReadImageThread, kThreadEndLimit);
        if (result != 0) {
            debugmsg("timeout ReadImageThread end dRet=[%ld]", result);
            m_stage = Stage::Stuck;
            return false;
        }
        debugmsg("waiting ReadImageThread end");
    }
    // A folder request left open by the saving threads ends before the session its listeners belong to.
    if (!m_saver.EndFolderRequest(kThreadEndLimit)) {
        debugmsg("timeout folder request end");
        m_stage = Stage::Stuck;
        return false;
    }
    // Both loops wait on the stop event, so it can be closed only now that they have ended.
    CloseHandle(m_hReadImageThread);
    CloseHandle(m_hStopEvent);
    CloseHandle(m_hCameraEventThread);
    m_hReadImageThread = m_hStopEvent = m_hCameraEventThread = nullptr;
    // Torn down in the reverse of construction: the session, then the interfaces, and last the SDK
    // that created them.
    delete m_pCamera;
    m_pCamera = nullptr;
    if (m_pPropertyIF)
        m_pPropertyIF->release();
    if (m_pRavelIF)
        m_pRavelIF->release();
    m_pPropertyIF = nullptr;
    m_pRavelIF = nullptr;
    CKVCamera::ReleaseSDK();
    m_stage = Stage::Stopped;
    return true;
}

// A failed read gives readable false and empty texts, so callers need no error path of their own.
TetherDeviceFacts CImageCaptureTetherService::ReadDeviceFacts()
{
    TetherDeviceFacts facts;
    RSDK_DeviceInformation info{};
    if (m_pCamera && m_pCamera->GetDeviceInfo(&info) == 0) {
        facts.readable = true;
        facts.interfaceText = platform::fieldText(info.strInterface);
        facts.modelName = platform::fieldText(info.strModelName);
    }
    return facts;
}

// Read from atomics, so the image thread gets the size without taking m_conditionLock.
LiveViewSizeEntry CImageCaptureTetherService::CurrentLiveViewSizeEntry() const
{
    return {m_liveViewSize.load(), m_liveViewSizeResult.load()};
}

// Needs a live session: m_pCamera is used unchecked, which holds on the threads because Shutdown
// deletes it after they have ended.
TetherIntervals CImageCaptureTetherService::SessionIntervals() const
{
    TetherIntervals intervals;
    intervals.wifiCameraEvent = m_pCamera->m_lIntervalWifiCameraEvent;
    intervals.wifiReadImageForPreview = m_pCamera->m_lIntervalWifiReadImageForPreview;
    intervals.wifiReadImageForLiveviewL = m_pCamera->m_lIntervalWifiReadImageForLiveviewL;
    intervals.wifiReadImageForLiveviewM = m_pCamera->m_lIntervalWifiReadImageForLiveviewM;
    intervals.wifiReadImageForLiveviewS = m_pCamera->m_lIntervalWifiReadImageForLiveviewS;
    intervals.newImagesForGetLiveviewData = m_pCamera->m_lIntervalNewImagesForGetLiveviewData;
    return intervals;
}

unsigned long CImageCaptureTetherService::CameraEventThreadProc(void* parameter)
{
    if (!parameter) {
        debugmsg("CameraEventThreadProc parameter error");
        return static_cast<unsigned long>(-1);
    }
    static_cast<CImageCaptureTetherService*>(parameter)->CameraEventLoop();
    return 0;
}

// The wait on the stop event is also the pause between rounds, so a stop cuts the pause short. Any
// result but a timeout ends the loop.
void CImageCaptureTetherService::CameraEventLoop()
{
    debugmsg("CameraEventThreadProc start");
    unsigned long wait = kFirstCameraEventWait;
    while (WaitForSingleObject(m_hStopEvent, wait) == WAIT_TIMEOUT) {
        // Reading the flag also clears it, so one recovery is announced once.
        if (std::exchange(m_announceRecovered, false))
            SendSaveEvent(SAVE_EVENT_PICTURES_RECOVERED);
        // Held over the device check and the settings round together, and given back before the
        // pause.
        m_pCamera->EnterCriticalSectionForBackup(kBackupLockConditionRound);
        CheckDeviceRemoved();
        // An abort request skips the settings round but not the device check, so removals are
        // still noticed.
        if (!m_pCamera->IsAbortGetCameraCondition())
            chkCameraCondition(true);
        m_pCamera->LeaveCriticalSectionForBackup(kBackupLockConditionRound);
        // Worked out afresh after each round, because the camera or its connection may have
        // changed.
        wait = static_cast<unsigned long>(
            CameraEventWait(ReadDeviceFacts(), m_pCamera->IsWifiConnected(), SessionIntervals()));
    }
    debugmsg("CameraEventThreadProc end");
}

unsigned long CImageCaptureTetherService::ReadImageThreadProc(void* parameter)
{
    if (!parameter) {
        debugmsg("ReadImageThreadProc parameter error");
        return static_cast<unsigned long>(-1);
    }
    static_cast<CImageCaptureTetherService*>(parameter)->ReadImageLoop();
    return 0;
}

void CImageCaptureTetherService::ReadImageLoop()
{
    debugmsg("ReadImageThreadProc start");
    // Starting from now makes the first poll during Wi-Fi live view wait a full gap as well.
    std::int64_t lastPoll = nowMilliseconds();
    const std::int64_t minimumGap = MinimumPollGap(SessionIntervals());
    unsigned long wait = kFirstReadImageWait;
    while (WaitForSingleObject(m_hStopEvent, wait) == WAIT_TIMEOUT) {
        const bool wifi = m_pCamera->IsWifiConnected();
        const bool liveView = m_pCamera->IsBridgeLiveViewOn();
        const bool liveViewData = m_pCamera->IsGetLiveviewDataSupport();
        // Taken before the locks, so time spent waiting for them counts as part of the pass.
        const std::int64_t passStart = nowMilliseconds();
        // Asked anew before each step, since an abort may arrive while a live-view frame is being
        // fetched.
        auto aborted = [&] { return m_pCamera->m_pRavel && m_pCamera->m_pRavel->GetAbortReadImage(); };

        // The backup lock is taken first and m_csPollImage inside it; they are released in
        // reverse. Code that needs both must keep this order or risk a deadlock.
        m_pCamera->EnterCriticalSectionForBackup(kBackupLockImageRead);
        m_csPollImage.EnterCriticalSection();
        const std::int64_t now = nowMilliseconds();
        if (wifi && liveView && liveViewData) {
            if (!aborted())
                m_pCamera->GetLiveviewData();
            // With a gap of 1000 and the last poll at 5000, a pass at 5900 fetches just a frame,
            // while one at 6000 also polls.
            if (!aborted() && now - lastPoll >= minimumGap) {
                PollNewImage();
                lastPoll = now;
            }
        } else if (!aborted()) {
            PollNewImage();
            lastPoll = now;
        }
        m_csPollImage.LeaveCriticalSection();
        m_pCamera->LeaveCriticalSectionForBackup(kBackupLockImageRead);

        wait = static_cast<unsigned long>(ReadImageWait(ReadDeviceFacts(), wifi, liveView, CurrentLiveViewSizeEntry(),
                                                        SessionIntervals(), nowMilliseconds() - passStart));
    }
    debugmsg("ReadImageThreadProc end");
}
