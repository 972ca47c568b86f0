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
#include "host/Bundle.h"
#include "testsupport/Loopback.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_sdkBundle = host::Bundle::open(sdktest::resourcesPath() + "/QVLMAPI.bundle");
        ASSERT_NE(m_sdkBundle, nullptr);
        // Nothing of the machine's own: no USB camera but the simulated ones, no network host but those listed.
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTP_VIRTUAL", std::nullopt));
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_HOSTS", std::nullopt));
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_KIND", "ethernet"));
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTP_VENDOR_ID", std::nullopt));
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("USB_STANDIN_DEVICES", std::nullopt));
    }
    void TearDown() override {
        m_cameras.clear();
        m_env.clear();
        if (m_sdkBundle != nullptr)
            m_sdkBundle->release();
    }

    // A camera on the virtual USB link; every USB camera made so far is listed in KTLPTP_VIRTUAL in order.
    camsim::Simulator& UsbCamera(const std::string& model, const std::string& serial, bool listsCapture = true) {
        camsim::Options options;
        options.listsCapture = listsCapture;
        options.model = model;
        options.serial = serial;
        options.usbSocket = m_dir.file("usb" + std::to_string(m_usbSockets.size()) + ".sock");
        m_usbSockets.push_back(*options.usbSocket);
        std::string list;
        for (const auto& s : m_usbSockets)
            list += (list.empty() ? "" : ":") + s;
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTP_VIRTUAL", list));
        return Start(options);
    }

    // A camera on PTP/IP at a loopback address of this process; listed in KTLPTPIP_HOSTS when listed is true.
    camsim::Simulator& NetworkCamera(const std::string& model, std::string* address, bool listed = true) {
        camsim::Options options;
        options.model = model;
        options.serial = "NET-" + model;
        options.ptpipAddress = testsupport::uniqueLoopbackAddress();
        *address = *options.ptpipAddress;
        if (listed) {
            m_hosts += (m_hosts.empty() ? "" : ",") + *address;
            m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_HOSTS", m_hosts));
        }
        return Start(options);
    }

    camsim::Simulator& Start(const camsim::Options& options) {
        m_cameras.push_back(std::make_unique<camsim::Simulator>(options));
        EXPECT_TRUE(m_cameras.back()->start()) << m_cameras.back()->error();
        return *m_cameras.back();
    }

    testsupport::TempDir m_dir;
    host::Bundle* m_sdkBundle = nullptr;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
    std::vector<std::unique_ptr<camsim::Simulator>> m_cameras;
    std::vector<std::string> m_usbSockets;
    std::string m_hosts;
};
