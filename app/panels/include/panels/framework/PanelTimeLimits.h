#pragma once
// Time limits that panels of several kinds give the camera session alike, named once so that they stay alike.
#include <chrono>

// A write of camera properties (CKVCamera::SetDeviceProp, a panel's SetPropValue), in milliseconds.
constexpr long kWriteTimeoutMs = 5000;
// A change of the camera's through-image zoom (CKVCamera::SetThroughImageZoomNotify), in milliseconds.
constexpr long kZoomTimeoutMs = 10000;
// The pause a settings panel makes after the camera refused a write, before it shows the camera's value again.
constexpr std::chrono::milliseconds kFailurePause{300};
