// Binding the bridge bundle, opening and closing the bridge session, and the interface objects.
#include <cstring>
#include <string>

#include "platform/DebugLog.h"
#include "platform/ModulePath.h"
#include "platform/Modules.h"
#include "props/PropValueKeyLookups.h"
#include "session/CKVCamera.h"

// The module, export table and session handle are static, so CKVCamera objects share one bridge.
// Callers test an export slot for null to learn whether the bridge is bound.
HMODULE CKVCamera::m_hRavelModule = nullptr;
CKVCamera::ExportTable CKVCamera::m_exports;
_RAVEL_INFO* CKVCamera::m_hRavel = nullptr;
std::atomic<CKVCamera*> CKVCamera::m_pInstance{nullptr};
IRavel_RSDKAPI* CKVCamera::m_pRavelRSDKAPI = nullptr;
// Set by Exit when the bridge answers busy, read by ReleaseSDK to decide on unmapping, and cleared
// by the next successful LoadSDK.
bool CKVCamera::m_bBridgeStillRunning = false;

namespace {

// The bridge and the settings it shares use paths of at most this many bytes, terminator included.
constexpr std::size_t kModulePathLimit = 260;

// T is deduced from the slot, so the address is cast to the signature ExportTable declares.
// Nothing checks that signature against the bundle; the two have to be kept in step by hand.
template <typename T>
bool bindExport(HMODULE module, const char* name, T& slot)
{
    slot = reinterpret_cast<T>(GetProcAddress(module, name));
    return slot != nullptr;
}

// A plain function, as the property code is given a function pointer without an object. It finds
// the camera at call time and answers false while there is none.
bool extendedPropertyModelQuery()
{
    CKVCamera* camera = CKVCamera::GetInstance();
    return camera && camera->IsExtendedPropertyModel();
}

// Takes the pointer by reference and nulls it, which makes a repeated release harmless. That
// matters for m_pRavelRSDKAPI, which both Exit and ReleaseSDK release.
template <typename T>
void releaseInterface(T*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

}  // namespace

CKVCamera* CKVCamera::GetInstance() { return m_pInstance; }

// Returns 1 when the bridge is bound and 0 when it is not, unlike the camera calls, where 0 means
// success. A second call finds the module and returns 1 without loading again.
long CKVCamera::LoadSDK()
{
    if (m_hRavelModule)
        return 1;
    // Zero-filled, so if no path is written the text is empty, has no slash and ends in the
    // refusal below.
    char stored[4096] = {};
    GetModuleFileName(nullptr, stored, sizeof stored);
    // The stored path is the bundle's own path in the application's resources; the bundle is looked up beside
    // it. A path without a folder, or one the bridge could not hold, binds nothing.
    std::string path = stored;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        debugmsg("Cannot load Ravel.dll.");
        return 0;
    }
    // A stored path "/a/b/x" becomes "/a/b/Ravel.bundle": the last component is replaced and the
    // folder kept.
    path = path.substr(0, slash) + "/Ravel.bundle";
    debugmsg("Ravel.dll path=[%s]", path.c_str());
    // size() leaves out the terminator while the limit includes it, so the longest accepted path
    // has 259 characters.
    if (path.size() >= kModulePathLimit) {
        debugmsg("Cannot load Ravel.dll.");
        return 0;
    }
    HMODULE module = LoadLibrary(path.c_str());
    if (!module) {
        debugmsg("Cannot load Ravel.dll.");
        return 0;
    }
    // Exports are gathered in a local table and published after the whole chain succeeded; &&
    // stops at the first missing name. A failed binding can thus free the module without m_exports
    // pointing into it.
    ExportTable table;
    const bool bound = bindExport(module, "SetModulePath", table.SetModulePath) &&
                       bindExport(module, "ReceiveNotification", table.ReceiveNotification) &&
                       bindExport(module, "Init", table.Init) && bindExport(module, "Exit", table.Exit) &&
                       bindExport(module, "ReadImage", table.ReadImage) &&
                       bindExport(module, "GetCameraCondition", table.GetCameraCondition) &&
                       bindExport(module, "Shoot", table.Shoot) &&
                       bindExport(module, "IsCameraConnect", table.IsCameraConnect) &&
                       bindExport(module, "GetDeviceInfo", table.GetDeviceInfo) &&
                       bindExport(module, "GetLiveviewData", table.GetLiveviewData) &&
                       bindExport(module, "CreateIF", table.CreateIF);
    if (!bound) {
        FreeLibrary(module);
        m_hRavelModule = nullptr;
        debugmsg("Cannot get function address from Ravel.dll.");
        return 0;
    }
    m_hRavelModule = module;
    m_exports = table;
    m_bBridgeStillRunning = false;
    // Told to the bridge at once, before a camera object can call Init through the same table.
    m_exports.SetModulePath(path.c_str());
    return 1;
}

