#pragma once
// A camera session of a test's own over the build's bridge bundle, without the tether service.
#include <memory>
#include <string>

#include "platform/ModulePath.h"
#include "session/CKVCamera.h"

struct SessionOwner : CKVCameraOwner {
    void chkCameraCondition(int) override {}
    void ClearCameraCondition() override {}
    bool IsAvailable() override { return true; }
    bool IsMovieModeOn() override { return false; }
    bool IsHeifTransferOn() override { return true; }
};

// Binds the bridge of the build's application bundle and opens a session over it; nullptr when the bridge cannot
// be bound. CloseBridgeSession lets both go again.
inline std::unique_ptr<CKVCamera> OpenBridgeSession(CKVCameraOwner& owner)
{
    const std::string bridge = std::string(OMBRIX_TEST_APP_DIR) + "/Contents/Resources/Ravel.bundle";
    SetModulePath(bridge.c_str());
    if (CKVCamera::LoadSDK() != 1)
        return nullptr;
    return std::make_unique<CKVCamera>(&owner);
}

inline void CloseBridgeSession(std::unique_ptr<CKVCamera>& camera)
{
    camera.reset();
    CKVCamera::ReleaseSDK();
}
