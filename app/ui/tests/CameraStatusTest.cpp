// The camera status window on the session's events, with real widgets offscreen. The camera side is a scripted
// source: the session does not offer the property reads the window needs yet.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "WindowTestSupport.h"
#include "host/ui/ModalAnswerer.h"
#include "ui/CameraStatusWindow.h"

namespace {

// Feeds the status window from a source whose fields the tests set, then checks the window's
// labels, pictures and buffer bar. The window registers its callback with the source. A test
// changes fields and calls notify, and the window reads the new state back through the source's
// getters. Where the display needs the event loop to catch up, the test waits with RunUntil. The
// second test covers the placement arithmetic and the Hide and Exit buttons.
struct ScriptedCamera : CameraStatusSource {
    std::mutex lock;
    bool connected = true;
    // Raw camera units: 280 is shown as 2.8, and -40 as minus 1 1/3, since 30 makes a whole step
    // and 10 a third.
    std::map<std::string, long> values{{"ShutterSpeed", 0},   {"Aperture", 280}, {"Sensitivity", 400},
                                       {"ExposureBias", -40}, {"WBMode", 4},     {"WBColorTemp", 5000}};
    std::vector<long> temperatures{5000, 5500};
    long bufferCurrent = 0, bufferMax = 0;
    std::vector<std::uint8_t> thumbnail;
    bool preview = false;
    NotifyProc proc = nullptr;
    void* context = nullptr;
    int conditionReads = 0;

    void AddNotifyListener(void*, NotifyProc p, void* c) override { proc = p, context = c; }
    void RemoveNotifyListener(void*) override { proc = nullptr; }
    long GetDeviceInfo(RSDK_DeviceInformation* out) override { return FillDeviceInfo(connected, out); }
    void ReadCameraCondition() override
    {
        std::lock_guard<std::mutex> hold(lock);
        ++conditionReads;
    }
    // The caller names the properties it wants as the map's keys. A key missing from values is
    // left as it came, so its result does not turn into a successful read.
    long GetDeviceProps(DevicePropValueMap& map) override
    {
        std::lock_guard<std::mutex> hold(lock);
        for (auto& [name, value] : map)
            if (auto it = values.find(name); it != values.end()) {
                value.SetLong(it->second);
                // Result 0 marks the entry as read; setting the number alone does not.
                value.m_lResult = 0;
            }
        return 0;
    }
    std::vector<long> GetSupportedColorTemperatures() override { return temperatures; }
    bool IsExtendedPropertyModel() override { return false; }
    long GetAutoWBType() override { return 1; }
    void GetBufferCapacity(long* current, long* maximum) override { *current = bufferCurrent, *maximum = bufferMax; }
    std::vector<std::uint8_t> AnnouncedThumbnail(bool* isPreview) override
    {
        *isPreview = preview;
        return thumbnail;
    }
    // Calls the window's callback directly on the test's thread. It needs a registered listener,
    // which is why the test asserts proc before the first use.
    void notify(long code) { proc(nullptr, code, context); }
};

// Encodes a small picture in memory, so the window gets real JPEG data to decode without a file on
// disk.
std::vector<std::uint8_t> jpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return {bytes.begin(), bytes.end()};
}

// The outlet pointer is used unchecked, so the name must be that of a QLabel in the window.
QString text(Ombrix_CameraStatus& w, const char* name) { return w.outlet<QLabel>(name)->text(); }

