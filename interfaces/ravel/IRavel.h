/*
 * Sets out the calls through which the host drives the camera session: priority mode, live view,
 * releases, exposure values, image data, folders and support flags. The host receives the object
 * from CreateIF as an untyped pointer and calls by slot position, so order, parameter types and
 * return types are a contract between two separate binaries. Some slots only hand in state that
 * others work with, such as the shoot mode that the release slots test, so the order of calls
 * matters. The object's life is governed by the count behind slots 0 and 1.
 */
#pragma once
// The main interface (CreateIF kind RAVEL_IF_MAIN): 64 slots. 0 and 1 from the base, 2 to 61 its own operations
// (29 reserved, kept so that the slots behind it keep their numbers), 62 and 63 the virtual destructor
// (complete-object and deleting).
#include <cstdint>

#include "ravel/CameraCondition.h"
#include "ravel/IRavel_OBJ.h"
#include "ravel/RavelTypes.h"
#include "sdk/RSDKTypes.h"

// The host's shoot mode (slot 11); the release slots test it for the value 2.
enum ShootMode : std::int32_t {};
// Why live view is started or stopped: 0 with seamless live view only changes the flags, 3 is a stop for a shot.
enum RunningFunction : std::int32_t {};

// With 8-byte pointers slot n lies at byte 8 * n of the table, so slot 30 is fetched at offset
// 240. Adding, removing or moving a declaration shifts those behind it: with Reserved29 gone, a
// host built earlier would fetch offset 240 for GetExifMediaFileName and land in SetRavelOption.
class IRavel : public IRavel_OBJ {
public:
    virtual long SetAppCameraPriorityMode(long mode, long timeoutMs, bool adjust) = 0;                      // 2
    virtual long SetTempPCPriorityModeForShoot() = 0;                                                       // 3
    virtual void ReSetAppCameraPriorityMode() = 0;                                                          // 4
    virtual long GetAppCameraPriorityMode(signed char query, signed char store) = 0;                        // 5
    // With seamless live view, function 0 changes only the flags, here as in slot 7. A caller that
    // needs the stream itself started or stopped then has to pass another value.
    virtual long SetAppStartLiveView(signed char withMFAssist, RunningFunction function) = 0;               // 6
    virtual long SetAppStopLiveView(RunningFunction function) = 0;                                          // 7
    virtual signed char IsAppStartLiveView() = 0;                                                           // 8
    virtual signed char IsAppReStartLiveView() = 0;                                                         // 9
    virtual void SetAppLiveViewMode(signed char running, signed char restart) = 0;                          // 10
    // Call this before slot 21 or 22, since the release slots test the mode. The enum names no
    // values but has a fixed 32-bit type, so a plain integer such as 2 is valid and needs a
    // static_cast.
    virtual void SetShootMode(ShootMode mode) = 0;                                                          // 11
    virtual ShootMode GetShootMode() = 0;                                                                   // 12
    // Ask again after NOTIFY_CONNECTED instead of keeping the handle: NOTIFY_DISCONNECTED still
    // carries the old one, and the SDK close follows it.
    virtual RSDK_HANDLE GetCameraHandle() = 0;                                                              // 13
    // Nothing is returned, so success has to be read from the block: an empty ptchCameraName means
    // closed, and each value counts only together with its own result field, such as lAperture
    // with lApertureResult. The buffer needs the full 1148 bytes.
    virtual void GetCameraCondition(_CAMERA_CONDITION* out) = 0;                                            // 14
    virtual int GetLiveVIewImage(unsigned char* buffer, long* size) = 0;                                    // 15
    virtual int GetRawInJpeg(unsigned char* raw, long rawSize, unsigned char* out, long* outSize) = 0;      // 16
    virtual int GetHeifInJpeg(unsigned char* heif, long size, unsigned char* out, long* outSize) = 0;       // 17
    virtual void GetDefaultFolder(char* out, signed char conditions) = 0;                                   // 18
    virtual void GetUserDocumentsFolder(char* out, signed char conditions) = 0;                             // 19
    virtual void CopySettingsFolder() = 0;                                                                  // 20
    // Events are sent synchronously on the thread that runs bridge code, so the host's callback
    // can run before a call like this returns. Don't hold a lock here that the callback also
    // takes.
    virtual long AppRelease(long releaseMode, long* afStatus) = 0;                                          // 21
    virtual long AppReleaseEX(long releaseMode, long* status) = 0;                                          // 22
    virtual void SetImageInfomation(char* copyright1, char* copyright2, char* userComment) = 0;             // 23
    virtual void GetImageInfomation(char* copyright1, char* copyright2, char* userComment) = 0;             // 24
    virtual void SetDummyShoot(signed char on) = 0;                                                         // 25
    virtual signed char GetDummyShoot() = 0;                                                                // 26
    virtual void* GetDummyShootEventHandle() = 0;                                                           // 27
    virtual void SetThroughImageZoom(long zoom) = 0;                                                        // 28
    virtual void Reserved29() = 0;                                                                          // 29
    virtual bool GetExifMediaFileName(const char* path, char* name, char* folder, ImageFormat format) = 0;  // 30
    // The bits are combined in one word: OPTION_MAIN_PROGRAM | OPTION_PRO_PLUGIN gives 0x11.
    virtual void SetRavelOption(unsigned long options) = 0;                                                 // 31
    virtual int GetConnectStatus() = 0;                                                                     // 32
    virtual void SetCanShoot(bool on) = 0;                                                                  // 33
    virtual signed char IsCanShoot() = 0;                                                                   // 34
    virtual void GetBufferCapacity(long* shootable, long* total) = 0;                                       // 35
    // Same order as slot 35, shootable before total. Both are long, so swapped arguments compile
    // without a warning.
    virtual void SetBufferCapacity(long shootable, long total) = 0;                                         // 36
    virtual void SetCommonModel(signed char on) = 0;                                                        // 37
    virtual long GetOpenExCameraMode() = 0;                                                                 // 38
    virtual void EnterCriticalSectionForBackup(int index) = 0;                                              // 39
    virtual void LeaveCriticalSectionForBackup(int index) = 0;                                              // 40
    virtual void SetMFAssistSupport(bool on) = 0;                                                           // 41
    virtual void RestoreMFAssistMode() = 0;                                                                 // 42
    virtual long SetMFAssistStandard() = 0;                                                                 // 43
    virtual void SetLiveviewSeamlessSupport(bool on) = 0;                                                   // 44
    virtual void SetRestartLiveviewForShooting(bool on) = 0;                                                // 45
    virtual void SetErrorAnalyseAddictionSupport(bool on) = 0;                                              // 46
    virtual bool IsRetryWithErrorCode(long errorNumber, bool retried) = 0;                                  // 47
    virtual bool IsRetryBySetForceModeShoot(long errorNumber) = 0;                                          // 48
    virtual void SetShutDown(bool on) = 0;                                                                  // 49
    virtual void SetTransferHEIFSupport(bool on) = 0;                                                       // 50
    virtual void SetLiveviewLocalSupport(bool on) = 0;                                                      // 51
    virtual void SetAbortGetCameraCondition(bool on) = 0;                                                   // 52
    virtual signed char GetAbortReadImage() = 0;                                                            // 53
    virtual void SetAbortReadImage(bool on) = 0;                                                            // 54
    virtual void SetBulkGettingProperties(bool on) = 0;                                                     // 55
    virtual signed char GetBulkGettingProperties() = 0;                                                     // 56
    // The block travels by value, 1148 bytes per call, so both deliverables must agree on its
    // packed layout; the size and offset asserts beside the struct guard that.
    virtual void SetCameraConditionCopy(_CAMERA_CONDITION condition) = 0;                                   // 57
    virtual bool GetWifiConnected() = 0;                                                                    // 58
    virtual void SetIntervalWifiSessionThread(long interval) = 0;                                           // 59
    virtual void SetGetLiveviewDataSupport(bool on) = 0;                                                    // 60
    virtual void SetSettingDisconnect(bool on) = 0;                                                         // 61
    // Declared last so that its two table entries follow the operations; further up it would push
    // the later slots back by two. It is public here, unlike in the other interfaces, so a delete
    // on this pointer compiles, but it would bypass the reference count: give the object up
    // through release().
    virtual ~IRavel() = default;                                                                            // 62, 63
};
