/*
 * Opens and closes cameras for one command object, which first checks its arguments and then
 * executes. The API code picks the path: open by index, open by text, or close. Both opens end in
 * OpenCameraHandle, which names the camera's semaphore, opens a PTP session, checks or reads the
 * camera mode, builds the handle object, and loads a model module. The steps already made are
 * noted in members, so that ReleaseFailedOpen can take them back when a later step throws an
 * SDKErr. Checks return their errors, while the execution methods throw them.
 */
#include "Framework/Command/CCommandOpenClose.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "Framework/CPlatformDependent.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommandDetect.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/Common/CPTPCommand.h"
#include "Framework/ModelDependent/CModelDependentSDK.h"
#include "sdk/RSDKAPI.h"

using NsSDK::SDKErr;

std::atomic<long> CCommandOpenClose::st_SessionCount{0};

namespace {

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

}  // namespace

// The pointers are kept, not what they point to, so phCamera must stay valid until the open has
// executed: the new handle is written through it.
void CCommandOpenClose::SetParam(long index, RSDK_HANDLE* phCamera, RSDK_CALLBACK callback, unsigned long userParam)
{
    m_lDeviceIndex = index;
    m_phCamera = phCamera;
    m_pCallback = callback;
    m_dwUserParam = userParam;
}

// No device index is set here. OpenEx_CheckDeviceParam derives it from the text in pDevice, so the
// parameter check has to run before the execution.
void CCommandOpenClose::SetParamEx(char* pDevice, RSDK_HANDLE* phCamera, long* plCameraMode, void* pOption)
{
    m_pDevice = pDevice;
    m_phCamera = phCamera;
    m_plCameraMode = plCameraMode;
    m_pOption = pOption;
}

// Any code other than the two opens is handled as a close, here and in DispatchCommandExec, so a
// new API code needs its own case in both switches.
SDKErr CCommandOpenClose::DispatchCheckParameter()
{
    switch (GetApiNumber()) {
    case API_OPEN: return Open_CheckParameter();
    case API_OPEN_EX: return OpenEx_CheckParameter();
    default: return Close_CheckParameter();
    }
}

SDKErr CCommandOpenClose::DispatchCommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    switch (GetApiNumber()) {
    case API_OPEN: return Open_CameraHandle(instance, ptp);
    case API_OPEN_EX: return OpenEx_CameraHandle(instance, ptp);
    default: return Close_CameraHandle(instance, ptp);
    }
}

