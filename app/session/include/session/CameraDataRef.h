#pragma once
// Holds one reference of a CCameraData and gives it back when it goes, so that an image handed from one thread to
// another stays alive for exactly as long as its holders. A copy holds a reference of its own.
#include "platform/RefHolder.h"
#include "session/CCameraData.h"

using CameraDataRef = RefHolder<CCameraData>;
