#pragma once
// An SDK folder with scripted transport modules in place of the real ones: TempDir/QVLMAPI.bundle beside
// KTLPTP.dylib and (optionally) KTLPTPIP.dylib, with pool entry 0 pointing at the bundle, as RSDK_Init leaves it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Framework/CSDKAPI.h"
#include "Framework/Tool/Mac/CPlatformDependentForMac.h"
#include "SdkTestSupport.h"
#include "camera/Common/CCameraGetErrorNumber.h"
#include "host/Bundle.h"
#include "testsupport/TempDir.h"

class StubFolder : public ::testing::Test {
protected:
    // usb/ip: the module file to place under each transport's name, or empty for none.
    void Place(const std::string& usb, const std::string& ip)
    {
        std::filesystem::create_directories(m_dir.file("QVLMAPI.bundle/Contents/MacOS"));
        if (!usb.empty())
            std::filesystem::copy_file(usb, m_dir.file("KTLPTP.dylib"));
        if (!ip.empty())
            std::filesystem::copy_file(ip, m_dir.file("KTLPTPIP.dylib"));
        m_bundle = host::Bundle::open(m_dir.file("QVLMAPI.bundle"));
        ASSERT_NE(m_bundle, nullptr);
        m_first = CSDKAPI::InitInstance();
        m_first->m_hBundle = m_bundle;
        m_first->SetPlatformDependentPointer(new CPlatformDependentForMac);
        m_first->SetErrorNumberObj(new CCameraGetErrorNumber(0x1031, nullptr));
        if (!usb.empty())
            m_usb = std::make_unique<sdktest::StubModule>(m_dir.file("KTLPTP.dylib"));
        if (!ip.empty())
            m_ip = std::make_unique<sdktest::StubModule>(m_dir.file("KTLPTPIP.dylib"));
    }
    void TearDown() override
    {
        CSDKAPI::ExitInstance();
        m_usb.reset();
        m_ip.reset();
        if (m_bundle != nullptr)
            m_bundle->release();
    }
    CPlatformDependent* Platform() { return m_first->m_pPlatformDependent; }

    testsupport::TempDir m_dir;
    host::Bundle* m_bundle = nullptr;
    CSDKAPI* m_first = nullptr;
    std::unique_ptr<sdktest::StubModule> m_usb;
    std::unique_ptr<sdktest::StubModule> m_ip;
};
