#pragma once
// The tether service: binds the camera bridge, makes the camera session and runs the two threads that follow the
// connected camera (the camera-event thread: identity, movie mode, setting changes) and read, name and save every
// picture taken on it (the image-reading thread). One instance exists while the application runs.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "files/ReceivedFileSaver.h"
#include "files/SequencePairRecord.h"
#include "platform/RavelCriticalSection.h"
#include "platform/WinTypes.h"
#include "props/DevicePropDesc.h"
#include "session/CKVCamera.h"
#include "session/CKVCameraOwner.h"
#include "session/CameraConditionBlock.h"
#include "tether/DeviceTracker.h"
#include "tether/TetherWaits.h"

// The host product's default folder, set by the service's construction and read while saving.
extern std::string g_strDefaultFolder;

class CImageCaptureTetherService final : public CKVCameraOwner, private SaveHost {
public:
    // Shows the start-up alert; replaced by tests so that no modal is shown where no answer is scripted.
    using StartupAlert = void (*)();

    CImageCaptureTetherService();
    // The shutdown sequence; a service whose threads did not end must not be destroyed (see Shutdown).
    ~CImageCaptureTetherService();
    CImageCaptureTetherService(const CImageCaptureTetherService&) = delete;
    CImageCaptureTetherService& operator=(const CImageCaptureTetherService&) = delete;

    // Stops both threads and takes the bridge down. False when a thread did not end within its limit: the camera
    // session, the bridge and this object then stay in place, and the object must be left undestroyed, since the
    // thread still uses it. Runs once; later calls answer as the first did.
    bool Shutdown();

    bool StartFailed() const { return m_bStartFailed != 0; }
    CKVCamera* Camera() const { return m_pCamera; }

    // One pass of image transfer: the number of shots saved, -1 when a save failed or the picture was skipped,
    // 0 when there was nothing to do. The caller holds m_csPollImage.
    int PollNewImage() override;
    // A release holds the image thread's polling lock so that its round waits for the shot.
    void EnterPollingLock() override { m_csPollImage.EnterCriticalSection(); }
    void LeavePollingLock() override { m_csPollImage.LeaveCriticalSection(); }
    // The device check of the camera-event thread.
    void CheckDeviceRemoved();
    // One round of following the camera's settings (movie mode, watched values) and telling the listeners.
    void chkCameraCondition(int bAbortable) override;
    void ClearCameraCondition() override;
    bool IsAvailable() override { return true; }
    bool IsMovieModeOn() override { return m_isMovieMode.load() != 0; }
    bool IsHeifTransferOn() override { return m_bTransferHEIF != 0; }
    void receiveNotification(bool isWait);
    // Puts the camera back into a plain state (bulb release ended, live view stopped, zoom and priority back)
    // under the session's lock kind 3, then calls callback(argument). The application's shutdown does not use it.
    void ShutdownRequest(void (*callback)(void*), void* argument);
    // The camera's media file name and folder from the picture file's maker note; 1 when read, else 0.
    int GetMediaFileName(const std::string& path, std::string& name, std::string& folder, long format);
    // Ends the instance whose process id the settings recorded, when it is this program of this user, and records
    // this process instead. The start-up does not call it: the bridge's single-instance lock keeps one host.
    void TerminatePreviousInstance();

    // The lock the image-reading thread holds around each poll (after the session's lock kind 1).
    RavelCriticalSection& PollImageLock() { return m_csPollImage; }
    DeviceTracker& Devices() { return m_devices; }
    SequencePairRecord& PairRecord() { return m_SequenceRecord; }

    static void SetStartupAlert(StartupAlert alert);

private:
    static unsigned long CameraEventThreadProc(void* parameter);
    static unsigned long ReadImageThreadProc(void* parameter);
    void CameraEventLoop();
    void ReadImageLoop();

    TetherDeviceFacts ReadDeviceFacts();
    LiveViewSizeEntry CurrentLiveViewSizeEntry() const;
    TetherIntervals SessionIntervals() const;
    bool DecideMovieMode();
    // Copies a condition block into m_CameraCondition and the live-view size entry the waits read, when it differs
    // from the one held; whether it did.
    bool StoreCameraConditionIfChanged(const CameraConditionBlock& block);

    // Saving (SaveImage.cpp).
    int SaveImage(CCameraData* image, const std::string& cameraFileName, std::string& key, std::string& savedPath,
                  const std::string& ownName, const std::string& folderName);
    void AnnounceThumbnail(CCameraData* image);
    // Puts the image in the session's announced-image slot (with a reference of its own) for event 102.
    void Announce(CCameraData* image);
    void ReleaseAnnouncedImage();
    SaveSettings ReadSaveSettings() override;
    std::string NumberingFolder(const SaveSettings& settings) override;
    void EnsureDefaultFolder() override;
    long SendSaveEvent(long code) override;
    bool WaitForStop(unsigned long milliseconds) override;
    std::string RecoveryFolder() override;
    // Finishes the saves an earlier run left unfinished (UnfinishedPictures.h) and logs what became of each.
    void FinishUnfinishedSaves();

    CKVCamera* m_pCamera = nullptr;
    IRavel_Property* m_pPropertyIF = nullptr;
    IRavel* m_pRavelIF = nullptr;
    HANDLE m_hReadImageThread = nullptr;
    unsigned long m_dwReadImageThreadId = 0;
    HANDLE m_hCameraEventThread = nullptr;
    unsigned long m_dwCameraEventThreadId = 0;
    HANDLE m_hStopEvent = nullptr;
    std::uint8_t m_bTransferHEIF = 1;
    // Compared and written by whichever thread checks the condition (the camera-event thread, or a panel through
    // the session) and cleared from any, under m_conditionLock; the image-reading thread reads only the live-view
    // size entry, through its own copies.
    std::mutex m_conditionLock;
    CameraConditionBlock m_CameraCondition{};
    std::atomic<std::int64_t> m_liveViewSize{0};
    std::atomic<std::int64_t> m_liveViewSizeResult{0};
    DeviceTracker m_devices;  // m_DeviceID, m_LastDeviceID, m_bConnected, m_bReadingImage and their locks
    SequencePairRecord m_SequenceRecord;
    std::uint8_t m_bStartFailed = 0;
    RavelCriticalSection m_csPollImage;
    std::atomic<std::uint8_t> m_isMovieMode{0};
    ReceivedFileSaver m_saver{*this, m_SequenceRecord};  // holds m_nFolderRequestState
    // Part of a picture an earlier run left was kept in the recovery folder: the camera-event thread's first round
    // tells the listeners (event 127), which register once the service is made.
    bool m_announceRecovered = false;

    enum class Stage { Running, Stopped, Stuck };
    Stage m_stage = Stage::Running;

    static constexpr std::size_t kFolderBuffer = 4096;  // the bridge writes at most 261 bytes of a folder
};
