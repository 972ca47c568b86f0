#pragma once
// Cameras for the SDK's end-to-end tests: camera simulators in this process on the virtual USB link (a socket in
// a temporary folder) and on PTP/IP (a loopback address of this process), with the transports pointed at them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "camsim/Simulator.h"
#include "camsim/testing/Cameras.h"
#include "host/Bundle.h"
#include "testsupport/Loopback.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sdkBundle = host::Bundle::open(sdktest::resourcesPath() + "/QVLMAPI.bundle");
        ASSERT_NE(m_sdkBundle, nullptr);
        // Nothing of the machine's own: no USB camera but the simulated ones, no network host but those listed.
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTP_VIRTUAL", std::nullopt));
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_HOSTS", std::nullopt));
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_KIND", "ethernet"));
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTP_VENDOR_ID", std::nullopt));
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("USB_STANDIN_DEVICES", std::nullopt));
    }
    void TearDown() override
    {
        m_cameras.clear();
        m_env.clear();
        if (m_sdkBundle != nullptr)
            m_sdkBundle->release();
    }

    // A camera on the virtual USB link; every USB camera made so far is listed in KTLPTP_VIRTUAL in order.
    camsim::Simulator& UsbCamera(const std::string& model, const std::string& serial, bool listsCapture = true)
    {
        camsim::Options options;
        options.listsCapture = listsCapture;
        options.model = model;
        options.serial = serial;
        return m_cameras.usb(options);
    }

    // A camera on PTP/IP at a loopback address of this process; listed in KTLPTPIP_HOSTS when listed is true.
    camsim::Simulator& NetworkCamera(const std::string& model, std::string* address, bool listed = true)
    {
        camsim::Options options;
        options.model = model;
        options.serial = "NET-" + model;
        return m_cameras.network(options, address, listed);
    }

    testsupport::TempDir m_dir;
    host::Bundle* m_sdkBundle = nullptr;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
    camsim::testing::Cameras m_cameras{m_dir.path()};
};
