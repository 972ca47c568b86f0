/*
 * Forwards camera operations through templates that decide at compile time, for the given Camera
 * type, whether the matching member can be called. Each requires-expression tests the same call
 * that the branch then makes, and if constexpr discards the other branches, so a type without the
 * member still compiles. The test covers the arguments too: a member whose parameters no longer
 * fit counts as absent, and the wrapper returns -1 without a compile error. Test and call
 * therefore have to be changed together.
 */
#pragma once
// Camera-session operations that the session does not offer in every build of it yet: each call goes to the
// session's operation when the session has it, and otherwise answers as that operation answers a failure (-1),
// so that the service takes its failure path (a condition read that fails still raises event 101).
#include <cstdint>

namespace sessioncalls {

// Tries the form with a fourth argument first, passing 0L, then the form with three. A member
// whose fourth parameter has a default fits both and is called through the first.
template <typename Camera>
long ReadCameraCondition(Camera& camera, std::uint8_t* block, bool useCache, bool abortable)
{
    if constexpr (requires { camera.ReadCameraCondition(block, useCache, abortable, 0L); })
        return camera.ReadCameraCondition(block, useCache, abortable, 0L);
    else if constexpr (requires { camera.ReadCameraCondition(block, useCache, abortable); })
        return camera.ReadCameraCondition(block, useCache, abortable);
    else
        return -1;
}

template <typename Camera>
long SetThroughImageZoomNotify(Camera& camera, long zoom, bool stopLiveView, bool notify, long timeoutMs)
{
    if constexpr (requires { camera.SetThroughImageZoomNotify(zoom, stopLiveView, notify, timeoutMs, 0); })
        return camera.SetThroughImageZoomNotify(zoom, stopLiveView, notify, timeoutMs, 0);
    else
        return -1;
}

// When the member is absent, restarted is not written, so the caller should give it a value
// beforehand.
template <typename Camera>
long SetLiveViewImageSize(Camera& camera, long size, bool* restarted)
{
    if constexpr (requires { camera.SetLiveViewImageSize(size, restarted); })
        return camera.SetLiveViewImageSize(size, restarted);
    else
        return -1;
}

template <typename Camera>
long ReceiveNotification(Camera& camera, bool isWait)
{
    if constexpr (requires { camera.ReceiveNotification(isWait); })
        return camera.ReceiveNotification(isWait);
    else
        return -1;
}

} // namespace sessioncalls

namespace sessioncalls {

// The member's second argument is always a null long pointer here; callers of the wrapper cannot
// supply one. ShootEx below does the same.
template <typename Camera>
long Shoot(Camera& camera, long releaseMode, bool singleAttempt, bool notify, long timeoutMs)
{
    if constexpr (requires { camera.Shoot(releaseMode, static_cast<long*>(nullptr), singleAttempt, notify, timeoutMs); })
        return camera.Shoot(releaseMode, static_cast<long*>(nullptr), singleAttempt, notify, timeoutMs);
    else
        return -1;
}

template <typename Camera>
long ShootEx(Camera& camera, long releaseMode, bool singleAttempt, bool notify, long timeoutMs)
{
    if constexpr (requires {
                      camera.ShootEx(releaseMode, static_cast<long*>(nullptr), singleAttempt, notify, timeoutMs);
                  })
        return camera.ShootEx(releaseMode, static_cast<long*>(nullptr), singleAttempt, notify, timeoutMs);
    else
        return -1;
}

template <typename Camera>
long StopLiveView(Camera& camera, long timeoutMs, int function)
{
    if constexpr (requires { camera.StopLiveView(timeoutMs, function); })
        return camera.StopLiveView(timeoutMs, function);
    else
        return -1;
}

// Without the member, *zoom stays as the caller set it, so it means something only after a result
// of 0.
template <typename Camera>
long GetThroughImageZoom(Camera& camera, long* zoom)
{
    if constexpr (requires { camera.GetThroughImageZoom(zoom); })
        return camera.GetThroughImageZoom(zoom);
    else
        return -1;
}

template <typename Camera>
long RestoreAFSettingsAll(Camera& camera, bool argument)
{
    if constexpr (requires { camera.RestoreAFSettingsAll(argument); })
        return camera.RestoreAFSettingsAll(argument);
    else
        return -1;
}

// Only the mode can be chosen through this wrapper; the three remaining arguments are fixed at 0.
template <typename Camera>
long SetAppCameraPriorityMode(Camera& camera, long mode)
{
    if constexpr (requires { camera.SetAppCameraPriorityMode(mode, 0L, 0L, 0L); })
        return camera.SetAppCameraPriorityMode(mode, 0L, 0L, 0L);
    else
        return -1;
}

} // namespace sessioncalls
