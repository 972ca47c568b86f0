/*
 * Gives the windows access to a session camera that may go away while they are open. Ordinary
 * calls run through withCamera, which counts itself in m_inFlight and hands out the camera only
 * while the view is attached; otherwise the caller gets a fixed answer. Events come the other way
 * through Forward, counted in m_callbacksInFlight. Detach refuses new calls, waits until both
 * counters are zero and then removes the listeners. m_mutex guards the counters, the camera
 * pointer and the listener records, and is not held while the camera or a window's proc runs.
 */
#include "ui/SessionAdapters.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>

#include "files/ReceivedFileSaver.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"
#include "session/PropKeyRecord.h"
#include "ui/MainLoopWait.h"

namespace {
std::uint64_t listenerId(void* id) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id)); }
}  // namespace

// One call into the session: the camera while the view is attached, counted so that Detach waits for it.
class SessionStatusMenuCamera::Call {
public:
    explicit Call(SessionStatusMenuCamera& owner) : m_owner(owner)
    {
        // Attachment test and count are one step under the lock, so Detach finds the call either
        // refused or counted.
        std::lock_guard<std::mutex> lock(owner.m_mutex);
        if (owner.m_attached && owner.m_camera) {
            m_camera = owner.m_camera;
            ++owner.m_inFlight;
        }
    }
    ~Call()
    {
        if (m_camera)
            m_owner.finishCall();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    CKVCamera* camera() const { return m_camera; }

private:
    SessionStatusMenuCamera& m_owner;
    CKVCamera* m_camera = nullptr;
};

// The Call lives until the result has been built, so Detach cannot finish while f runs. With no
// camera, a void f is skipped, a callable detached is run to set the caller's outputs, and a plain
// detached is converted to f's result type.
template <typename F, typename Detached>
auto SessionStatusMenuCamera::withCamera(Detached detached, F&& f)
{
    using Result = std::invoke_result_t<F&, CKVCamera&>;
    const Call call(*this);
    CKVCamera* const camera = call.camera();
    if constexpr (std::is_void_v<Result>) {
        if (camera)
            f(*camera);
    } else if constexpr (std::is_invocable_v<Detached&>) {
        return camera ? f(*camera) : Result(detached());
    } else {
        return camera ? f(*camera) : Result(detached);
    }
}

// A window's listener as the session knows it: the session calls Forward with this record.
struct SessionStatusMenuCamera::Listener {
    // The record stays in m_listeners after removal, with proc cleared, since the session may
    // still hold its address.
    SessionStatusMenuCamera* view;
    NotifyProc proc = nullptr;  // nullptr once removed
    void* context = nullptr;
};

SessionStatusMenuCamera::SessionStatusMenuCamera(CKVCamera* camera) : m_camera(camera) {}

// Neither waits nor unregisters; Detach has to come first. Defaulted here, where Listener is a
// complete type, because the map's unique_ptrs delete the records.
SessionStatusMenuCamera::~SessionStatusMenuCamera() = default;

void SessionStatusMenuCamera::finishCall()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The same condition that Detach waits for, tested and announced under the lock, so the waiter
    // cannot go on before notify_all is done.
    if (--m_inFlight == 0 && m_callbacksInFlight == 0)
        m_idle.notify_all();
}

long SessionStatusMenuCamera::Forward(RSDK_HANDLE camera, long code, void* context)
{
    auto* listener = static_cast<Listener*>(context);
    SessionStatusMenuCamera& view = *listener->view;
    NotifyProc proc = nullptr;
    void* windowContext = nullptr;
    {
        std::lock_guard<std::mutex> lock(view.m_mutex);
        // A removed listener or a detached view answers 0 and is not counted.
        if (!view.m_attached || !listener->proc)
            return 0;
        proc = listener->proc;
        windowContext = listener->context;
        ++view.m_callbacksInFlight;
    }
    // Runs without the lock, on copies of proc and context, so that the window's proc may call
    // back into this view.
    const long answer = proc(camera, code, windowContext);
    std::lock_guard<std::mutex> lock(view.m_mutex);
    if (--view.m_callbacksInFlight == 0 && view.m_inFlight == 0)
        view.m_idle.notify_all();
    return answer;
}

void SessionStatusMenuCamera::Detach()
{
    std::vector<void*> registered;
    CKVCamera* camera = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Set before the wait: new calls, callbacks and backup holds are refused from here, so the
        // counters can only fall.
        m_attached = false;
        // A listener being called may wait for the main thread (a folder request's panel, a window's update).
        WaitTurningMainLoop(lock, m_idle, [this] { return m_inFlight == 0 && m_callbacksInFlight == 0; });
        // The pointer is cleared only after the wait, since LeaveCriticalSectionForBackup still
        // needs it to let a hold go. A second Detach finds it null and removes nothing.
        camera = m_camera;
        m_camera = nullptr;
        for (auto& [id, listener] : m_listeners)
            if (listener->proc) {
                listener->proc = nullptr;
                registered.push_back(id);
            }
    }
    // Outside the lock, because Forward takes the same mutex on the session's calls.
    if (camera)
        for (void* id : registered)
            camera->RemoveNotifyListener(listenerId(id));
}

