/*
 * Wraps another IRavel and hands each call to it with the same arguments, returning its result as
 * it is. A test derives from the class, overrides the few calls it wants to answer or count, and
 * installs the subclass where the session expects the interface. Overrides can still reach the
 * wrapped behavior through real. The exceptions are addref and release, which are answered here
 * and never reach the wrapped object. The class keeps no state besides that pointer.
 */
#pragma once
// The bridge's real main interface with every call passed on, for tests that answer or count a few of its calls
// in a subclass.
#include "ravel/IRavel.h"

// Overrides affect only calls that arrive through this object. When the wrapped interface calls
// one of its own methods, it runs its own version, so a counter in a subclass does not see that
// call.
class ForwardingRavel : public IRavel {
public:
    // The pointer is stored without taking a reference. It must not be null, since the forwarding
    // methods use it unchecked, and the wrapped interface has to outlive this object.
    explicit ForwardingRavel(IRavel* realInterface) : real(realInterface) {}

    // The constant 1 keeps reference counting out of the wrapper. The wrapped object's count does
    // not move, and release never deletes anything, so the lifetime of the wrapper stays with the
    // test that created it.
    long addref() override { return 1; }
    long release() override { return 1; }
    long SetAppCameraPriorityMode(long mode, long timeoutMs, bool adjust) override
    {
        return real->SetAppCameraPriorityMode(mode, timeoutMs, adjust);
    }
    long SetTempPCPriorityModeForShoot() override { return real->SetTempPCPriorityModeForShoot(); }
    void ReSetAppCameraPriorityMode() override { real->ReSetAppCameraPriorityMode(); }
    long GetAppCameraPriorityMode(signed char query, signed char store) override
    {
        return real->GetAppCameraPriorityMode(query, store);
    }
    long SetAppStartLiveView(signed char withMFAssist, RunningFunction function) override
    {
        return real->SetAppStartLiveView(withMFAssist, function);
    }
    long SetAppStopLiveView(RunningFunction function) override { return real->SetAppStopLiveView(function); }
    signed char IsAppStartLiveView() override { return real->IsAppStartLiveView(); }
    signed char IsAppReStartLiveView() override { return real->IsAppReStartLiveView(); }
    void SetAppLiveViewMode(signed char running, signed char restart) override
    {
        real->SetAppLiveViewMode(running, restart);
    }
    void SetShootMode(ShootMode mode) override { real->SetShootMode(mode); }
    ShootMode GetShootMode() override { return real->GetShootMode(); }
    RSDK_HANDLE GetCameraHandle() override { return real->GetCameraHandle(); }
    // Output pointers are passed straight through, so the wrapped interface fills the caller's
    // memory. An override that answers such a call itself has to fill it too.
    void GetCameraCondition(_CAMERA_CONDITION* out) override { real->GetCameraCondition(out); }
    int GetLiveVIewImage(unsigned char* buffer, long* size) override { return real->GetLiveVIewImage(buffer, size); }
    int GetRawInJpeg(unsigned char* raw, long rawSize, unsigned char* out, long* outSize) override
    {
        return real->GetRawInJpeg(raw, rawSize, out, outSize);
    }
    int GetHeifInJpeg(unsigned char* heif, long size, unsigned char* out, long* outSize) override
    {
        return real->GetHeifInJpeg(heif, size, out, outSize);
    }
    void GetDefaultFolder(char* out, signed char conditions) override { real->GetDefaultFolder(out, conditions); }
    void GetUserDocumentsFolder(char* out, signed char conditions) override
    {
        real->GetUserDocumentsFolder(out, conditions);
    }
    void CopySettingsFolder() override { real->CopySettingsFolder(); }
    // Both the return value and the status written through the pointer come from the wrapped call.
    // An override that scripts a release has to supply the two together.
    long AppRelease(long releaseMode, long* afStatus) override { return real->AppRelease(releaseMode, afStatus); }
    long AppReleaseEX(long releaseMode, long* status) override { return real->AppReleaseEX(releaseMode, status); }
    void SetImageInfomation(char* copyright1, char* copyright2, char* userComment) override
    {
        real->SetImageInfomation(copyright1, copyright2, userComment);
    }
    void GetImageInfomation(char* copyright1, char* copyright2, char* userComment) override
    {
        real->GetImageInfomation(copyright1, copyright2, userComment);
    }
    void SetDummyShoot(signed char on) override { real->SetDummyShoot(on); }
    signed char GetDummyShoot() override { return real->GetDummyShoot(); }
    // The handle belongs to the wrapped interface and is the same one its other users see, so
    // waiting on it or signaling it through the wrapper affects them as well.
    void* GetDummyShootEventHandle() override { return real->GetDummyShootEventHandle(); }
    void SetThroughImageZoom(long zoom) override { real->SetThroughImageZoom(zoom); }
    void Reserved29() override { real->Reserved29(); }
    bool GetExifMediaFileName(const char* path, char* name, char* folder, ImageFormat format) override
    {
        return real->GetExifMediaFileName(path, name, folder, format);
    }
    void SetRavelOption(unsigned long options) override { real->SetRavelOption(options); }
    int GetConnectStatus() override { return real->GetConnectStatus(); }
    void SetCanShoot(bool on) override { real->SetCanShoot(on); }
    signed char IsCanShoot() override { return real->IsCanShoot(); }
    void GetBufferCapacity(long* shootable, long* total) override { real->GetBufferCapacity(shootable, total); }
    void SetBufferCapacity(long shootable, long total) override { real->SetBufferCapacity(shootable, total); }
    void SetCommonModel(signed char on) override { real->SetCommonModel(on); }
    long GetOpenExCameraMode() override { return real->GetOpenExCameraMode(); }
    // Enter and Leave are forwarded one for one with the same index. A subclass that intercepts
    // one of them needs to treat the other alike, or the wrapped interface sees an unmatched call.
    void EnterCriticalSectionForBackup(int index) override { real->EnterCriticalSectionForBackup(index); }
    void LeaveCriticalSectionForBackup(int index) override { real->LeaveCriticalSectionForBackup(index); }
    void SetMFAssistSupport(bool on) override { real->SetMFAssistSupport(on); }
    void RestoreMFAssistMode() override { real->RestoreMFAssistMode(); }
    long SetMFAssistStandard() override { return real->SetMFAssistStandard(); }
    void SetLiveviewSeamlessSupport(bool on) override { real->SetLiveviewSeamlessSupport(on); }
    void SetRestartLiveviewForShooting(bool on) override { real->SetRestartLiveviewForShooting(on); }
    void SetErrorAnalyseAddictionSupport(bool on) override { real->SetErrorAnalyseAddictionSupport(on); }
    bool IsRetryWithErrorCode(long errorNumber, bool retried) override
    {
        return real->IsRetryWithErrorCode(errorNumber, retried);
    }
    bool IsRetryBySetForceModeShoot(long errorNumber) override { return real->IsRetryBySetForceModeShoot(errorNumber); }
    void SetShutDown(bool on) override { real->SetShutDown(on); }
    void SetTransferHEIFSupport(bool on) override { real->SetTransferHEIFSupport(on); }
    void SetLiveviewLocalSupport(bool on) override { real->SetLiveviewLocalSupport(on); }
    void SetAbortGetCameraCondition(bool on) override { real->SetAbortGetCameraCondition(on); }
    signed char GetAbortReadImage() override { return real->GetAbortReadImage(); }
    void SetAbortReadImage(bool on) override { real->SetAbortReadImage(on); }
    void SetBulkGettingProperties(bool on) override { real->SetBulkGettingProperties(on); }
    signed char GetBulkGettingProperties() override { return real->GetBulkGettingProperties(); }
    // The condition is taken by value, as the interface declares it, so forwarding copies the
    // whole structure once more.
    void SetCameraConditionCopy(_CAMERA_CONDITION condition) override { real->SetCameraConditionCopy(condition); }
    bool GetWifiConnected() override { return real->GetWifiConnected(); }
    void SetIntervalWifiSessionThread(long interval) override { real->SetIntervalWifiSessionThread(interval); }
    void SetGetLiveviewDataSupport(bool on) override { real->SetGetLiveviewDataSupport(on); }
    void SetSettingDisconnect(bool on) override { real->SetSettingDisconnect(on); }

    // Public, so that a test holding the wrapper can also call the wrapped interface directly and
    // bypass the overrides.
    IRavel* real;
};
