#pragma once
// A condition block that reads as filled (its aperture text is set), with the values a test needs, written into
// the session as the camera-event thread's refresh would leave it.
#include <cstring>
#include <functional>

#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

inline void FillConditionBlock(CKVCamera& camera, const std::function<void(CameraConditionBlock&)>& set = {})
{
    CameraConditionBlock block;
    std::memset(&block, 0, sizeof block);
    std::strcpy(block.condition.ptchApertureName, "F2.8");
    if (set)
        set(block);
    std::memcpy(camera.m_cameraCondition, &block, sizeof block);
}