void SessionStatusMenuCamera::AddNotifyListener(void* id, NotifyProc proc, void* context)
{
    Listener* listener = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_attached)
            return;
        // An id that registers again keeps its record and gets the new proc and context. The
        // unique_ptr keeps the address that the session was given unchanged when the map grows.
        std::unique_ptr<Listener>& entry = m_listeners[id];
        if (!entry)
            entry = std::make_unique<Listener>(Listener{this});
        entry->proc = proc;
        entry->context = context;
        listener = entry.get();
    }
    // The block above has let go of the mutex, which Call takes again.
    withCamera(nullptr, [&](CKVCamera& camera) {
        camera.AddNotifyListener(listenerId(id), &SessionStatusMenuCamera::Forward, listener);
    });
}

void SessionStatusMenuCamera::RemoveNotifyListener(void* id)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto entry = m_listeners.find(id);
        // Cleared first, so Forward answers 0 for this listener even if the session calls it
        // before the removal below is done.
        if (entry != m_listeners.end())
            entry->second->proc = nullptr;
    }
    withCamera(nullptr, [&](CKVCamera& camera) { camera.RemoveNotifyListener(listenerId(id)); });
}

long SessionStatusMenuCamera::GetDeviceInfo(RSDK_DeviceInformation* out)
{
    return withCamera(-1, [&](CKVCamera& camera) { return camera.GetDeviceInfo(out); });
}

void SessionStatusMenuCamera::ReadCameraCondition()
{
    withCamera(nullptr, [](CKVCamera& camera) {
        CameraConditionBlock block{};
        camera.ReadCameraCondition(block);
    });
}

long SessionStatusMenuCamera::GetDeviceProps(DevicePropValueMap& values)
{
    // The tether service keeps the condition block fresh and tells the windows (event 101) when it changed.
    return withCamera(-1, [&](CKVCamera& camera) {
        camera.GetDeviceProps(values, true);
        return 0L;
    });
}

std::vector<long> SessionStatusMenuCamera::GetSupportedColorTemperatures()
{
    return withCamera(std::vector<long>{}, [](CKVCamera& camera) {
        long error = 0;
        // The descriptor belongs to this function; its values are copied out before it is freed.
        std::unique_ptr<DevicePropDesc> desc(camera.GetDevicePropDesc("WBColorTemp", &error, 0, false));
        return desc ? desc->m_vecValues : std::vector<long>{};
    });
}

bool SessionStatusMenuCamera::IsExtendedPropertyModel()
{
    return withCamera(false, [&](CKVCamera& camera) { return camera.IsExtendedPropertyModel(); });
}

long SessionStatusMenuCamera::GetAutoWBType()
{
    return withCamera(1, [&](CKVCamera& camera) { return camera.GetAutoWBType(); });
}

void SessionStatusMenuCamera::GetBufferCapacity(long* current, long* maximum)
{
    *current = 0, *maximum = 0;
    withCamera(nullptr, [&](CKVCamera& camera) { camera.GetBufferCapacity(current, maximum); });
}

// Three outcomes: no announced image or no data gives empty and false, a preview gives empty and
// true, and a picture gives a copy of its bytes and false. The copy is made while the call is
// counted.
std::vector<std::uint8_t> SessionStatusMenuCamera::AnnouncedThumbnail(bool* isPreview)
{
    *isPreview = false;
    return withCamera(std::vector<std::uint8_t>{}, [&](CKVCamera& camera) {
        const CCameraData* image = camera.m_pAnnouncedImage;
        if (!image || !image->GetData())
            return std::vector<std::uint8_t>{};
        *isPreview = image->isPreview != 0;
        if (*isPreview)
            return std::vector<std::uint8_t>{};
        return std::vector<std::uint8_t>(image->GetData(), image->GetData() + image->GetSize());
    });
}

std::string SessionStatusMenuCamera::AnnouncedSavedPath()
{
    return withCamera(std::string(), [](CKVCamera& camera) {
        const CCameraData* image = camera.m_pAnnouncedImage;
        return image && !image->isPreview ? image->savedPath : std::string();
    });
}

long SessionStatusMenuCamera::SetForceMode(bool notify, long timeoutMs)
{
    return withCamera(-1, [&](CKVCamera& camera) {
        DevicePropValueMap props;
        props["ForceMode"].SetLong(kForceModeOn);
        camera.SetDeviceProp(props, notify, timeoutMs, false);
        // The outcome is read from the same map entry that SetDeviceProp was given.
        return static_cast<long>(props["ForceMode"].m_lResult);
    });
}

long SessionStatusMenuCamera::SetAppCameraPriorityMode(long mode, long timeoutMs)
{
    return withCamera(-1, [&](CKVCamera& camera) { return camera.SetAppCameraPriorityMode(mode, timeoutMs, 0, 0); });
}

