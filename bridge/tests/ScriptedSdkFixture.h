#pragma once
// A session state with an open camera on a scripted SDK module (bridge/tests/fakesdk), for the rules that the
// real camera cannot be made to show.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/CKorvSDK.h"
#include "core/RavelInfo.h"
#include "fakesdk/FakeSdkState.h"
#include "platform/ModulePath.h"
#include "platform/Modules.h"

class ScriptedSdkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetModulePath((std::string(FAKE_SDK_DIR_FULL) + "/Ravel.bundle").c_str());
        m_info = std::make_unique<_RAVEL_INFO>();
        m_info->pKorvSDK = new CKorvSDK(nullptr, "/", nullptr, nullptr);
        ASSERT_EQ(m_info->pKorvSDK->GetError(), KORV_SDK_BOUND);
        m_state = reinterpret_cast<FakeSdkStateFn>(GetProcAddress(m_info->pKorvSDK->GetHModule(), "FakeSdk_State"))();
        // An open KORVALUX camera in a tethering mode.
        m_info->boOpen = true;
        m_info->lOpenExCameraMode = 0x5;
        m_info->hCamera = reinterpret_cast<RSDK_HANDLE>(0x42);
        std::strcpy(m_info->sDeviceInfo.strManufacturer, "KORVALUX");
        std::strcpy(m_info->sDeviceInfo.strModelName, "Q-M3");
    }
    void TearDown() override { delete m_info->pKorvSDK; }

    std::unique_ptr<_RAVEL_INFO> m_info;
    FakeSdkState* m_state = nullptr;
};