// The order decides which error the caller sees: no detection yet, then a bad index, then a
// missing output pointer. With 2 devices, indexes 0 and 1 pass and 2 gives SDKErr_OUTOFRANGE. The
// derived class has the last word, judging the number of sessions already open.
SDKErr CCommandOpenClose::CheckOpenTarget()
{
    if (!CCommandDetect::IsDeviceDetected())
        return NsSDK::SDKErr_SEQUENCE;
    if (m_lDeviceIndex < 0 || m_lDeviceIndex >= CCommandDetect::GetDeviceCount())
        return NsSDK::SDKErr_OUTOFRANGE;
    if (m_phCamera == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return Open_EvaluteSessionNum(static_cast<int>(GetSessionCount()));
}

SDKErr CCommandOpenClose::Open_CheckParameter() { return CheckOpenTarget(); }

SDKErr CCommandOpenClose::OpenEx_CheckParameter()
{
    if (m_pDevice == nullptr || m_plCameraMode == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    // This must come before CheckOpenTarget, which range-checks the m_lDeviceIndex that the text
    // yields.
    if (SDKErr e = OpenEx_CheckDeviceParam())
        return e;
    return CheckOpenTarget();
}

SDKErr CCommandOpenClose::OpenEx_CheckDeviceParam()
{
    CToolString tool;
    char field[NAME_SIZE] = {};
    if (contains(m_pDevice, "ENUM") || contains(m_pDevice, "IDEX")) {
        // A text without an index field selects device 0. The number is not range-checked here;
        // CheckOpenTarget does that afterwards.
        m_lDeviceIndex = tool.GetField(m_pDevice, ':', 1, field, sizeof field) == 0 ? 0 : tool.StrToInt(field);
        return NsSDK::SDKErr_OK;
    }
    if (contains(m_pDevice, "V4IP") || contains(m_pDevice, "IPV4")) {
        // Unlike the index form, the address form has no default: a missing field is an error.
        if (tool.GetField(m_pDevice, ':', 1, field, sizeof field) == 0)
            return NsSDK::SDKErr_OUTOFRANGE;
        return MatchAddress(CSDKAPI::GetInstanceOfIndex(0), field);
    }
    return NsSDK::SDKErr_OUTOFRANGE;
}

SDKErr CCommandOpenClose::MatchAddress(CSDKAPI* first, const char* address)
{
    if (first == nullptr)
        return NsSDK::SDKErr_NOTFOUND;
    // The search runs from the last device down, so if two devices report the same address, the
    // higher index wins. One device that fails to answer ends the whole search with
    // SDKErr_NOTFOUND, while a search without a match gives SDKErr_OUTOFRANGE.
    for (long i = CCommandDetect::GetDeviceCount() - 1; i >= 0; --i) {
        const void* device = CCommandDetect::GetDeviceHandle(i);
        if (CPTPCommand::GetPTPTypeWithDeviceHandle(device) == PTP_TYPE_USB)
            continue;
        _KTL_DEVICEINFO info{};
        if (first->m_PTPCmd.GetDeviceInfo(device, &info, GetCmdTimeout()) != 0)
            return NsSDK::SDKErr_NOTFOUND;
        char text[16] = {};
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", info.byIPAddress[0], info.byIPAddress[1], info.byIPAddress[2],
                      info.byIPAddress[3]);
        if (std::strcmp(text, address) == 0) {
            m_lDeviceIndex = i;
            return NsSDK::SDKErr_OK;
        }
    }
    return NsSDK::SDKErr_OUTOFRANGE;
}

// True when the camera lists OP_INITIATE_CAPTURE among its supported operations. On false, error
// holds either the failed query's code or SDKErr_NOTSHOOTINGCAMERA; on true it is left untouched.
bool CCommandOpenClose::Open_IsShootingCamera(CPTPCommand& ptp, const void* session, SDKErr& error)
{
    auto info = std::make_unique<_KTL_PTP_DEVICE_INFO>();
    if (int r = ptp.GetPTPDeviceInfo(session, info.get(), GetCmdTimeout())) {
        error = static_cast<SDKErr>(r);
        return false;
    }
    // Packed record: the count is copied out before it is compared.
    const std::uint32_t listed = info->dwOperationsSupportedCount;
    // The count comes from the camera, so it is capped before it serves as the bound of the array
    // scan.
    const std::uint32_t n = std::min<std::uint32_t>(listed, 256);
    for (std::uint32_t i = 0; i < n; ++i)
        if (info->wOperationsSupported[i] == OP_INITIATE_CAPTURE)
            return true;
    error = NsSDK::SDKErr_NOTSHOOTINGCAMERA;
    return false;
}

SDKErr CCommandOpenClose::Open_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp)
{
    return OpenCameraHandle(instance, ptp, false);
}

SDKErr CCommandOpenClose::OpenEx_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp)
{
    return OpenCameraHandle(instance, ptp, true);
}