void CKVCamera::ReleaseSDK()
{
    debugmsg("CKVCamera::ReleaseSDK() start");
    if (m_hRavelModule) {
        // Has to come before FreeLibrary, because release() runs code inside the bundle.
        releaseInterface(m_pRavelRSDKAPI);
        // After an Exit that timed out the bridge's session thread may still run inside the bundle: its code
        // stays mapped, only the session lets go of it.
        if (!m_bBridgeStillRunning)
            FreeLibrary(m_hRavelModule);
        m_hRavelModule = nullptr;
        // Empties the slots so that later calls stop at their null checks instead of jumping into
        // code that may be unmapped.
        m_exports = ExportTable();
    }
    debugmsg("CKVCamera::ReleaseSDK() end");
}

// Writes null to out when the bridge is not bound, so callers can test the pointer and ignore the
// result, as Init does. The handle goes in by value here, whereas other exports take its address.
long CKVCamera::CreateInterface(long kind, void** out)
{
    if (!m_exports.CreateIF) {
        if (out)
            *out = nullptr;
        return -1;
    }
    return m_exports.CreateIF(m_hRavel, kind, out);
}

CKVCamera::CKVCamera(CKVCameraOwner* owner)
{
    m_hRavel = nullptr;
    // Set before Init, because Init gives the bridge a callback and this object; code reached from
    // a callback may ask GetInstance for the camera.
    m_pInstance = this;
    m_pRavel = nullptr;
    m_pRavelProperty = nullptr;
    m_pCameraDependent = nullptr;
    std::memset(m_cameraCondition, 0xFF, sizeof m_cameraCondition);
    m_pOwner = owner;
    SetExtendedPropertyModelQuery(&extendedPropertyModelQuery);
    // A constructor cannot return a code, so the outcome is kept in these two members. The object
    // exists even after a failed Init, and its methods then rely on their own null checks.
    m_lInitResult = Init();
    m_bInitialized = m_lInitResult == 0 ? 1 : 0;
}

CKVCamera::~CKVCamera()
{
    // The bridge session is closed before the profile is released, so that the profile outlives
    // the normal end of the session thread.
    Exit();
    ReleaseCameraDependent();
    // Exit clears the instance just when it is this object. If a newer camera has taken its place,
    // the query stays registered for that one.
    if (m_pInstance == nullptr)
        SetExtendedPropertyModelQuery(nullptr);
}

long CKVCamera::Init()
{
    debugmsg("CKVCamera::Init() start");
    long result = -1;
    if (m_exports.Init) {
        result = m_exports.Init(&m_hRavel, &CKVCamera::NotificationCallback, this);
        if (result == 0)
            CreateInterface(RAVEL_IF_RSDKAPI, reinterpret_cast<void**>(&m_pRavelRSDKAPI));
        debugmsg("sdk::Init result=[%ld] hRavel=[0x%08x]", result,
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_hRavel)));
    }
    // Requested whether or not Init succeeded; when the bridge is not bound, CreateInterface sets
    // both pointers to null and the property step below still runs with its defaults.
    CreateInterface(RAVEL_IF_MAIN, reinterpret_cast<void**>(&m_pRavel));
    CreateInterface(RAVEL_IF_PROPERTY, reinterpret_cast<void**>(&m_pRavelProperty));
    ApplyPluginProperty();
    debugmsg("CKVCamera::Init() end");
    return result;
}

