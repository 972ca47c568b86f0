/*
 * Declares the class through which a host drives one camera session, with its method bodies spread
 * over several source files. The class adds no data of its own: what one slot leaves for another
 * lies in the session behind m_info. The support setters therefore have to run before the calls
 * they influence, as SetAppStartLiveView reads the assist and seamless flags when it is called.
 * Live-view start and stop keep the running flag, a release reads it and may mark a restart, and
 * the host learns of that mark through IsAppReStartLiveView.
 */
#pragma once
// The main interface. Most slots read or write one field of the session state; the priority, live-view and
// release slots call the SDK through the session's CKorvSDK; the image slots work on their arguments alone. On an
// object made without a session (the host makes one before Init) only the settings-folder, option, backup-lock
// and image slots work: every other slot does nothing and answers -1, 0 or false.
#include "objects/InterfaceObject.h"
#include "ravel/IRavel.h"

// The number after each method is its slot. An override takes the position its method has in
// IRavel, so a new slot has to be placed there first; reordering the lines here moves nothing.
class Obj_Ravel final : public InterfaceObject<IRavel> {
public:
    using InterfaceObject::InterfaceObject;

    // Tries again while the camera is busy, pausing 10 ms between tries, and holds the
    // priorityChange mutex so that two changes cannot mix. With adjust, going to mode 2 saves the
    // vendor value and replaces a 6 or 7 by 2; going back to mode 1 writes the saved one back. A 6
    // thus becomes 2 and later 6 again, while a 3 is left alone. A failed adjustment clears the
    // saved value but the result stays 0.
    long SetAppCameraPriorityMode(long mode, long timeoutMs, bool adjust) override;                      // 2
    // Makes a single try and does not record the new mode in the session, so the mode the
    // application chose is still known after the shot.
    long SetTempPCPriorityModeForShoot() override;                                                       // 3
    void ReSetAppCameraPriorityMode() override;                                                          // 4
    // The answer is the session's stored mode; the camera's reply replaces it only when both query
    // and store are set and the SDK call succeeds.
    long GetAppCameraPriorityMode(signed char query, signed char store) override;                        // 5
    // With seamless support and function 0 no start is sent and only the flags change. If a start
    // fails, the flags stay as they were and the assist mode set for it is put back.
    long SetAppStartLiveView(signed char withMFAssist, RunningFunction function) override;               // 6
    // With seamless support, function 0 just lowers the running flag, and function 3 also marks a
    // restart for shooting once the camera has stopped.
    long SetAppStopLiveView(RunningFunction function) override;                                          // 7
    signed char IsAppStartLiveView() override;                                                           // 8
    signed char IsAppReStartLiveView() override;                                                         // 9
    void SetAppLiveViewMode(signed char running, signed char restart) override;                          // 10
    void SetShootMode(ShootMode mode) override;                                                          // 11
    ShootMode GetShootMode() override;                                                                   // 12
    RSDK_HANDLE GetCameraHandle() override;                                                              // 13
    void GetCameraCondition(_CAMERA_CONDITION* out) override;                                            // 14
    // A frame that was taken empties its half and moves the index to the other one (0 to 1, 1 to
    // 0), so each frame is handed out once.
    int GetLiveVIewImage(unsigned char* buffer, long* size) override;                                    // 15
    // Returns -6 when no JPEG can be found or read. An embedded JPEG without Exif gives 0 and
    // leaves out and outSize untouched.
    int GetRawInJpeg(unsigned char* raw, long rawSize, unsigned char* out, long* outSize) override;      // 16
    // Calling with out null just reports the size, so the caller can allocate before a second
    // call.
    int GetHeifInJpeg(unsigned char* heif, long size, unsigned char* out, long* outSize) override;       // 17
    void GetDefaultFolder(char* out, signed char conditions) override;                                   // 18
    void GetUserDocumentsFolder(char* out, signed char conditions) override;                             // 19
    void CopySettingsFolder() override;                                                                  // 20
    // Modes 0x0C, 0x104 and 0x304 are expected to give an image: if the SDK succeeds but reports a
    // shot option of 0, the result is -1.
    long AppRelease(long releaseMode, long* afStatus) override;                                          // 21
    // Works as AppRelease does through the other SDK entry; here 0x20003 and 0x30003 are the modes
    // that must report an image.
    long AppReleaseEX(long releaseMode, long* status) override;                                          // 22
    void SetImageInfomation(char* copyright1, char* copyright2, char* userComment) override;             // 23
    void GetImageInfomation(char* copyright1, char* copyright2, char* userComment) override;             // 24
    void SetDummyShoot(signed char on) override;                                                         // 25
    signed char GetDummyShoot() override;                                                                // 26
    void* GetDummyShootEventHandle() override;                                                           // 27
    void SetThroughImageZoom(long zoom) override;                                                        // 28
    void Reserved29() override;                                                                          // 29
    // Loads the whole file into memory to read its metadata. Both buffers, where given, need room
    // for RAVEL_PATH_TEXT characters.
    bool GetExifMediaFileName(const char* path, char* name, char* folder, ImageFormat format) override;  // 30
    void SetRavelOption(unsigned long options) override;                                                 // 31
    int GetConnectStatus() override;                                                                     // 32
    void SetCanShoot(bool on) override;                                                                  // 33
    signed char IsCanShoot() override;                                                                   // 34
    void GetBufferCapacity(long* shootable, long* total) override;                                       // 35
    void SetBufferCapacity(long shootable, long total) override;                                         // 36
    void SetCommonModel(signed char on) override;                                                        // 37
    long GetOpenExCameraMode() override;                                                                 // 38
    void EnterCriticalSectionForBackup(int index) override;                                              // 39
    void LeaveCriticalSectionForBackup(int index) override;                                              // 40
    void SetMFAssistSupport(bool on) override;                                                           // 41
    void RestoreMFAssistMode() override;                                                                 // 42
    long SetMFAssistStandard() override;                                                                 // 43
    void SetLiveviewSeamlessSupport(bool on) override;                                                   // 44
    void SetRestartLiveviewForShooting(bool on) override;                                                // 45
    void SetErrorAnalyseAddictionSupport(bool on) override;                                              // 46
    bool IsRetryWithErrorCode(long errorNumber, bool retried) override;                                  // 47
    bool IsRetryBySetForceModeShoot(long errorNumber) override;                                          // 48
    void SetShutDown(bool on) override;                                                                  // 49
    void SetTransferHEIFSupport(bool on) override;                                                       // 50
    void SetLiveviewLocalSupport(bool on) override;                                                      // 51
    void SetAbortGetCameraCondition(bool on) override;                                                   // 52
    signed char GetAbortReadImage() override;                                                            // 53
    void SetAbortReadImage(bool on) override;                                                            // 54
    void SetBulkGettingProperties(bool on) override;                                                     // 55
    signed char GetBulkGettingProperties() override;                                                     // 56
    void SetCameraConditionCopy(_CAMERA_CONDITION condition) override;                                   // 57
    bool GetWifiConnected() override;                                                                    // 58
    void SetIntervalWifiSessionThread(long interval) override;                                           // 59
    void SetGetLiveviewDataSupport(bool on) override;                                                    // 60
    void SetSettingDisconnect(bool on) override;                                                         // 61
};