SDKErr CCommandOpenClose::OpenCameraHandle(CSDKAPI& instance, CPTPCommand& ptp, bool byText)
{
    // Detection may have changed since the parameter check, so the state and index are tested
    // again. Errors thrown before the try block need no undoing, because nothing has been made
    // yet.
    if (!CCommandDetect::IsDeviceDetected())
        throw NsSDK::SDKErr_SEQUENCE;
    if (m_lDeviceIndex < 0 || m_lDeviceIndex >= CCommandDetect::GetDeviceCount())
        throw NsSDK::SDKErr_OUTOFRANGE;
    char serial[NAME_SIZE] = {};
    char name[NAME_SIZE] = {};
    if (SDKErr e = CCommandDetect::GetUsbSerialNumber(m_lDeviceIndex, serial, name))
        throw e;

    // The module name: from the data file when it maps the model, else from the alias table. A camera's own
    // model text is never taken as a module name.
    bool mapped = false;
    const bool dataFileRead = GetLibName(&instance, name, &mapped);
    if (!dataFileRead) {
        const char* alias = ModelAlias(name);
        // ModelAlias returns its own argument when no row fits, so comparing the pointers tells
        // whether an alias was found: "VLM 40B" becomes "VLM40B" and counts as mapped. This table
        // is consulted only when the data file could not be read.
        mapped = alias != name;
        std::snprintf(name, sizeof name, "%s", alias);
    }
    if (serial[0] == '\0') {
        std::uint32_t address = 0;
        if (SDKErr e = CCommandDetect::GetIPAddress(m_lDeviceIndex, &address))
            throw e;
        // A device without a serial number is told apart by its IP address, printed as a signed
        // number: 0xC0A80001 becomes -1062731775.
        std::snprintf(serial, sizeof serial, "%d", static_cast<std::int32_t>(address));
    }

    char semaphoreName[2 * NAME_SIZE + 2] = {};
    // The name used here is the one after mapping, so a changed data file or alias also changes
    // the semaphore's name.
    std::snprintf(semaphoreName, sizeof semaphoreName, "%s:%s", name, serial);
    m_pPlatformDependent->GetToolMutex()->CreateMutex(semaphoreName, &m_hOpenedSemaphore);

    try {
        const void* device = CCommandDetect::GetDeviceHandle(m_lDeviceIndex);
        const void* session = nullptr;
        if (int r = ptp.OpenSession(device, &session, GetCmdTimeout()))
            throw static_cast<SDKErr>(r);
        // Noted at once, so that a failure in any later step closes the session.
        m_hOpenedSession = session;

        SDKErr error = NsSDK::SDKErr_OK;
        long cameraMode = 0;
        if (!byText) {
            if (!Open_IsShootingCamera(ptp, session, error))
                throw error;
        } else {
            std::int32_t cell = 0;
            const int r = ptp.GetDeviceProperty(session, PROP_CAMERA_MODE, KTL_PTP_DATA_TYPE_UINT16, KTLGetData(&cell),
                                                0, GetCmdTimeout());
            // A camera without the mode property is accepted if it can initiate a capture, and is
            // then reported as CAMERA_MODE_SHOOTING. Any other error ends the open.
            if (r == NsSDK::SDKErr_PTP_DEVICEPROP_NOTSUPPORTED) {
                if (!Open_IsShootingCamera(ptp, session, error))
                    throw error;
                cameraMode = CAMERA_MODE_SHOOTING;
            } else if (r != 0) {
                throw static_cast<SDKErr>(r);
            } else {
                // The property is read as a 16-bit value into a 32-bit cell, so just the low 16
                // bits are kept.
                cameraMode = static_cast<std::uint16_t>(cell);
            }
            *m_plCameraMode = cameraMode;
        }

        // Only an open by text with IDEX or V4IP can leave PROP_SDK_COUNT unwritten, and only if
        // checkLibName also agrees. The ENUM and IPV4 spellings do not qualify by themselves.
        const bool skipSdkCount = byText && m_pPlatformDependent->GetToolExternalModule()->checkLibName() &&
                                  (contains(m_pDevice, "IDEX") || contains(m_pDevice, "V4IP"));
        if (!skipSdkCount)
            if (int r = ptp.SetDeviceProperty(session, PROP_SDK_COUNT, KTL_PTP_DATA_TYPE_UINT32, KTLSetDataInt(1),
                                              GetCmdTimeout()))
                throw static_cast<SDKErr>(r);

        CHandleData* data = CreateHandleData();
        if (data == nullptr)
            throw NsSDK::SDKErr_CREATEFAILED;
        // Recorded before Initialize, so that a handle object which fails to initialise is still
        // deleted by ReleaseFailedOpen.
        m_pCreatedHandle = data;
        if (!data->Initialize())
            throw NsSDK::SDKErr_UNKNOWNDEVICE;
        data->m_hSession = session;
        data->m_hDevice = device;
        data->m_hSemaphore = m_hOpenedSemaphore;
        data->SetErrorNumber(0, 0);
        *m_phCamera = data->AsHandle();
        // From here on m_hCamera equals the new handle, which ReleaseFailedOpen takes as the sign
        // that the session was counted and the handle attached. Keep this assignment together with
        // AddSession and AttachHandle.
        m_hCamera = data->AsHandle();
        AddSession();
        // Bound at once, so that every call on the new handle (the object list read of the camera class, a
        // module's first calls) reaches this instance and its session.
        CSDKAPI::AttachHandle(m_hCamera, &instance);

        // The candidate is NULL for an unmapped model, but the name is still passed for the choice
        // of a fallback. A NULL result is no error: the camera is opened without a module.
        std::shared_ptr<CModelDependentSDK> module(
            LoadModelModule(instance, mapped ? name : nullptr, name, cameraMode));
        if (byText && m_pOption != nullptr && module != nullptr)
            m_pPlatformDependent->GetToolString()->StrCopy(static_cast<char*>(m_pOption), NAME_SIZE,
                                                           module->GetModuleName(), NAME_SIZE);
        data->SetModelModule(std::move(module));
    } catch (SDKErr) {
        ReleaseFailedOpen(instance, ptp);
        throw;
    }
    return NsSDK::SDKErr_OK;
}

// Undoes the open in reverse: handle object, session, semaphore. A null member means that its step
// was not reached, and each is cleared once undone, so a second call finds nothing to do.
void CCommandOpenClose::ReleaseFailedOpen(CSDKAPI& instance, CPTPCommand& ptp)
{
    if (m_pCreatedHandle != nullptr) {
        CHandleData* data = m_pCreatedHandle;
        m_pCreatedHandle = nullptr;
        // A module that was loaded was never told of the camera: it is unloaded without its exit.
        data->TakeModelModule().reset();
        // The semaphore is released further down through m_hOpenedSemaphore, so the handle object
        // gives up its copy before it is deleted.
        data->m_hSemaphore = nullptr;
        if (m_hCamera == data->AsHandle()) {
            CSDKAPI::DetachHandle(&instance);
            RemoveSession();
        }
        // The handle value is taken before the delete, because the caller's variable is compared
        // with it afterwards. That variable is cleared only if it holds this very handle.
        const RSDK_HANDLE gone = data->AsHandle();
        delete data;
        if (m_phCamera != nullptr && *m_phCamera == gone)
            *m_phCamera = nullptr;
        m_hCamera = nullptr;
    }
    if (m_hOpenedSession != nullptr) {
        ptp.CloseSession(m_hOpenedSession, GetCmdTimeout());
        m_hOpenedSession = nullptr;
    }
    if (m_hOpenedSemaphore != nullptr) {
        m_pPlatformDependent->GetToolMutex()->ReleaseMutex(m_hOpenedSemaphore);
        m_hOpenedSemaphore = nullptr;
    }
}

