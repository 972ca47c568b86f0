#pragma once
// Helpers of the SDK's test suites.
#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "stub/KtlStubState.h"

namespace sdktest {

inline std::string stubModulePath() { return SDK_TEST_STUB_PATH; }
inline std::string partialStubModulePath() { return SDK_TEST_PARTIAL_STUB_PATH; }
// The application's Resources folder of this build, which holds QVLMAPI.bundle and the transport modules.
inline std::string resourcesPath() { return std::string(SDK_TEST_APP_DIR) + "/Contents/Resources"; }

// Whether condition comes true within limit, asked every 2 ms; the default is generous, for loaded machines and
// the sanitizers.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The control block of the stub module loaded from path (the same object the SDK loaded from there).
class StubModule {
public:
    explicit StubModule(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (m_handle != nullptr)
            if (auto fn = reinterpret_cast<KtlStubStateFn>(dlsym(m_handle, "KtlStub_State")))
                m_state = fn();
    }
    ~StubModule()
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    StubModule(const StubModule&) = delete;
    StubModule& operator=(const StubModule&) = delete;
    KtlStubState* operator->() { return m_state; }
    KtlStubState* get() { return m_state; }

private:
    void* m_handle;
    KtlStubState* m_state = nullptr;
};

}  // namespace sdktest
