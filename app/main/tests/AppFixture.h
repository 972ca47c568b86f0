#pragma once
// The application's tests over the real stack: the tether service's fixture (temporary home, camsim on either link)
// with the build's application bundle, and the quit undone after each test.
#include <gtest/gtest.h>

#include <cstdint>

#include "../../tether/tests/ServiceFixture.h"
#include "host/Bundle.h"
#include "host/ui/Quit.h"

class AppFixture : public tethertest::ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        m_bundle = host::Bundle::open(OMBRIX_TEST_APP_DIR);
        ASSERT_NE(m_bundle, nullptr);
    }
    void TearDown() override
    {
        if (m_bundle)
            m_bundle->release();
        ServiceFixture::TearDown();
        host::ui::endQuit();
    }

    // A picture taken before a quit is whole in the destination or still on the camera, never neither.
    void ExpectPictureKept(camsim::Simulator& camera, std::uint32_t handle)
    {
        const auto files = tethertest::landedFiles(destination());
        if (files.empty()) {
            EXPECT_TRUE(camera.objectData(handle)) << "the picture is neither on disk nor on the camera";
            return;
        }
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(Shots().size(), 1u);
        EXPECT_TRUE(files.begin()->second == Shots()[0]) << "the saved picture differs from the camera's";
    }

    host::Bundle* m_bundle = nullptr;
};