CModelDependentSDK* CCommandOpenClose::LoadModelModule(CSDKAPI& instance, const char* candidate, const char* modelName,
                                                       long cameraMode)
{
    auto* module = new (std::nothrow) CModelDependentSDK;
    if (module == nullptr)
        return nullptr;
    module->m_pPlatformDependent = m_pPlatformDependent;
    auto load = [module](const char* candidate) { return candidate != nullptr && module->Load(candidate) != nullptr; };
    bool loaded = load(candidate);
    // A plain open has one fallback, FALLBACK_MODULE. An open by text chooses a key by camera mode
    // first and model name second: mode 0x0A has the webcam bit 0x08 and gives KEY_WEBCAM, while
    // mode 5 lacks it and leaves the choice to the "VLM" test.
    if (!loaded && GetApiNumber() == API_OPEN) {
        loaded = load(FALLBACK_MODULE);
    } else if (!loaded) {
        char key[NAME_SIZE] = {};
        const char* own = modelName != nullptr ? modelName : "";
        std::snprintf(key, sizeof key, "%s",
                      (cameraMode & CAMERA_MODE_WEBCAM_BIT) != 0 ? KEY_WEBCAM
                      : contains(own, "VLM")                     ? KEY_TETHER_VLM
                                                                 : KEY_TETHER_Q);
        // GetLibName replaces key in place. If the file is readable but lacks the key, the key
        // itself is tried as a module name; FALLBACK_MODULE is tried only when the file cannot be
        // read.
        loaded = GetLibName(&instance, key) ? load(key) : load(FALLBACK_MODULE);
    }
    if (!loaded) {
        delete module;
        return nullptr;
    }
    return module;
}

void CCommandOpenClose::QuiesceModelModule(RSDK_HANDLE hCamera)
{
    std::shared_ptr<CModelDependentSDK> module;
    // Only the shared pointer is copied while the handle data is held; the wait below happens
    // outside, and the copy keeps the module object alive meanwhile.
    CHandleData::WithHandleData(hCamera, [&](CHandleData& data) { module = data.m_pModelDependentSDK; });
    if (module == nullptr)
        return;
    module->StopUses();
    // Running out of time is logged and no more, so the caller goes on with its close.
    if (!module->WaitUnused(MODULE_CALLS_END_LIMIT_MS))
        DEBUG_LOG_PRINTF("model module calls still in flight at the close of %p", static_cast<void*>(hCamera));
}

void CCommandOpenClose::ReleaseModelModule(CHandleData* data, CSDKAPI* instance)
{
    if (data == nullptr)
        return;
    const std::shared_ptr<CModelDependentSDK> module = data->TakeModelModule();
    if (module != nullptr)
        module->Retire(data->AsHandle(), instance);
    // The module is unloaded here, or by the last call still in it.
}

SDKErr CCommandOpenClose::Close_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp)
{
    CHandleData* data = GetHandleData();
    if (data == nullptr || data->m_hSession == nullptr)
        throw NsSDK::SDKErr_NOHANDLE;
    // The module is retired while the session is still open. The session handle and the mutex are
    // then taken from the data object, so its delete has to come last.
    ReleaseModelModule(data, &instance);
    ptp.CloseSession(data->m_hSession, GetCmdTimeout());
    data->DisposeMutexHandle(m_pPlatformDependent);
    RemoveSession();
    delete data;
    m_hCamera = nullptr;
    return NsSDK::SDKErr_OK;
}

// Works on the handle passed in, without a command object. A handle that is unknown or has no
// session throws SDKErr_NOHANDLE, so the result is true whenever the method returns.
bool CCommandOpenClose::DisposeCameraHandle(CPTPCommand& ptp, RSDK_HANDLE h, CPlatformDependent* platform)
{
    CHandleData* data = CHandleData::GetHandleData(h);
    if (data == nullptr || data->m_hSession == nullptr)
        throw NsSDK::SDKErr_NOHANDLE;
    ptp.DisposeKtlHandle(data->m_hSession);
    data->DisposeMutexHandle(platform);
    delete data;
    RemoveSession();
    return true;
}
