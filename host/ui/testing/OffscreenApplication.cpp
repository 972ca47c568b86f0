// Linked into a test suite (the host_ui_testing object library), this makes one Application for the whole suite,
// on the main thread before the first test. The display variables are cleared, so that the layer itself chooses
// Qt's offscreen platform as on a machine without a screen, and no test window opens on a developer's desktop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "host/ui/Application.h"

namespace {

class OffscreenApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        m_app = std::make_unique<host::ui::Application>();
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<host::ui::Application> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(
    new OffscreenApplication);

}  // namespace
