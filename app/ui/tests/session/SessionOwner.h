#pragma once
// The camera session's owner where a test opens the session itself, without the tether service.
#include "session/CKVCamera.h"

struct SessionOwner : CKVCameraOwner {
    void chkCameraCondition(int) override {}
    void ClearCameraCondition() override {}
    bool IsAvailable() override { return true; }
    bool IsMovieModeOn() override { return false; }
    bool IsHeifTransferOn() override { return true; }
};
