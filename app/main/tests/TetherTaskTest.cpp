// The delegate's one road out: the service is deleted once, the application is asked to terminate every time, and
// a quit from outside is refused while the service runs.
#include "TetherTask.h"

#include <gtest/gtest.h>

#include "../../tether/tests/ServiceFixture.h"
#include "host/ui/Quit.h"

namespace {

int g_terminations = 0;
void countTermination() { ++g_terminations; }

class TetherTaskTest : public tethertest::ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        g_terminations = 0;
    }
    void TearDown() override
    {
        ServiceFixture::TearDown();
        host::ui::endQuit();
    }
};

TEST_F(TetherTaskTest, WithoutTheBridgeTheAlertIsShownAndTheApplicationQuitsAfterLaunch)
{
    TetherTask task(&countTermination, m_home.file("Resources/Ravel.bundle").c_str());
    EXPECT_EQ(s_startupAlerts, 1);
    EXPECT_EQ(task.applicationShouldTerminate(), 0);  // the service object exists until the shutdown
    task.applicationDidFinishLaunching();
    EXPECT_EQ(task.tetherService(), nullptr);
    EXPECT_EQ(task.applicationShouldTerminate(), 1);
    EXPECT_EQ(g_terminations, 1);
}

TEST_F(TetherTaskTest, QuitsAreRefusedWhileTheServiceRunsAndASecondShutdownOnlyTerminatesAgain)
{
    WriteSettings();
    UsbCamera();
    TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str());
    task.applicationDidFinishLaunching();
    ASSERT_NE(task.tetherService(), nullptr);
    ASSERT_TRUE(tethertest::waitUntil([&] { return task.tetherService()->Devices().IsConnected(); }));
    EXPECT_EQ(task.applicationShouldTerminate(), 0);
    EXPECT_EQ(g_terminations, 0);

    task.execShutdown();
    EXPECT_EQ(task.tetherService(), nullptr);
    EXPECT_EQ(task.applicationShouldTerminate(), 1);
    EXPECT_EQ(g_terminations, 1);
    task.execShutdown();
    EXPECT_EQ(g_terminations, 2);
}

}  // namespace
