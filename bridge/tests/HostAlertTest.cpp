// The USB-mode alert: a camera whose USB mode does not allow tethering is named and the user asked to switch the
// mode, in the bridge's own window shown through the UI layer (real widgets on Qt's offscreen platform).
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <stdlib.h>

#include "BridgeHostFixture.h"
#include "camsim/VendorCodes.h"
#include "host/Strings.h"
#include "host/ui/Application.h"

using bridgetest::BridgeHostFixture;

namespace {

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_app = std::make_unique<host::ui::Application>();
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<host::ui::Application> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

QWidget* alertWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "dialogWindow" && widget->isVisible())
            return widget;
    return nullptr;
}

// Keeps the main run loop (Qt's event loop) turning until the condition holds.
template <typename Condition>
bool runUntil(Condition condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        host::RunLoop::main().runFor(0.02);
    }
    return true;
}

std::string label(QWidget* window, const char* name)
{
    auto* widget = window->findChild<QLabel*>(name);
    return widget ? widget->text().toStdString() : "<missing>";
}

} // namespace

TEST_F(BridgeHostFixture, CameraInAUsbModeWithoutTetheringShowsTheAlertUntilItIsOpened)
{
    camsim::Simulator& camera = UsbCamera("Q-M3");
    ASSERT_TRUE(camera.setProperty(camsim::prop::CameraMode, 0x2));  // bit 0x1 clear
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    // At most one alert per five seconds, counted from the session's start minus five seconds.
    ASSERT_TRUE(runUntil([] { return alertWindow() != nullptr; }, 12));
    QWidget* window = alertWindow();
    host::Bundle* bundle = host::Bundle::open(bridgetest::bridgeBundlePath());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(label(window, "labelTitle"), host::localizedString(*bundle, "ALERT_USB_MODE_INVALID_TITLE"));
    EXPECT_EQ(label(window, "labelMessageUpper"), host::localizedString(*bundle, "ALERT_USB_MODE_INVALID_UPPER"));
    EXPECT_EQ(label(window, "labelMessageLower"), host::localizedString(*bundle, "ALERT_USB_MODE_INVALID_LOWER"));
    auto* ok = window->findChild<QPushButton*>("okButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text().toStdString(), host::localizedString(*bundle, "ALERT_USB_MODE_INVALID_BUTTON"));
    EXPECT_NE(label(window, "labelMessageUpper"), "ALERT_USB_MODE_INVALID_UPPER");
    bundle->release();
    EXPECT_EQ(m_events.count(NOTIFY_CONNECTED), 0u);

    // OK closes the window; the camera switched to a tethering mode is opened and the alert goes.
    ok->click();
    EXPECT_EQ(alertWindow(), nullptr);
    ASSERT_TRUE(camera.setProperty(camsim::prop::CameraMode, 0x5));
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 1, 8));
    EXPECT_EQ(alertWindow(), nullptr);
}

TEST_F(BridgeHostFixture, MainProgramAcceptsACameraModeOfBitFourAlone)
{
    camsim::Simulator& camera = UsbCamera("Q-M2");
    ASSERT_TRUE(camera.setProperty(camsim::prop::CameraMode, 0x4));
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 1, 8));
    EXPECT_EQ(alertWindow(), nullptr);
}
