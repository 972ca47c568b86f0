// Blocks the windows leave on the global queue may outlive their window: the status window's camera read goes on
// through the camera source, the preferences' save through a reference of its own to the settings interface, and
// WaitForWindowWork (the application's shutdown) returns only once both have ended.
#include <gtest/gtest.h>

#include <QPushButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "WindowTestSupport.h"
#include "ui/CameraStatusWindow.h"
#include "ui/SetupWindowController.h"
#include "ui/WindowWork.h"

namespace {

// Holds a call until let go, and tells that it is inside it.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> entered{false};
    void pass()
    {
        entered = true;
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

struct GatedCamera : CameraStatusSource {
    Gate conditionRead;
    std::atomic<int> autoTypeReads{0};
    void AddNotifyListener(void*, NotifyProc, void*) override {}
    void RemoveNotifyListener(void*) override {}
    long GetDeviceInfo(RSDK_DeviceInformation* out) override { return FillDeviceInfo(true, out); }
    void ReadCameraCondition() override { conditionRead.pass(); }
    long GetDeviceProps(DevicePropValueMap&) override { return 0; }
    std::vector<long> GetSupportedColorTemperatures() override { return {}; }
    bool IsExtendedPropertyModel() override { return false; }
    long GetAutoWBType() override { return ++autoTypeReads, 1; }
    void GetBufferCapacity(long* current, long* maximum) override { *current = 0, *maximum = 0; }
    std::vector<std::uint8_t> AnnouncedThumbnail(bool* isPreview) override
    {
        return *isPreview = false, std::vector<std::uint8_t>{};
    }
};

// A settings interface that counts its references as the bridge's does and notes when it would be freed.
struct CountedSettings : IRavel_Property {
    std::atomic<long> references{1};
    std::atomic<bool> freed{false};
    std::atomic<bool> writtenWhileFreed{false};
    Gate write;
    long addref() override { return ++references; }
    long release() override
    {
        const long left = --references;
        if (left <= 0)
            freed = true;
        return left;
    }
    long WriteProperty(_RAVEL_PROPERTY*) override
    {
        write.pass();
        writtenWhileFreed = freed.load();
        return 0;
    }
    long ReadProperty(_RAVEL_PROPERTY* record) override
    {
        *record = _RAVEL_PROPERTY{};
        record->connectType = 1;
        return 0;
    }
};

TEST(WindowBlocks, TheStatusWindowsCameraReadGoesOnThroughTheCameraOnceTheWindowIsGone)
{
    GatedCamera camera;
    auto status = std::make_unique<Ombrix_CameraStatus>(AppBundle(), &camera);
    ASSERT_NE(status->window(), nullptr);  // loading it connects: the camera read starts on the global queue
    ASSERT_TRUE(RunUntil([&] { return camera.conditionRead.entered.load(); }));
    status.reset();
    camera.conditionRead.open = true;
    WaitForWindowWork();
    EXPECT_EQ(camera.autoTypeReads, 1);
    RunUntil([] { return false; }, 0.1);  // its result reaches no window
}

TEST(WindowBlocks, ThePreferencesSaveHoldsTheSettingsInterfaceUntilItsWriteEnds)
{
    CountedSettings settings;
    auto window = std::make_unique<SetupWindowController>(AppBundle(), &settings, &settings, nullptr);
    ASSERT_NE(window->window(), nullptr);
    window->outlet<QPushButton>("btnOKConnection")->click();
    ASSERT_TRUE(RunUntil([&] { return settings.write.entered.load(); }));

    // The window is closed and its interface released (as the menu does) while the write still runs.
    window.reset();
    settings.release();
    EXPECT_FALSE(settings.freed) << "the save still holds a reference";
    settings.write.open = true;
    WaitForWindowWork();
    EXPECT_FALSE(settings.writtenWhileFreed);
    EXPECT_TRUE(settings.freed) << "the save let go of its reference once written";
}

}  // namespace
