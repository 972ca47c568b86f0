#pragma once
// What the camera session asks of its owner, the tether service. The service is built above the session, so it
// implements this interface instead of the session naming its class.
class CKVCameraOwner {
public:
    // One camera-condition round now (the service's chkCameraCondition).
    virtual void chkCameraCondition(int arg) = 0;
    // Forget the service's copy of the camera condition, so that the next round reports every setting.
    virtual void ClearCameraCondition() = 0;
    virtual bool IsAvailable() = 0;
    // The service's m_isMovieMode: the camera is in movie mode.
    virtual bool IsMovieModeOn() = 0;
    // The service's HEIF-transfer option.
    virtual bool IsHeifTransferOn() = 0;
    // One new-image round of the service (its PollNewImage): the number of files saved (above 0), 0 when no
    // image waited, -1 when reading or saving failed. An owner without an image poll saves nothing.
    virtual int PollNewImage() { return 0; }
    // The service's polling lock, which its image thread holds around each round; a release holds it so that
    // the round waits.
    virtual void EnterPollingLock() {}
    virtual void LeavePollingLock() {}

protected:
    ~CKVCameraOwner() = default;
};
