#pragma once
// What the interval engine and the bracketing sequence share of the camera: the release of one picture, the
// cached value of a property, and the focus-mode switch they make around a run.
#include "panels/framework/PanelTimeLimits.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

namespace sequence {

// The refresh argument and live-view function the runs hand to the session and the bridge.
constexpr long kSequenceRefresh = 3;
constexpr int kSequenceFunction = 3;
constexpr long kReleaseTimeoutMs = 32000;
constexpr long kAFTimeoutMs = 10000;  // the AF settings put back around a run
constexpr long kFocusModeTimeoutMs = 500;

// One picture: the bridge's Shoot export on the model that needs it, else the single-shot release, retried while
// the camera is busy, without notifications; 0 when it was taken.
long ReleaseOnce(CKVCamera& camera);
// The session's cached value of a long property.
bool CachedLong(CKVCamera& camera, const char* name, long* out);
// "FocusMode" written and waited for, without notification; true when the camera took it.
bool WriteFocusModeWait(CKVCamera& camera, long mode);
bool InPCPriority(CKVCamera& camera);

}  // namespace sequence
