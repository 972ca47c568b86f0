// One Application for the whole suite, made on the main thread before the first test. The display variables are
// cleared so that the layer itself must choose Qt's offscreen platform, as on a machine without a screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "host/ui/Application.h"

namespace {

class UiEnvironment : public ::testing::Environment {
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

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);

} // namespace