// May be called again: the handle and the interfaces are null after the first time, so a repeat
// does nothing to the bridge. The destructor relies on this after an explicit Exit.
long CKVCamera::Exit()
{
    debugmsg("CKVCamera::Exit() start");
    m_pOwner = nullptr;
    if (m_hRavel) {
        if (m_exports.Exit && m_exports.Exit(&m_hRavel) == RAVEL_ERR_BUSY)
            m_bBridgeStillRunning = true;
        m_hRavel = nullptr;
    }
    // Released once the bridge's session thread has ended: a connection it reports until then reads the
    // firmware version through this interface.
    releaseInterface(m_pRavelRSDKAPI);
    releaseInterface(m_pRavel);
    releaseInterface(m_pRavelProperty);
    // If camera A is followed by camera B, ending A must leave B registered, hence the comparison.
    if (m_pInstance == this)
        m_pInstance = nullptr;
    debugmsg("CKVCamera::Exit() end");
    return 0;
}

void CKVCamera::ApplyPluginProperty()
{
    std::int64_t* intervals[] = {&m_lIntervalWifiCameraEvent,
                                 &m_lIntervalWifiReadImageForPreview,
                                 &m_lIntervalWifiReadImageForLiveviewL,
                                 &m_lIntervalWifiReadImageForLiveviewM,
                                 &m_lIntervalWifiReadImageForLiveviewS,
                                 &m_lIntervalWifiGetCommand,
                                 &m_lIntervalNewImagesForGetLiveviewData};
    // -1 goes in first, so a missing interface or a failed read leaves a defined value in the
    // seven members instead of old ones.
    for (std::int64_t* interval : intervals)
        *interval = -1;
    long sessionInterval = -1;
    if (m_pRavelProperty) {
        _RAVEL_PROPERTY record;
        std::memset(&record, 0, sizeof record);
        if (m_pRavelProperty->ReadProperty(&record) == 0) {
            m_lIntervalWifiCameraEvent = record.lIntervalWifiCameraEvent;
            m_lIntervalWifiReadImageForPreview = record.lIntervalWifiReadImageForPreview;
            m_lIntervalWifiReadImageForLiveviewL = record.lIntervalWifiReadImageForLiveviewL;
            m_lIntervalWifiReadImageForLiveviewM = record.lIntervalWifiReadImageForLiveviewM;
            m_lIntervalWifiReadImageForLiveviewS = record.lIntervalWifiReadImageForLiveviewS;
            m_lIntervalWifiGetCommand = record.lIntervalWifiGetCommand;
            m_lIntervalNewImagesForGetLiveviewData = record.lIntervalNewImagesForGetLiveviewData;
            sessionInterval = record.lIntervalWifiSession;
        }
    }
    // Runs after a failed read too, in which case the bridge is given -1.
    if (m_pRavel)
        m_pRavel->SetIntervalWifiSessionThread(sessionInterval);
}

long CKVCamera::GetDeviceInfo(RSDK_DeviceInformation* out)
{
    if (!m_exports.GetDeviceInfo)
        return -1;
    return m_exports.GetDeviceInfo(&m_hRavel, out);
}

bool CKVCamera::IsCameraConnect()
{
    if (!m_exports.IsCameraConnect)
        return false;
    bool connected = false;
    // The call has to succeed and also report a connection; a failed query counts as not
    // connected.
    return m_exports.IsCameraConnect(&m_hRavel, &connected) == 0 && connected;
}

bool CKVCamera::IsWifiConnected()
{
    return m_exports.IsCameraConnect && IsCameraConnect() && m_pRavel && m_pRavel->GetWifiConnected();
}