TEST(CameraStatus, FollowsConnectionValuesBufferAndCaptures)
{
    // Declared before the window, so it is destroyed after it; the window goes on reading from
    // this object.
    ScriptedCamera camera;
    Ombrix_CameraStatus status(AppBundle(), &camera);
    ASSERT_NE(status.window(), nullptr) << status.loadError();
    status.showWindow();
    ASSERT_NE(camera.proc, nullptr) << "listener registered when the window loads";
    // Waits for both texts, because the model name alone would not prove that the property values
    // have arrived.
    ASSERT_TRUE(RunUntil([&] { return text(status, "txtModelName") == "Q-M3" && !text(status, "txtF").isEmpty(); }));
    EXPECT_EQ(text(status, "txtF"), "2.8");
    EXPECT_EQ(text(status, "txtISO"), "400");
    EXPECT_EQ(status.shownSign(), ExposureCompensationView::Minus);
    EXPECT_EQ(text(status, "txtCompValI"), "1");
    EXPECT_EQ(text(status, "txtCompValN"), "1");
    // This field is for a fraction without a whole number. At 1 1/3 the fraction stands in
    // txtCompValN instead.
    EXPECT_FALSE(status.outlet<QLabel>("txtCompValN0")->isVisible());
    EXPECT_EQ(status.shownWhiteBalanceImage(), "WB_DAYLIGHT.png");
    EXPECT_EQ(status.whiteBalanceIcons().back().fileName, "WB_5500.png") << "the offered temperatures are listed";

    // A changed setting shows.
    {
        // The lock is released before notify. The mutex is not recursive, so a read made from
        // within the callback would otherwise block on it.
        std::lock_guard<std::mutex> hold(camera.lock);
        camera.values["Aperture"] = 1100;
        camera.values["ExposureBias"] = 20;
        camera.values["WBMode"] = 0x8007;
        camera.values["Sensitivity"] = -10;
    }
    camera.notify(101);
    ASSERT_TRUE(RunUntil([&] { return text(status, "txtF") == "11"; }));
    EXPECT_EQ(text(status, "txtISO"), "AUTO");
    EXPECT_EQ(status.shownSign(), ExposureCompensationView::Plus);
    // A bias of 20 is two thirds with no whole part, so the whole number hides and the lone
    // fraction appears.
    EXPECT_TRUE(status.outlet<QLabel>("txtCompValN0")->isVisible());
    EXPECT_FALSE(status.outlet<QLabel>("txtCompValI")->isVisible());
    // Mode 0x8007 takes its picture from WBColorTemp, which is still 5000.
    EXPECT_EQ(status.shownWhiteBalanceImage(), "WB_5000.png");

    // The buffer bar follows the camera's counts.
    camera.bufferCurrent = 3, camera.bufferMax = 12;
    // The bar is checked straight after this call with no wait, so the window has to update it
    // within the callback.
    camera.notify(NOTIFY_BUFFER_CAPACITY);
    auto* bar = status.outlet<QProgressBar>("progressBufferStatus");
    EXPECT_EQ(bar->maximum(), 12);
    EXPECT_EQ(bar->value(), 3);

    // A preview shows nothing; a capture shows its thumbnail until 2.5 s after the last capture.
    auto* captured = status.outlet<QLabel>("imgCaptured");
    camera.thumbnail = jpeg();
    camera.preview = true;
    camera.notify(102);
    // A condition that is never true just runs the event loop for the given time, which gives a
    // wrongly shown preview the chance to appear.
    RunUntil([] { return false; }, 0.1);
    EXPECT_TRUE(captured->pixmap().isNull());
    camera.preview = false;
    camera.notify(102);
    ASSERT_TRUE(RunUntil([&] { return !captured->pixmap().isNull(); }));
    RunUntil([] { return false; }, 1.0);
    camera.notify(102);
    // About 2.8 s after the first capture but only 1.8 s after the second: the first one's 2.5 s
    // have passed, the second one's have not.
    RunUntil([] { return false; }, 1.8);
    EXPECT_FALSE(captured->pixmap().isNull()) << "the first capture's clear leaves the second thumbnail";
    // The second thumbnail is due to go about 0.7 s from here, well within the 1.5 s allowed.
    ASSERT_TRUE(RunUntil([&] { return captured->pixmap().isNull(); }, 1.5));

    // Disconnection clears the fields and keeps the window.
    camera.notify(NOTIFY_DISCONNECTED);
    ASSERT_TRUE(RunUntil([&] { return text(status, "txtModelName") == "NO"; }));
    EXPECT_EQ(text(status, "txtF"), "");
    EXPECT_EQ(status.shownWhiteBalanceImage(), "WB_BLANK.png");
    EXPECT_EQ(status.shownSign(), ExposureCompensationView::NoValue);
    EXPECT_TRUE(status.isVisible());
}

TEST(CameraStatus, HideExitAndPlacement)
{
    // Across, (800 - 200) / 2 = 300. Down, the middle is 300, the bottom edge lies 50 above it at
    // 250, and the top 100 higher at 150.
    EXPECT_EQ(CameraStatusInitialOrigin(QRect(0, 0, 800, 600), QSize(200, 100)), QPoint(300, 150))
        << "its bottom edge half a window above the middle";
    // The plain sum is (110, -30), and the top is raised to 25. The next case gives (-200, 750)
    // unchanged: the left and bottom edges do not hold the window.
    EXPECT_EQ(CameraStatusDragOrigin(QPoint(100, 50), QPoint(10, -80), QRect(0, 25, 800, 575)), QPoint(110, 25))
        << "held at the top of the visible area";
    EXPECT_EQ(CameraStatusDragOrigin(QPoint(100, 50), QPoint(-300, 700), QRect(0, 25, 800, 575)), QPoint(-200, 750));

    struct Delegate : Ombrix_CameraStatusDeleagte {
        int exits = 0;
        void closeOBCameraStatus() override { ++exits; }
    } delegate;
    ScriptedCamera camera;
    camera.connected = false;
    Ombrix_CameraStatus status(AppBundle(), &camera);
    status.setOBdelegate(&delegate);
    ASSERT_NE(status.window(), nullptr);
    status.showWindow();
    EXPECT_EQ(text(status, "txtModelName"), "NO");
    host::ui::ScriptedAnswerer answers;
    // Queued before the click, because click() runs the handler at once and the question is asked
    // inside it. Buttons count from 0, so 1 is Cancel.
    answers.push(host::ui::ModalAnswer::pressButton(1));
    status.outlet<QPushButton>("btnExit")->click();
    EXPECT_EQ(delegate.exits, 0) << "the second button leaves the application running";
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].message, "Quit Ombrix?");
    EXPECT_EQ(answers.shown()[0].buttons, (std::vector<std::string>{"Quit", "Cancel"}));
    answers.push(host::ui::ModalAnswer::pressButton(0));
    status.outlet<QPushButton>("btnExit")->click();
    EXPECT_EQ(delegate.exits, 1);
    status.outlet<QPushButton>("btnHide")->click();
    EXPECT_FALSE(status.isVisible());
}

}  // namespace
