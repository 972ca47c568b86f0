#pragma once
// The bridge's real SDK-call interface with its generic property calls recorded, and answered by the test for the
// API codes it scripts (the model modules serve only some codes; the others go to the real camera). The error
// number and the settings-blob calls can be scripted too. Installed for a scope with Install, which puts the
// real interfaces back before the session lets them go.
#include <atomic>
#include <cstdarg>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ForwardingRavel.h"
#include "ScriptedRsdkApi.h"
#include "session/CKVCamera.h"

class RecordingRsdkApi : public ScriptedRsdkApi {
public:
    struct Call {
        bool set;
        long api;
        std::vector<long> args;
    };
    // Gets an API code's arguments (pointers as long words); returns the call's result.
    using Handler = std::function<long(const std::vector<long>& args)>;

    explicit RecordingRsdkApi(IRavel_RSDKAPI* realInterface) : ScriptedRsdkApi(realInterface) {}

    long RVL_GetProp(long api, long count, ...) override
    {
        va_list ap;
        va_start(ap, count);
        const std::vector<long> args = Read(ap, count);
        va_end(ap);
        return Dispatch(false, api, args);
    }
    long RVL_SetProp(long api, long count, ...) override
    {
        va_list ap;
        va_start(ap, count);
        const std::vector<long> args = Read(ap, count);
        va_end(ap);
        return Dispatch(true, api, args);
    }
    long RVL_GetErrorNumber(long* apiCode, long* error) override
    {
        if (!errorNumber)
            return real->RVL_GetErrorNumber(apiCode, error);
        *apiCode = 0;
        *error = *errorNumber;
        return 0;
    }
    long RVL_GetReleaseStatus(long* status) override
    {
        if (!releaseStatus)
            return real->RVL_GetReleaseStatus(status);
        *status = *releaseStatus;
        return 0;
    }
    long RVL_GetBackupSettings(long* size, unsigned char* blob) override
    {
        ++backupGets;
        return failBackup ? -1 : real->RVL_GetBackupSettings(size, blob);
    }
    long RVL_SetBackupSettings(long size, unsigned char* blob) override
    {
        ++backupSets;
        return failBackup ? -1 : real->RVL_SetBackupSettings(size, blob);
    }

    // Scripts: get[api] and set[api].
    std::map<long, Handler> get, set;
    std::optional<long> errorNumber;
    std::optional<long> releaseStatus;
    std::atomic<bool> failBackup{false};
    std::atomic<int> backupGets{0}, backupSets{0};

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<Call> calls(bool setCalls, long api) const
    {
        std::vector<Call> out;
        for (const Call& c : calls())
            if (c.set == setCalls && c.api == api)
                out.push_back(c);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

    // Writes a value through a pointer argument.
    template <typename T>
    static void Out(long pointer, const T& value)
    {
        *reinterpret_cast<T*>(pointer) = value;
    }

private:
    static std::vector<long> Read(va_list ap, long count)
    {
        std::vector<long> args;
        for (long i = 0; i < count && i < 10; ++i)
            args.push_back(va_arg(ap, long));
        return args;
    }
    long Dispatch(bool isSet, long api, const std::vector<long>& args)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back({isSet, api, args});
        }
        auto& scripts = isSet ? set : get;
        if (auto it = scripts.find(api); it != scripts.end())
            return it->second(args);
        return Forward(isSet, api, args);
    }
    long Forward(bool isSet, long api, const std::vector<long>& a)
    {
        auto f = [&](auto... v) {
            return isSet ? real->RVL_SetProp(api, static_cast<long>(sizeof...(v)), v...)
                         : real->RVL_GetProp(api, static_cast<long>(sizeof...(v)), v...);
        };
        switch (a.size()) {
        case 0: return f();
        case 1: return f(a[0]);
        case 2: return f(a[0], a[1]);
        case 3: return f(a[0], a[1], a[2]);
        case 4: return f(a[0], a[1], a[2], a[3]);
        case 5: return f(a[0], a[1], a[2], a[3], a[4]);
        default: return f(a[0], a[1], a[2], a[3], a[4], a[5]);
        }
    }

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Puts test interfaces in place of the session's SDK-call and main interfaces for a scope.
class InstalledInterfaces {
public:
    InstalledInterfaces(CKVCamera& camera, IRavel_RSDKAPI* sdk, IRavel* ravel = nullptr)
        : m_camera(camera), m_sdk(CKVCamera::m_pRavelRSDKAPI), m_ravel(camera.m_pRavel)
    {
        if (sdk)
            CKVCamera::m_pRavelRSDKAPI = sdk;
        if (ravel)
            camera.m_pRavel = ravel;
    }
    ~InstalledInterfaces()
    {
        CKVCamera::m_pRavelRSDKAPI = m_sdk;
        m_camera.m_pRavel = m_ravel;
    }
    InstalledInterfaces(const InstalledInterfaces&) = delete;
    InstalledInterfaces& operator=(const InstalledInterfaces&) = delete;

private:
    CKVCamera& m_camera;
    IRavel_RSDKAPI* m_sdk;
    IRavel* m_ravel;
};
