#pragma once
// The module on the whole road: the real SDK bundle from the application's Resources opens a simulated camera
// of a given model on the virtual USB link and loads the module RSDK.DAT names for it; the tests call the SDK's
// model-dependent calls, which it hands to that module.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "camsim/Simulator.h"
#include "camsim/testing/Cameras.h"
#include "host/Bundle.h"
#include "sdk/RSDKTypes.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace moduletest {

struct Sdk {
    long (*init)(void*);
    long (*exit)();
    long (*detect)(long, char*, char*, long*);
    long (*openEx)(char*, RSDK_HANDLE*, long*, void*);
    long (*close)(RSDK_HANDLE);
    long (*capProp)(RSDK_HANDLE, long, long, ...);
    long (*setProp)(RSDK_HANDLE, long, long, ...);
    long (*getProp)(RSDK_HANDLE, long, long, ...);
};

// One camera of the model, opened through the SDK; check ok() (a fatal failure explains why not).
class OpenCamera {
public:
    explicit OpenCamera(const std::string& model) { open(model); }
    ~OpenCamera()
    {
        if (handle != nullptr) {
            EXPECT_EQ(sdk.close(handle), 0);
        }
        if (m_initialised) {
            EXPECT_EQ(sdk.exit(), 0);
        }
        m_cameras.clear();
        if (m_bundle != nullptr) {
            m_bundle->unload();
            m_bundle->release();
        }
    }
    OpenCamera(const OpenCamera&) = delete;
    OpenCamera& operator=(const OpenCamera&) = delete;

    bool ok() const { return handle != nullptr; }
    camsim::Simulator& camera() { return *m_camera; }
    // The module RSDK.DAT named for the model, as the SDK's open reported it.
    std::string module() const { return m_module; }

    Sdk sdk{};
    RSDK_HANDLE handle = nullptr;

private:
    void open(const std::string& model)
    {
        m_bundle = host::Bundle::open(MODULES_APP_RESOURCES "/QVLMAPI.bundle");
        ASSERT_NE(m_bundle, nullptr);
        ASSERT_TRUE(m_bundle->load()) << m_bundle->lastError();
        bool complete = true;
        bind(sdk.init, "RSDK_Init", complete);
        bind(sdk.exit, "RSDK_Exit", complete);
        bind(sdk.detect, "RSDK_Detect", complete);
        bind(sdk.openEx, "RSDK_OpenEx", complete);
        bind(sdk.close, "RSDK_Close", complete);
        bind(sdk.capProp, "RSDK_CapProp", complete);
        bind(sdk.setProp, "RSDK_SetProp", complete);
        bind(sdk.getProp, "RSDK_GetProp", complete);
        ASSERT_TRUE(complete) << "the SDK bundle lacks a call the tests need";

        camsim::Options options;
        options.model = model;
        m_camera = &m_cameras.usb(options);
        ASSERT_FALSE(m_cameras.failed());
        m_hosts.emplace("KTLPTPIP_HOSTS", std::nullopt);
        m_vendor.emplace("KTLPTP_VENDOR_ID", std::nullopt);

        ASSERT_EQ(sdk.init(m_bundle), 0);
        m_initialised = true;
        long count = 0;
        ASSERT_EQ(sdk.detect(0x01, nullptr, nullptr, &count), 0);
        ASSERT_EQ(count, 1);
        long mode = 0;
        char device[] = "IDEX:0";
        ASSERT_EQ(sdk.openEx(device, &handle, &mode, m_module), 0);
    }

    template <typename T>
    void bind(T& f, const char* name, bool& complete)
    {
        f = reinterpret_cast<T>(m_bundle->symbol(name));
        complete = complete && f != nullptr;
    }

    testsupport::TempDir m_dir;
    host::Bundle* m_bundle = nullptr;
    camsim::testing::Cameras m_cameras{m_dir.path()};
    camsim::Simulator* m_camera = nullptr;
    std::optional<testsupport::ScopedEnv> m_hosts, m_vendor;
    bool m_initialised = false;
    char m_module[256] = {};
};

}  // namespace moduletest
