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

protected:
    ~CKVCameraOwner() = default;
};