void SessionStatusMenuCamera::EnterCriticalSectionForBackup(int kind)
{
    CKVCamera* camera = nullptr;
    {
        // The hold counts as a call in flight until it is let go, so that Detach waits for the backup to end.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_attached || !m_camera)
            return;
        camera = m_camera;
        ++m_inFlight;
        // Counted per kind: two holds of one kind need two leaves before m_inFlight is back to
        // where it was.
        ++m_backupHolds[kind];
    }
    camera->EnterCriticalSectionForBackup(kind);
}

void SessionStatusMenuCamera::LeaveCriticalSectionForBackup(int kind)
{
    CKVCamera* camera = nullptr;
    {
        // Also after Detach began: a hold taken through this view is always let go.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto held = m_backupHolds.find(kind);
        // A leave without a matching hold does nothing, so m_inFlight cannot drop below its real
        // count.
        if (held == m_backupHolds.end() || held->second == 0)
            return;
        --held->second;
        camera = m_camera;
    }
    camera->LeaveCriticalSectionForBackup(kind);
    // Comes after the camera's call: until the count falls, Detach keeps waiting and does not
    // clear the camera.
    finishCall();
}

long SessionStatusMenuCamera::GetBackupSettings(std::uint8_t* buffer, long* size, long timeoutMs)
{
    // Run when no camera is attached, so the size does not keep a value that the caller might take
    // for a result.
    const auto detached = [size] {
        if (size)
            *size = 0;
        return -1L;
    };
    return withCamera(detached, [&](CKVCamera& camera) { return camera.GetBackupSettings(buffer, size, timeoutMs); });
}

long SessionStatusMenuCamera::SetBackupSettings(const std::uint8_t* blob, long size, long timeoutMs, long* error)
{
    const auto detached = [error] {
        if (error)
            *error = 0;
        return -1L;
    };
    return withCamera(detached,
                      [&](CKVCamera& camera) { return camera.SetBackupSettings(blob, size, timeoutMs, error); });
}

long SessionStatusMenuCamera::CheckSettingsFormat(const std::uint8_t* blob, std::uint64_t length)
{
    // A file longer than a blob can be is no settings file of a camera.
    if (length > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
        return 0;
    return CKVCamera::CheckSettingsFormat(blob, static_cast<long>(length));
}

bool SessionStatusMenuCamera::DescribesProperty(const char* name)
{
    return withCamera(false, [name](CKVCamera& camera) {
        long error = 0;
        const std::unique_ptr<DevicePropDesc> desc(camera.GetDevicePropDesc(name, &error, 5000, false));
        return desc != nullptr;
    });
}

bool SessionStatusMenuCamera::IsCameraConnect()
{
    return withCamera(false, [&](CKVCamera& camera) { return camera.IsCameraConnect(); });
}

long SessionStatusMenuCamera::GetOpenExCameraMode()
{
    return withCamera(0,
                      [&](CKVCamera& camera) { return camera.m_pRavel ? camera.m_pRavel->GetOpenExCameraMode() : 0L; });
}

bool SessionStatusMenuCamera::IsQM1()
{
    return withCamera(false, [&](CKVCamera& camera) { return camera.IsQM1(); });
}

bool SessionStatusMenuCamera::IsBackupSettingsSupport()
{
    return withCamera(false, [&](CKVCamera& camera) { return camera.IsBackupSettingsSupport(); });
}

void SessionStatusMenuCamera::SetMonitorProperties(const std::vector<std::string>& names)
{
    withCamera(nullptr, [&names](CKVCamera& camera) {
        PropKeyList list;
        for (const std::string& name : names)
            AddMonitorProperty(list, name.c_str(), false);
        camera.SetMonitorProperties(list);
    });
}

// The call ends with the return, so Detach does not wait for later use of this pointer, and no
// reference is added here.
IRavel_Property* SessionStatusMenuCamera::SessionSettings()
{
    return withCamera(nullptr, [&](CKVCamera& camera) { return camera.m_pRavelProperty; });
}

IRavel_Property* SessionStatusMenuCamera::CreateSettingsInterface()
{
    // Only while a session is attached: the interface comes from its bridge.
    return withCamera(nullptr, [](CKVCamera&) {
        IRavel_Property* settings = nullptr;
        // Callers see nullptr for a failed creation, whatever was written to the pointer.
        if (CKVCamera::CreateInterface(RAVEL_IF_PROPERTY, reinterpret_cast<void**>(&settings)) != 0)
            settings = nullptr;
        return settings;
    });
}

std::string SessionStatusMenuCamera::RecoveryFolder()
{
    char folder[4096] = {};  // the bridge writes at most 261 bytes
    // The buffer starts zeroed, so without a camera RecoveredPicturesFolder gets an empty string.
    withCamera(nullptr, [&folder](CKVCamera& camera) {
        if (camera.m_pRavel)
            camera.m_pRavel->GetDefaultFolder(folder, 0);
    });
    return RecoveredPicturesFolder(folder);
}
