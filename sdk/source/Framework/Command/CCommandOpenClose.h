#pragma once
// Opening and closing a camera: the PTP session, the camera's handle object, the named semaphore that marks the
// camera system-wide, and the camera's model-dependent module (chosen through the model-module data file
// RSDK.DAT, the alias table and the fallback names). One command object serves open (0x1021), close (0x1022) and
// open by text (0x1024); power-off (0x1023) disposes of the handle through DisposeCameraHandle.
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "Framework/Command/CCommand.h"

class CHandleData;
class CPlatformDependent;
class CModelDependentSDK;

class CCommandOpenClose : public CCommand {
public:
    static constexpr int API_OPEN = 0x1021;
    static constexpr int API_CLOSE = 0x1022;
    static constexpr int API_POWER_OFF = 0x1023;
    static constexpr int API_OPEN_EX = 0x1024;
    static constexpr long MAX_SESSION_COUNT = 64;
    static constexpr unsigned int NAME_SIZE = 256;
    static constexpr std::uint16_t PROP_CAMERA_MODE = 0xD16E;
    static constexpr std::uint16_t PROP_SDK_COUNT = 0xD040;
    static constexpr std::uint16_t OP_INITIATE_CAPTURE = 0x100E;
    static constexpr long CAMERA_MODE_SHOOTING = 5;
    static constexpr long CAMERA_MODE_WEBCAM_BIT = 0x08;
    static constexpr const char* DATA_FILE_NAME = "RSDK.DAT";
    static constexpr const char* FALLBACK_MODULE = "KV0000";
    static constexpr const char* KEY_WEBCAM = "Webcam";
    static constexpr const char* KEY_TETHER_VLM = "TetherVLM";
    static constexpr const char* KEY_TETHER_Q = "TetherQ";
    // Longer than any one parameter object may take (15000 ms), so that a module call that reads or writes the
    // camera once ends within it.
    static constexpr unsigned long MODULE_CALLS_END_LIMIT_MS = 20000;

    struct ModelConv {
        const char* modelName;
        const char* alias;
    };
    static const ModelConv tblModelConv[5];

    CCommandOpenClose(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    void SetParam(long index, RSDK_HANDLE* phCamera, RSDK_CALLBACK callback, unsigned long userParam);
    void SetParamEx(char* pDevice, RSDK_HANDLE* phCamera, long* plCameraMode, void* pOption);

    // The checks and executions of the three API codes, for the camera class's slots 6 and 7.
    NsSDK::SDKErr DispatchCheckParameter();
    NsSDK::SDKErr DispatchCommandExec(CSDKAPI& instance, CPTPCommand& ptp);

    virtual CHandleData* CreateHandleData() = 0;
    virtual NsSDK::SDKErr Open_CheckParameter();
    virtual NsSDK::SDKErr OpenEx_CheckParameter();
    virtual NsSDK::SDKErr OpenEx_CheckDeviceParam();
    virtual NsSDK::SDKErr Open_EvaluteSessionNum(int count) = 0;
    virtual NsSDK::SDKErr Close_CheckParameter() { return CCommand::CheckParameter(); }
    virtual NsSDK::SDKErr Open_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp);
    virtual NsSDK::SDKErr OpenEx_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp);
    virtual NsSDK::SDKErr Close_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp);

    // Drops the camera's transport connection without closing its PTP session and deletes its handle object.
    static bool DisposeCameraHandle(CPTPCommand& ptp, RSDK_HANDLE h, CPlatformDependent* platform);
    // Before a close, outside the instance's exclusion (which a module call in flight may be waiting for): the
    // camera's module takes no new call, and the calls in flight are given up to MODULE_CALLS_END_LIMIT_MS to end.
    static void QuiesceModelModule(RSDK_HANDLE hCamera);
    // Takes the module off the handle and retires it: it is told that the camera goes and is unloaded once no
    // call is in it (CModelDependentSDK).
    static void ReleaseModelModule(CHandleData* data, CSDKAPI* instance);

    // The open-session count.
    static void InitializeSessionInfo(CPlatformDependent* = nullptr) { st_SessionCount = 0; }
    static long GetSessionCount() { return st_SessionCount; }
    static void AddSession() { ++st_SessionCount; }
    static void RemoveSession()
    {
        long n = st_SessionCount.load();
        while (n > 0 && !st_SessionCount.compare_exchange_weak(n, n - 1)) {
        }
    }

    // The model-module data file: its path beside the SDK bundle (empty when there is none), and the module name
    // it gives for name (replaced in place on a match). False when the file is missing or cannot be decoded.
    static std::string GetExecutePath();
    // *matched (when given) tells whether the file had the name as a key.
    static bool GetLibName(CSDKAPI* instance, char* name, bool* matched = nullptr);
    // Opens and decodes the file into text; false when it cannot be read or is not a data file.
    static bool FileScramble_Com(const char* path, std::string& text);
    static bool FileDecode(const unsigned char* bytes, std::size_t size, std::string& text);
    // The module name a decoded text gives for name (a 256-byte field, replaced on a match).
    static void FindModuleName(const std::string& text, char* name, bool* matched);
    static std::uint64_t ByteSwap(std::uint64_t word, unsigned int position);
    // The alias of a model name from tblModelConv, or the name itself.
    static const char* ModelAlias(const char* name);

    // The module an open loads, by the rule of its kind: candidate (a name from the data file or the alias
    // table; NULL when the model has none), then the fallbacks. The module object, or NULL when none loads.
    CModelDependentSDK* LoadModelModule(CSDKAPI& instance, const char* candidate, const char* modelName,
                                        long cameraMode);

    RSDK_HANDLE* GetHandlePointer() const { return m_phCamera; }

protected:
    NsSDK::SDKErr OpenCameraHandle(CSDKAPI& instance, CPTPCommand& ptp, bool byText);
    NsSDK::SDKErr CheckOpenTarget();
    NsSDK::SDKErr MatchAddress(CSDKAPI* first, const char* address);
    bool Open_IsShootingCamera(CPTPCommand& ptp, const void* session, NsSDK::SDKErr& error);
    // Undoes what a failed open made: the handle object, the session and the semaphore.
    void ReleaseFailedOpen(CSDKAPI& instance, CPTPCommand& ptp);

    RSDK_CALLBACK m_pCallback = nullptr;
    unsigned long m_dwUserParam = 0;
    long* m_plCameraMode = nullptr;
    long m_lDeviceIndex = 0;
    char* m_pDevice = nullptr;
    void* m_pOption = nullptr;
    RSDK_HANDLE* m_phCamera = nullptr;
    // What the running open has made so far, for its undoing.
    const void* m_hOpenedSession = nullptr;
    sem_t* m_hOpenedSemaphore = nullptr;
    CHandleData* m_pCreatedHandle = nullptr;

private:
    // The close thread of a lost camera changes it beside the caller's thread.
    static std::atomic<long> st_SessionCount;
};
