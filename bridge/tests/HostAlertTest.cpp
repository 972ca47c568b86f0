// The USB-mode alert: a camera whose USB mode does not allow tethering is named and the user asked to switch the
// mode, in the bridge's own window shown through the UI layer (real widgets on Qt's offscreen platform, with the
// suite's one Application from host_ui_testing).
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "BridgeHostFixture.h"
#include "camsim/VendorCodes.h"
#include "host/Strings.h"

using bridgetest::BridgeHostFixture;

namespace {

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

}  // namespace

TEST_F(BridgeHostFixture, CameraInAUsbModeWithoutTetheringShowsTheAlertUntilItIsOpened)
{
    camsim::Simulator& camera = UsbCamera("Q-M3");
    ASSERT_TRUE(camera.setProperty(camsim::prop::CameraMode, 0x2));  // bit 0x1 clear
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    // At most one alert per five seconds, counted from the session's start minus five seconds: it may come only
    // with the second pass, and a refusing pass also names the camera by detecting each model in turn.
    ASSERT_TRUE(runUntil([] { return alertWindow() != nullptr; }, 25));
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
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 1, 15));
    EXPECT_EQ(alertWindow(), nullptr);
}

TEST_F(BridgeHostFixture, MainProgramAcceptsACameraModeOfBitFourAlone)
{
    camsim::Simulator& camera = UsbCamera("Q-M2");
    ASSERT_TRUE(camera.setProperty(camsim::prop::CameraMode, 0x4));
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 1, 12));
    EXPECT_EQ(alertWindow(), nullptr);
}

TEST_F(BridgeHostFixture, ACameraThatRefusesTetheringLetsTheNextDetectedCameraOpen)
{
    camsim::Simulator& tethering = UsbCamera("Q-M2");
    ASSERT_TRUE(tethering.setProperty(camsim::prop::CameraMode, 0x5));
    camsim::Simulator& refusing = UsbCamera("Q-M3");  // in this order detected first
    ASSERT_TRUE(refusing.setProperty(camsim::prop::CameraMode, 0x2));
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(runUntil([&] { return m_events.count(NOTIFY_CONNECTED) > 0; }, 12));
    RSDK_DeviceInformation device{};
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_STREQ(device.strModelName, "Q-M2");
    EXPECT_TRUE(tethering.sessionOpen());
    EXPECT_FALSE(refusing.sessionOpen());
    EXPECT_EQ(alertWindow(), nullptr);
}
