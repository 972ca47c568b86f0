// The application's windows as real widgets offscreen: the preferences window loaded from a settings record,
// driven through its controls and saved; the shortcut table and its cells; the about box, the balloon and the
// custom controls; and every label's text fitting its control.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "WindowTestSupport.h"
#include "host/ui/ModalAnswerer.h"
#include "testsupport/TempDir.h"
#include "ui/AboutBox.h"
#include "ui/CameraStatusWindow.h"
#include "ui/Controls.h"
#include "ui/NotificationWindow.h"
#include "ui/SetupWindowController.h"

namespace {

// What the preferences window told its delegate at each close: whether it had saved.
struct Closing : SetupWindowControllerDelegate {
    // One entry for each close: the length tells how often the window closed, the value whether it
    // had saved. OK gives {true}, a plain close {false}.
    std::vector<bool> calls;
    void closeSetupWindowController(bool saved) override { calls.push_back(saved); }
};

// Looks a control up by its name in the layout. EXPECT does not end the test, so a missing control
// is reported by name and the null still goes back to the caller.
template <typename T>
T* find(host::ui::WindowController& w, const char* name)
{
    T* widget = w.outlet<T>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// A record in which the fields under test differ from a zeroed one. Some are changed through
// controls by the save test; others, such as bDisplayFramerate and lIntervalWifiSession, are there
// to be found unchanged after a save.
_RAVEL_PROPERTY sampleRecord()
{
    _RAVEL_PROPERTY r{};
    r.boTransferJPEG = true;
    r.boCardRAW = true;
    r.connectType = 0x1;
    r.wifiDetectionMethod = 1;
    std::strcpy(r.ptchCameraIPAddress, "192.168.0.10");
    std::strcpy(r.ptchStorageSavePath, "/tmp/seq");
    std::strcpy(r.ptchJPEGAppPath, "/opt/viewer/bin/viewer");
    // The trailing blank matters: the text no longer equals the converter's option, so
    // isAddVNTJPEGOption() is false and a save writes an empty option. The RAW option below has no
    // blank and is kept.
    std::strcpy(r.ptchJPEGAppOption, "-tethered jpeg ");
    std::strcpy(r.ptchRAWAppOption, "-tethered raw");
    // The load test expects these three to light BrightnessValue, FocusAreaMove and
    // ImageAreaBKColor_1. Click mode 7 and colour 5 lie outside the 0 to 2 that the other tests
    // store, yet a radio must still be on.
    r.hgDispMode = 2;
    r.lvDispClickOpeMode = 7;
    r.lvImageAreaBackColor = 5;
    r.bDisplayFramerate = true;
    r.lIntervalWifiSession = 1234;
    // The values V0 to V31 carry their index, so the text of a cell tells which entry it was taken
    // from.
    for (int i = 0; i < 32; ++i) {
        _SHORTCUT_INFO entry{};
        std::snprintf(entry.sKey, 64, "%s", i == 0 ? "Shoot" : "ZoomIn");
        std::snprintf(entry.sValue, 64, "V%d", i);
        // Entries are numbered 0 to 31. Entry 5 links to entry 3 and shows its value V3; 32 and 77
        // both lie outside the table and count as no link, so entry 6 shows its own V6.
        entry.sLinkageFunction = i == 5 ? 3 : i == 6 ? 77 : 32;
        // Entry 2 alone is read-only; the shortcut test compares its cell with that of entry 4.
        entry.sReadOnly = i == 2;
        SetShortcutEntry(r, static_cast<std::size_t>(i), entry);
    }
    return r;
}

TEST(Preferences, LoadShowsTheRecord)
{
    MemorySettings settings;
    settings.record = sampleRecord();
    Closing delegate;
    // The same object goes in for both interface arguments, so loading and saving work on one
    // record.
    SetupWindowController window(AppBundle(), &settings, &settings, &delegate);
    // Asking for window() loads the layout, so it comes before the controls are looked up;
    // loadError() gives the reason when it fails.
    ASSERT_NE(window.window(), nullptr) << window.loadError();
    EXPECT_EQ(window.window()->windowTitle(), "Ombrix Preferences");
    auto* tabs = find<QTabWidget>(window, "tabFileType");
    ASSERT_EQ(tabs->count(), 7);
    EXPECT_EQ(tabs->tabText(6), "Shortcuts");
    EXPECT_TRUE(find<QCheckBox>(window, "chkConnectType_USB")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(window, "chkConnectType_WiFi")->isChecked());
    // Checked and enabled are separate: the radio shows detection method 1 from the record
    // although connection type 0x1, USB alone, leaves it disabled.
    EXPECT_TRUE(find<QRadioButton>(window, "radioBtnWiFi_IP")->isChecked()) << "address radio on";
    EXPECT_FALSE(find<QRadioButton>(window, "radioBtnWiFi_IP")->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(window, "txtCameraIPAddress")->isEnabled()) << "address field off with USB only";
    EXPECT_EQ(find<QLineEdit>(window, "txtCameraIPAddress")->text(), "192.168.0.10");
    // One transfer kind on: that box cannot be switched off.
    EXPECT_FALSE(find<QCheckBox>(window, "chkTransferJPEG")->isEnabled());
    // RAW is off, so its box may be switched on, and doing so releases the JPEG box.
    EXPECT_TRUE(find<QCheckBox>(window, "chkTransferRAW")->isEnabled());
    EXPECT_TRUE(find<QCheckBox>(window, "chkCardRAW")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(window, "radioBtnHistogram_BrightnessValue")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(window, "radioBtnLiveView_ClickOpe_FocusAreaMove")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(window, "radioBtnLiveView_ImageAreaBKColor_1")->isChecked());
    EXPECT_FALSE(window.isAddVNTJPEGOption()) << "a trailing blank is another option";
    EXPECT_TRUE(window.isAddVNTRAWOption());
    EXPECT_EQ(find<QLineEdit>(window, "txtSavePCFolderPath")->text(), "/tmp/seq");
    // Reads as "the warning is hidden". isHidden() gives the label's own state, whereas
    // isVisible() would be false for any control here, as the window has not been shown.
    EXPECT_FALSE(find<QLabel>(window, "lblLinkSoftwareSetWarningMessage")->isHidden() == false);
    // The line breaks of this label are carriage return plus line feed, and the loaded text has to
    // keep both.
    EXPECT_NE(find<QLabel>(window, "lblInformation")->text().indexOf("\r\n"), -1);
}

TEST(Preferences, ConnectionTypesShowAsDocumented)
{
    // The columns are the stored connection type, then whether the USB box is on, the network box
    // is on and the network radios are usable.
    struct Case {
        std::int64_t type;
        bool usb, network, radios;
    };
    // 0x1 lights the USB box, 0x10 and 0x20 the network box, so 0x11 and 0x21 light both. A stored
    // 0 also lights both, not neither. The radios follow the network box.
    const Case cases[] = {{0x20, false, true, true}, {0x10, false, true, true}, {0x1, true, false, false},
                          {0x11, true, true, true},  {0, true, true, true},     {0x21, true, true, true}};
    for (const Case& c : cases) {
        MemorySettings settings;
        settings.record.connectType = c.type;
        // The boxes do not let the last transfer kind be switched off, so this state can come only
        // from a stored record. The window must still open, with OK disabled until a kind is
        // chosen.
        settings.record.boTransferJPEG = settings.record.boTransferRAW = false;
        // A new window for each row, since the controls take their state from the record when the
        // layout is loaded.
        SetupWindowController window(AppBundle(), &settings, &settings, nullptr);
        ASSERT_NE(window.window(), nullptr);
        EXPECT_EQ(find<QCheckBox>(window, "chkConnectType_USB")->isChecked(), c.usb) << c.type;
        EXPECT_EQ(find<QCheckBox>(window, "chkConnectType_WiFi")->isChecked(), c.network) << c.type;
        EXPECT_EQ(find<QRadioButton>(window, "radioBtnWiFi_Local")->isEnabled(), c.radios) << c.type;
        // The detection method is 0 in each row, so this radio is on even where the connection
        // type leaves it disabled.
        EXPECT_TRUE(find<QRadioButton>(window, "radioBtnWiFi_Local")->isChecked());
        // Both transfer kinds off: both boxes usable, OK not.
        EXPECT_TRUE(find<QCheckBox>(window, "chkTransferJPEG")->isEnabled());
        EXPECT_TRUE(find<QCheckBox>(window, "chkTransferRAW")->isEnabled());
        EXPECT_FALSE(find<QPushButton>(window, "btnOK")->isEnabled());
    }
}

TEST(Preferences, OneConnectionBoxStaysOn)
{
    MemorySettings settings;
    settings.record.connectType = 0x1;
    SetupWindowController window(AppBundle(), &settings, &settings, nullptr);
    ASSERT_NE(window.window(), nullptr);
    auto* usb = find<QCheckBox>(window, "chkConnectType_USB");
    auto* network = find<QCheckBox>(window, "chkConnectType_WiFi");
    // USB was the only box on. Switching it off turns the network box on, which also enables the
    // radios; the click on the network box below goes the same way back.
    usb->click();
    EXPECT_FALSE(usb->isChecked());
    EXPECT_TRUE(network->isChecked()) << "switching off the last box turns the other on";
    EXPECT_TRUE(find<QRadioButton>(window, "radioBtnWiFi_Local")->isEnabled());
    network->click();
    EXPECT_TRUE(usb->isChecked());
    EXPECT_FALSE(find<QRadioButton>(window, "radioBtnWiFi_Local")->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(window, "txtCameraIPAddress")->isEnabled());
}

// Works the real controls and then reads the stored record: changed fields must carry the new
// values, the others those of sampleRecord(). The window lives in an inner scope, so it is gone
// before the record is compared.
TEST(Preferences, ControlsChangedAndSavedFieldByField)
{
    MemorySettings settings;
    settings.record = sampleRecord();
    Closing delegate;
    // No reply is pushed, as a valid form is saved without an alert.
    host::ui::ScriptedAnswerer answers;
    {
        SetupWindowController window(AppBundle(), &settings, &settings, &delegate);
        ASSERT_NE(window.window(), nullptr);
        window.showWindow();
        // The network box on, by address; the USB box off.
        find<QCheckBox>(window, "chkConnectType_WiFi")->click();
        EXPECT_TRUE(find<QLineEdit>(window, "txtCameraIPAddress")->isEnabled());
        // The network box is on by now, so USB can go off without another box being changed for
        // it.
        find<QCheckBox>(window, "chkConnectType_USB")->click();
        EXPECT_TRUE(find<QCheckBox>(window, "chkConnectType_WiFi")->isChecked());
        // Letters typed into the address vanish at once.
        auto* address = find<QLineEdit>(window, "txtCameraIPAddress");
        address->clear();
        // keyClicks sends one key at a time, so the filter works after each: "10.a0.b0.7" loses
        // its a and its b and leaves 10.0.0.7.
        QTest::keyClicks(address, "10.a0.b0.7");
        EXPECT_EQ(address->text(), "10.0.0.7") << "only digits and points are kept";
        // With RAW on as well, JPEG is no longer the last transfer kind and its box is released.
        find<QCheckBox>(window, "chkTransferRAW")->click();
        EXPECT_TRUE(find<QCheckBox>(window, "chkTransferJPEG")->isEnabled());
        find<QCheckBox>(window, "chkFolderSync")->click();
        find<QRadioButton>(window, "radioBtnHistogram_RGBValue")->click();
        find<QRadioButton>(window, "radioBtnLiveView_ClickOpe_Shoot")->click();
        find<QRadioButton>(window, "radioBtnLiveView_ImageAreaBKColor_2")->click();
        find<QCheckBox>(window, "chkSavePCStorage")->click();
        find<QLineEdit>(window, "txtHEIFLinkSoftwarePath")->setText("/opt/heif/bin/heif");
        // This is the OK of the live view tab, yet it has to save the fields of the other tabs
        // too.
        find<QPushButton>(window, "btnOKLiveview")->click();
        // The flag goes up with the click, before the write has ended, and makes the second click
        // do nothing. The write count of 1 below proves that a single save ran.
        EXPECT_TRUE(window.isFinishAction());
        find<QPushButton>(window, "btnOKLiveview")->click();  // a second OK while saving does nothing
        // The write runs on the global queue and the window closes afterwards through the main
        // loop, so the delegate's call has to be awaited.
        ASSERT_TRUE(RunUntil([&] { return !delegate.calls.empty(); }));
        EXPECT_EQ(delegate.calls, std::vector<bool>{true});
        EXPECT_FALSE(find<QPushButton>(window, "btnOK")->isEnabled()) << "disabled while it closes";
    }
    const _RAVEL_PROPERTY& r = settings.record;
    EXPECT_EQ(settings.writes, 1);
    // Network alone with a fixed address is stored as 0x20. The plus passes a copy of the value,
    // as EXPECT_EQ would otherwise bind a reference to the field itself.
    EXPECT_EQ(+r.connectType, 0x20);
    EXPECT_EQ(+r.wifiDetectionMethod, 1);
    EXPECT_STREQ(r.ptchCameraIPAddress, "10.0.0.7");
    EXPECT_TRUE(r.boTransferJPEG);
    // RAW comes from the click above, JPEG from the record: switching on one kind leaves the other
    // on.
    EXPECT_TRUE(r.boTransferRAW);
    EXPECT_FALSE(r.boCardJPEG);
    EXPECT_TRUE(r.boCardRAW);
    EXPECT_TRUE(r.bFolderSync);
    EXPECT_TRUE(r.bStorageSave);
    EXPECT_EQ(+r.hgDispMode, 1);
    EXPECT_EQ(+r.lvDispClickOpeMode, 2);
    EXPECT_EQ(+r.lvImageAreaBackColor, 1);
    EXPECT_STREQ(r.ptchJPEGAppPath, "/opt/viewer/bin/viewer");
    EXPECT_STREQ(r.ptchHEIFAppPath, "/opt/heif/bin/heif");
    // The stored option with its trailing blank did not count as the converter's, so the save
    // leaves the JPEG option empty; the RAW option matched and is written back.
    EXPECT_STREQ(r.ptchJPEGAppOption, "");
    EXPECT_STREQ(r.ptchRAWAppOption, "-tethered raw");
    EXPECT_STREQ(r.ptchStorageSavePath, "/tmp/seq") << "kept from the stored record";
    EXPECT_TRUE(r.bDisplayFramerate);
    EXPECT_EQ(+r.lIntervalWifiSession, 1234);
    EXPECT_STREQ(ShortcutEntry(r, 0).sValue, "V0");
    EXPECT_EQ(answers.pending(), 0u);
}

// A save collects its values from the controls, so a round trip without a change shows whether
// each control gives back the value it was loaded with.
TEST(Preferences, UnchangedControlsSaveTheRecordTheyShowed)
{
    // Between them the rows have each flag both on and off, click modes 0, 1 and 2, and histogram
    // and colour values 0 and 1. No row has both transfer kinds off, as OK would be disabled.
    struct Case {
        bool transferJPEG, transferRAW, cardJPEG, cardRAW, folderSync, storageSave;
        std::int32_t histogram, click, backColor;
    } cases[] = {
        {true, true, true, true, true, true, 1, 1, 1},
        {false, true, false, true, false, false, 0, 2, 0},
        {true, false, true, false, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MemorySettings settings;
        settings.record = sampleRecord();
        _RAVEL_PROPERTY& r = settings.record;
        r.boTransferJPEG = c.transferJPEG, r.boTransferRAW = c.transferRAW, r.boCardJPEG = c.cardJPEG;
        r.boCardRAW = c.cardRAW, r.bFolderSync = c.folderSync, r.bStorageSave = c.storageSave;
        r.hgDispMode = c.histogram, r.lvDispClickOpeMode = c.click, r.lvImageAreaBackColor = c.backColor;
        std::strcpy(r.ptchHEIFAppPath, "/opt/heif");
        std::strcpy(r.ptchRAWAppPath, "/opt/raw");
        // A copy, taken before the window opens: r refers to settings.record, which the save
        // overwrites.
        const _RAVEL_PROPERTY shown = r;
        Closing delegate;
        {
            SetupWindowController window(AppBundle(), &settings, &settings, &delegate);
            ASSERT_NE(window.window(), nullptr);
            find<QPushButton>(window, "btnOKConnection")->click();
            ASSERT_TRUE(RunUntil([&] { return !delegate.calls.empty(); }));
        }
        // c refers into the array, so the difference of the addresses is the row's index; it is
        // printed to tell which row failed.
        const std::string which = std::to_string(&c - cases);
        EXPECT_EQ(settings.writes, 1) << which;
        EXPECT_EQ(r.boTransferJPEG, shown.boTransferJPEG) << which;
        EXPECT_EQ(r.boTransferRAW, shown.boTransferRAW) << which;
        EXPECT_EQ(r.boCardJPEG, shown.boCardJPEG) << which;
        EXPECT_EQ(r.boCardRAW, shown.boCardRAW) << which;
        EXPECT_EQ(r.bFolderSync, shown.bFolderSync) << which;
        EXPECT_EQ(r.bStorageSave, shown.bStorageSave) << which;
        EXPECT_EQ(+r.hgDispMode, +shown.hgDispMode) << which;
        EXPECT_EQ(+r.lvDispClickOpeMode, +shown.lvDispClickOpeMode) << which;
        EXPECT_EQ(+r.lvImageAreaBackColor, +shown.lvImageAreaBackColor) << which;
        EXPECT_EQ(+r.connectType, +shown.connectType) << which;
        EXPECT_EQ(+r.wifiDetectionMethod, +shown.wifiDetectionMethod) << which;
        EXPECT_STREQ(r.ptchCameraIPAddress, shown.ptchCameraIPAddress) << which;
        // Pointers to members let one loop compare the text fields. ptchJPEGAppOption is not among
        // them, since the sample's trailing blank makes the save empty it.
        for (auto field :
             {&_RAVEL_PROPERTY::ptchStorageSavePath, &_RAVEL_PROPERTY::ptchJPEGAppPath,
              &_RAVEL_PROPERTY::ptchHEIFAppPath, &_RAVEL_PROPERTY::ptchRAWAppPath, &_RAVEL_PROPERTY::ptchRAWAppOption})
            EXPECT_STREQ(r.*field, shown.*field) << which;
    }
}

TEST(Preferences, OKWithUSBAndDetectionWrites0x11AndAFailedSaveAllowsOKAgain)
{
    MemorySettings settings;
    settings.record.connectType = 0x11;
    // One transfer kind has to be on, or OK would be disabled and the click would do nothing.
    settings.record.boTransferRAW = true;
    // MemorySettings still counts such a write but stores nothing.
    settings.writeResult = -1;
    Closing delegate;
    SetupWindowController window(AppBundle(), &settings, &settings, &delegate);
    ASSERT_NE(window.window(), nullptr);
    find<QPushButton>(window, "btnOKConnection")->click();
    // Waits for both the write and the flag's reset. A click in between would be taken for a
    // second OK during a save and be ignored.
    ASSERT_TRUE(RunUntil([&] { return settings.writes == 1 && !window.isFinishAction(); }));
    EXPECT_TRUE(delegate.calls.empty()) << "the window stays open";
    settings.writeResult = 0;
    find<QPushButton>(window, "btnOKConnection")->click();
    ASSERT_TRUE(RunUntil([&] { return !delegate.calls.empty(); }));
    EXPECT_EQ(+settings.record.connectType, 0x11);
    EXPECT_EQ(+settings.record.wifiDetectionMethod, 0);
}

TEST(Preferences, InvalidInputIsRefusedWithItsAlert)
{
    MemorySettings settings;
    // Network by fixed address, the setting in which the address field counts and is checked on
    // OK.
    settings.record.connectType = 0x20;
    settings.record.wifiDetectionMethod = 1;
    settings.record.boTransferJPEG = true;
    host::ui::ScriptedAnswerer answers;
    SetupWindowController window(AppBundle(), &settings, &settings, nullptr);
    ASSERT_NE(window.window(), nullptr);
    auto* address = find<QLineEdit>(window, "txtCameraIPAddress");
    auto* folder = find<QLineEdit>(window, "txtSavePCFolderPath");

    struct Case {
        const char* address;
        std::string folder;
        const char* alert;
    };
    // 256 does not fit one part of an address, and "192.168" has too few parts. The last row
    // leaves the address empty, which is accepted, so the path limit is what stops it: 244
    // letters, one over 243.
    const Case cases[] = {
        {"192.168.0.256", "", "The IP address is not valid."},
        {"192.168", "", "The IP address is not valid."},
        {"255.255.255.255.1", "", "The IP address is not valid."},  // passes the loose check, cannot be stored
        {"", std::string(244, 'p'), "Sequential Shooting path is long (limit 243 characters)"},
    };
    for (const Case& c : cases) {
        address->setText(c.address);
        folder->setText(QString::fromStdString(c.folder));
        // The reply goes in before the click, because the alert is answered within it; shown() can
        // therefore be read right after.
        answers.push(host::ui::ModalAnswer::pressButton(0));
        find<QPushButton>(window, "btnOK")->click();
        // Each row adds exactly one alert, so after row n, counted from 0, there are n + 1.
        ASSERT_EQ(answers.shown().size(), static_cast<std::size_t>(&c - cases + 1));
        EXPECT_EQ(answers.shown().back().message, c.alert);
        // A refusal has to leave the flag down, or the next OK would count as a second click
        // during a save.
        EXPECT_FALSE(window.isFinishAction());
    }
    EXPECT_EQ(settings.writes, 0);

    // A rejected address also refuses a tab switch, and the detection radio.
    address->setText("10.0");
    answers.push(host::ui::ModalAnswer::pressButton(0));
    // Tab 3 is asked for, the address is refused with an alert, and the window stays on tab 0.
    find<QTabWidget>(window, "tabFileType")->setCurrentIndex(3);
    EXPECT_EQ(find<QTabWidget>(window, "tabFileType")->currentIndex(), 0);
    answers.push(host::ui::ModalAnswer::pressButton(0));
    find<QRadioButton>(window, "radioBtnWiFi_Local")->click();
    // The click on the other radio is undone, so the rejected address stays the one in use.
    EXPECT_TRUE(find<QRadioButton>(window, "radioBtnWiFi_IP")->isChecked());
    // Four rows, the tab switch and the radio: 4 + 1 + 1 = 6 alerts.
    EXPECT_EQ(answers.shown().size(), 6u);
    // With a good address (or none) both go through.
    for (const char* good : {"", "192.168.0.", "1.2.3.4.5"}) {
        address->setText(good);
        EXPECT_TRUE(window.tabShouldSelect(2)) << good;
    }
    EXPECT_EQ(answers.pending(), 0u);
}

TEST(Preferences, NetworkEventsGreyTheConnectionControlsAndTheListenerGoesWithTheWindow)
{
    // Remembers the listener the window registers, so the test can send events in the camera's
    // place.
    struct Registry : CameraNotifyRegistry {
        NotifyProc proc = nullptr;
        void* context = nullptr;
        void* id = nullptr;
        int removed = 0;
        void AddNotifyListener(void* i, NotifyProc p, void* c) override { id = i, proc = p, context = c; }
        // Adds 1 only if the id is the one registered, so a removal under another id would not be
        // counted.
        void RemoveNotifyListener(void* i) override { removed += i == id; }
    } registry;
    MemorySettings settings;
    // USB and network both on, which leaves the four controls enabled before the first event.
    settings.record.connectType = 0x11;
    {
        SetupWindowController window(AppBundle(), &settings, &settings, nullptr, &registry);
        ASSERT_NE(window.window(), nullptr);
        ASSERT_NE(registry.proc, nullptr);
        const char* controls[] = {"chkConnectType_USB", "chkConnectType_WiFi", "radioBtnWiFi_Local", "radioBtnWiFi_IP"};
        // The listener answers 0 at once; the controls turn grey later through the main loop,
        // hence the wait that follows.
        EXPECT_EQ(registry.proc(nullptr, 200, registry.context), 0);
        ASSERT_TRUE(RunUntil([&] { return !window.outlet<QWidget>("chkConnectType_USB")->isEnabled(); }));
        for (const char* name : controls)
            EXPECT_FALSE(window.outlet<QWidget>(name)->isEnabled()) << name;
        EXPECT_FALSE(window.outlet<QWidget>("txtCameraIPAddress")->isEnabled());
        registry.proc(nullptr, 7, registry.context);  // other codes change nothing
        registry.proc(nullptr, 201, registry.context);
        ASSERT_TRUE(RunUntil([&] { return window.outlet<QWidget>("chkConnectType_USB")->isEnabled(); }));
        for (const char* name : controls)
            EXPECT_TRUE(window.outlet<QWidget>(name)->isEnabled()) << name;
    }
    // Read after the inner scope: the window's end must take its listener away once, under the id
    // it was registered with.
    EXPECT_EQ(registry.removed, 1);
}

// An application bundle as a chooser would give it: Contents/Info.plist and its executable.
std::string makeApplication(const testsupport::TempDir& dir, const std::string& name, const std::string& identifier,
                            const std::string& version)
{
    // The executable bears the folder's name without ".app", and CFBundleExecutable below repeats
    // it; the link test expects the path Contents/MacOS/NAME.
    const std::string app = dir.file(name + ".app");
    std::filesystem::create_directories(app + "/Contents/MacOS");
    // The stream is a temporary, so the file is written and closed by the end of the statement.
    std::ofstream(app + "/Contents/MacOS/" + name) << "#!/bin/sh\n";
    std::ofstream(app + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>CFBundleExecutable</key><string>" << name << "</string>"
        << "<key>CFBundleIdentifier</key><string>" << identifier << "</string>"
        << "<key>CFBundleShortVersionString</key><string>" << version << "</string></dict></plist>\n";
    return app;
}

TEST(Preferences, TheConverterLinksToOneKindAtATime)
{
    // The parts compare as numbers: 10 is above 3, where a comparison as text would put 4.10.0
    // below 4.3.0.0. If the shared parts are equal the shorter version is the lower one, so 4.3
    // comes before 4.3.0.0.
    EXPECT_LT(CompareVersions("4.2.9", "4.3.0.0"), 0);
    EXPECT_GT(CompareVersions("4.10.0", "4.3.0.0"), 0);
    EXPECT_LT(CompareVersions("4.3", "4.3.0.0"), 0);
    EXPECT_EQ(CompareVersions("4.3.0.0", "4.3.0.0"), 0);

    testsupport::TempDir dir;
    // The identifiers of the two converters differ in letter case and ending, and both must be
    // recognised. Version 4.2.9 is to be refused and 4.10.0 accepted.
    const std::string old = makeApplication(dir, "Converter Old", "com.KORVALUX.RawConverter.app", "4.2.9");
    const std::string current = makeApplication(dir, "Converter", "com.korvalux.rawconverter", "4.10.0");
    const std::string viewer = makeApplication(dir, "Viewer", "org.example.viewer", "1.0");
    MemorySettings settings;
    settings.record.boTransferJPEG = true;
    SetupWindowController window(AppBundle(), &settings, &settings, nullptr);
    ASSERT_NE(window.window(), nullptr);
    auto* jpeg = find<QLineEdit>(window, "txtJPEGLinkSoftwarePath");
    auto* raw = find<QLineEdit>(window, "txtRAWLinkSoftwarePath");
    auto* versionWarning = find<QLabel>(window, "lblLinkSoftwareVersionWarningMessage");
    auto* setWarning = find<QLabel>(window, "lblLinkSoftwareSetWarningMessage");

    // Does what follows a choice in the chooser, without the panel. The first argument is the
    // kind: 0 works on the JPEG link, 1 on HEIF, 2 on RAW.
    window.linkApplication(0, old);
    EXPECT_EQ(jpeg->text(), "");
    EXPECT_EQ(window.showVersionWarning(), 1);
    EXPECT_TRUE(versionWarning->isHidden() == false);
    EXPECT_TRUE(versionWarning->text().startsWith("Converter Old.app is too old"))
        << versionWarning->text().toStdString();

    // An accepted link stores the path, marks the converter's option for JPEG and takes the
    // version warning away.
    window.linkApplication(0, current);
    EXPECT_EQ(jpeg->text().toStdString(), current + "/Contents/MacOS/Converter") << "the executable, not the folder";
    EXPECT_TRUE(window.isAddVNTJPEGOption());
    EXPECT_EQ(window.showVersionWarning(), 0);
    EXPECT_FALSE(versionWarning->isHidden() == false);

    // The converter serves one kind at a time, so linking it to RAW removes it from JPEG, path and
    // option together, and the second warning says so.
    window.linkApplication(2, current);
    EXPECT_EQ(jpeg->text(), "") << "the JPEG link is cleared";
    EXPECT_FALSE(window.isAddVNTJPEGOption());
    EXPECT_TRUE(window.isAddVNTRAWOption());
    EXPECT_TRUE(setWarning->isHidden() == false);
    ASSERT_NE(window.warningHiddenTimer(), nullptr);
    EXPECT_EQ(window.warningHiddenTimer()->interval(), 5000);
    // Called by hand in place of waiting the 5000 ms; it hides the warning and lets go of the
    // timer.
    window.onWarningHiddenTimer();
    EXPECT_FALSE(setWarning->isHidden() == false);
    EXPECT_EQ(window.warningHiddenTimer(), nullptr);

    // Another application takes the converter's place for RAW, so the converter's option goes
    // while the new path stays.
    window.linkApplication(2, viewer);
    EXPECT_FALSE(window.isAddVNTRAWOption());
    EXPECT_EQ(raw->text().toStdString(), viewer + "/Contents/MacOS/Viewer");
    window.onNotToLink(2);
    EXPECT_EQ(raw->text(), "");
    // Linked to HEIF, the converter must not bring the JPEG option back.
    window.linkApplication(1, current);
    EXPECT_FALSE(window.isAddVNTJPEGOption());
    EXPECT_FALSE(find<QLineEdit>(window, "txtHEIFLinkSoftwarePath")->text().isEmpty());
}

TEST(Preferences, AChosenSaveFolderIsStoredAtOnce)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("readonly"));
    std::filesystem::permissions(dir.file("readonly"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root can write to the folder in spite of its bits, so no refusal would come and the two
    // replies for it would be left over for later requests.
    const bool root = geteuid() == 0;
    MemorySettings settings;
    settings.record.boTransferJPEG = true;
    host::ui::ScriptedAnswerer answers;
    Closing delegate;
    {
        SetupWindowController window(AppBundle(), &settings, &settings, &delegate);
        ASSERT_NE(window.window(), nullptr);
        if (!root) {
            answers.push(host::ui::ModalAnswer::choose(dir.file("readonly")));
            answers.push(host::ui::ModalAnswer::pressButton(0));
        }
        // Replies are used in the order they were pushed: the read-only folder, the button of its
        // alert, then this usable folder.
        answers.push(host::ui::ModalAnswer::choose(dir.path()));
        // A single click runs through the panel, the alert and the second panel before it returns,
        // so the field can be read at once.
        find<QPushButton>(window, "btnChoiceSavePCFolderPath")->click();
        EXPECT_EQ(find<QLineEdit>(window, "txtSavePCFolderPath")->text().toStdString(), dir.path());
        if (!root) {
            EXPECT_EQ(answers.shown()[1].message,
                      "Pictures cannot be saved in this folder. Choose a folder you can write to.");
        }
        // Closed without OK: the delegate is told false, and yet the record has the new path,
        // since a chosen folder is stored apart from the other fields.
        window.close();
    }
    EXPECT_EQ(delegate.calls, std::vector<bool>{false});
    EXPECT_STREQ(settings.record.ptchStorageSavePath, dir.path().c_str());
    EXPECT_EQ(answers.pending(), 0u);
}

TEST(Shortcuts, RowsAndCellsFollowTheRecord)
{
    MemorySettings settings;
    settings.record = sampleRecord();
    SetupWindowController window(AppBundle(), &settings, &settings, nullptr);
    ASSERT_NE(window.window(), nullptr);
    window.showWindow();
    auto* table = find<QTableWidget>(window, "tblShortcut");
    ASSERT_EQ(table->rowCount(), 32);
    EXPECT_EQ(table->item(0, 0)->text(), "Shoot");
    // The first column shows the text looked up for the entry's name, not the name: "ZoomIn"
    // appears as "Zoom in".
    EXPECT_EQ(table->item(1, 0)->text(), "Zoom in");
    // The second column holds the cells that capture keys; the cast gives null for a widget of
    // another class.
    auto cell = [&](int row) { return qobject_cast<InputKeyText*>(table->cellWidget(row, 1)); };
    EXPECT_EQ(cell(5)->text(), "V3") << "linked to entry 3";
    EXPECT_EQ(cell(6)->text(), "V6") << "a link outside the entries counts as none";
    EXPECT_TRUE(cell(2)->restriction());
    // The pixel compared lies six from the right edge at half height. It is grey in the read-only
    // cell 2 and must differ in cell 4.
    const QImage grey = cell(2)->grab().toImage(), white = cell(4)->grab().toImage();
    EXPECT_EQ(QColor(grey.pixel(grey.width() - 6, grey.height() / 2)), QColor(160, 160, 164)) << "a grey cell";
    EXPECT_NE(QColor(white.pixel(white.width() - 6, white.height() / 2)), QColor(160, 160, 164));

    // A read-only cell ignores clicks; another captures keys until return.
    QTest::mouseClick(cell(2), Qt::LeftButton);
    EXPECT_FALSE(cell(2)->isEditing());
    // The click starts the capture. Each key sent to the cell below depends on it, as the last key
    // of the sequence shows.
    QTest::mouseClick(cell(4), Qt::LeftButton);
    ASSERT_TRUE(cell(4)->isEditing());
    // The marks come in a fixed order before the key, whatever the order of the modifiers. With
    // all four held the text has three marks and no ⌘, while Shift and Meta alone give ⇧⌘1 further
    // down.
    QTest::keyClick(cell(4), Qt::Key_K, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_EQ(cell(4)->text(), "⌥⌃⇧K");
    // Tab is neither taken as a shortcut nor ends the capture: the text stays, and the next key
    // still lands in this cell.
    QTest::keyClick(cell(4), Qt::Key_Tab);
    EXPECT_EQ(cell(4)->text(), "⌥⌃⇧K");
    // A new key replaces the whole text, it is not added to it; the keypad modifier leaves no
    // mark.
    QTest::keyClick(cell(4), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(cell(4)->text(), "-");
    QTest::keyClick(cell(4), Qt::Key_Backspace);
    EXPECT_EQ(cell(4)->text(), "");
    QTest::keyClick(cell(4), Qt::Key_1, Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_EQ(cell(4)->text(), "⇧⌘1");
    // Return ends the capture and keeps the last shortcut, so the A sent afterwards changes
    // nothing.
    QTest::keyClick(cell(4), Qt::Key_Return);
    EXPECT_FALSE(cell(4)->isEditing());
    EXPECT_EQ(cell(4)->text(), "⇧⌘1");
    QTest::keyClick(cell(4), Qt::Key_A);
    EXPECT_EQ(cell(4)->text(), "⇧⌘1") << "not capturing";

    // A zeroed record still gives 32 rows. The empty names leave the bare prefix as title key, and
    // each link is 0, which is a valid entry whose value is empty too.
    _RAVEL_PROPERTY zero{};
    std::vector<ShortcutRow> rows = BuildShortcutRows(zero);
    ASSERT_EQ(rows.size(), 32u);
    for (const ShortcutRow& row : rows) {
        EXPECT_EQ(row.titleKey, "SETUP_SHORTCUT_");
        EXPECT_EQ(row.value, "");
        EXPECT_EQ(row.linkFunction, 0);
    }
}

TEST(AboutBox, ShowsTheBundleInfoAndTellsItsDelegateOnClose)
{
    struct Delegate : Ombrix_AboutBoxDelegate {
        int closes = 0;
        void close_OmbrixAboutBox() override { ++closes; }
    } delegate;
    Ombrix_AboutBox about(AppBundle(), &delegate);
    ASSERT_NE(about.window(), nullptr) << about.loadError();
    EXPECT_EQ(find<QLabel>(about, "lblVersion")->text(), "Ombrix Version 1.0.0");
    EXPECT_TRUE(find<QLabel>(about, "lblCopyright")->text().contains("KORVALUX"));
    EXPECT_TRUE(find<QPlainTextEdit>(about, "txvLicence")->toPlainText().startsWith("Ombrix tethering software."));
    EXPECT_EQ(find<QPushButton>(about, "btnClose")->text(), "Close");
    about.showWindow();
    // One click has to hide the window and tell the delegate exactly once.
    find<QPushButton>(about, "btnClose")->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(delegate.closes, 1);

    // A bundle without name or version shows the format with empty parts.
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("Bare.bundle/Contents/Resources"));
    std::filesystem::copy(AppBundle().resourcesPath() + "/Ombrix_AboutBox.ui",
                          dir.file("Bare.bundle/Contents/Resources/"));
    host::Bundle* bare = host::Bundle::open(dir.file("Bare.bundle"));
    ASSERT_NE(bare, nullptr);
    {
        Ombrix_AboutBox empty(*bare);
        ASSERT_NE(empty.window(), nullptr);
        // The full text is name, " Version " and version; with both ends empty just the middle,
        // blanks included, remains.
        EXPECT_EQ(find<QLabel>(empty, "lblVersion")->text(), " Version ");
        EXPECT_EQ(find<QLabel>(empty, "lblCopyright")->text(), "");
    }
    // Comes after the inner scope, because the about box was built on this bundle and has to be
    // gone before it is released.
    bare->release();
}

TEST(Balloon, SitsTopRightAndHidesFiveSecondsAfterTheLastShow)
{
    // The origin is the area's left edge plus its width minus the balloon's, at the area's top: 0
    // + 1440 - 320 = 1120, 70 + 1370 - 320 = 1120, and 1440 + 1920 - 300 = 3060.
    EXPECT_EQ(BalloonOrigin(QRect(0, 25, 1440, 875), QSize(320, 80)), QPoint(1120, 25));
    EXPECT_EQ(BalloonOrigin(QRect(70, 0, 1370, 900), QSize(320, 80)), QPoint(1120, 0)) << "dock on the left";
    EXPECT_EQ(BalloonOrigin(QRect(1440, 0, 1920, 1080), QSize(300, 60)), QPoint(3060, 0)) << "second screen";

    NotificationWindowController balloon(AppBundle());
    ASSERT_NE(balloon.window(), nullptr) << balloon.loadError();
    EXPECT_EQ(find<QLabel>(balloon, "lblTitle")->text(), "Pictures not transferred");
    EXPECT_FALSE(find<QLabel>(balloon, "imgIcon")->pixmap().isNull());
    balloon.resetTimer();
    balloon.showNotify(true);
    EXPECT_TRUE(balloon.isVisible());
    QScreen* screen = QGuiApplication::primaryScreen();
    // Qt's right() is left + width - 1 for both rectangles, so equal values mean that the frame
    // ends on the last usable column.
    EXPECT_EQ(balloon.window()->frameGeometry().topRight().x(), screen->availableGeometry().right());
    EXPECT_EQ(balloon.window()->frameGeometry().top(), screen->availableGeometry().top());
    QTimer* first = balloon.hideTimer();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isSingleShot());
    EXPECT_EQ(first->interval(), NotificationWindowController::kHideDelayMs);
    // After 300 of the 5000 ms about 4700 are left, below the 4800 tested for; above 4800 again
    // after the second resetTimer() means that the count started anew.
    QTest::qWait(300);
    EXPECT_LT(first->remainingTime(), 4800);
    balloon.resetTimer();  // a second show restarts the count
    // The timer is asked for again instead of going through first, which may be stale if the reset
    // made a new one.
    EXPECT_GT(balloon.hideTimer()->remainingTime(), 4800);
    balloon.showNotify(false);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_NE(balloon.hideTimer(), nullptr) << "a hide leaves the timer";
    balloon.showNotify(true);
    // Called directly in place of waiting five seconds. Running out hides the balloon and drops
    // the timer, unlike the plain hide above.
    balloon.onTimer();
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_EQ(balloon.hideTimer(), nullptr);
}

TEST(Controls, ImageButtonStatesAndTheAddressValidatorInUse)
{
    QPixmap normal(8, 8), hover(8, 8), pressed(8, 8);
    normal.fill(Qt::red), hover.fill(Qt::green), pressed.fill(Qt::blue);
    QWidget parent;
    CButton button(&parent);
    // The order is normal, hover, pressed, disabled; the last is left empty to see what a missing
    // image does.
    button.setButtonImages({normal, hover, pressed, QPixmap()});
    EXPECT_EQ(button.shownImage(), CButton::Normal);
    button.setEnabled(false);
    EXPECT_EQ(button.shownImage(), CButton::Disabled);
    EXPECT_TRUE(button.icon().isNull()) << "a missing disabled image shows none";
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // sendEvent delivers the event before it returns, so the state can be checked without a real
    // pointer or a shown window.
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.shownImage(), CButton::Disabled) << "hovering a disabled button";
    EXPECT_FALSE(button.isPointerInside());
    button.setEnabled(true);
    // Normal, not Hover: the enter event that came while the button was disabled was not
    // remembered, so it takes a new one to light it.
    EXPECT_EQ(button.shownImage(), CButton::Normal);
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.shownImage(), CButton::Hover);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.shownImage(), CButton::Normal);

    CButton named(&parent);
    // The file for the disabled state does not exist, which must not keep the normal image from
    // loading.
    named.setButtonFileNames(AppBundle(), "EX_N.png", "EX_H.png", "EX_P.png", "NO_SUCH.png");
    EXPECT_FALSE(named.icon().isNull());

    Ombrix_CustomView view;
    view.resize(40, 30);
    // grab() paints the view into an image without showing it; (20, 15) is the middle of its 40 by
    // 30 pixels.
    QImage shot = view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 15)), QColor(81, 81, 81));
    // An alpha of 0 means that nothing was painted in the corner.
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << "rounded corner";
    IntervalBaseView black;
    black.resize(10, 10);
    EXPECT_EQ(QColor(black.grab().toImage().pixel(5, 5)), QColor(0, 0, 0));
}

// Every label, check box, radio and button of every window shows its whole text in the default font.
TEST(Layouts, EveryTextFitsItsControl)
{
    MemorySettings settings;
    // Filled fields and shortcuts, so the preferences are measured with real content.
    settings.record = sampleRecord();
    SetupWindowController preferences(AppBundle(), &settings, &settings, nullptr);
    Ombrix_AboutBox about(AppBundle());
    NotificationWindowController balloon(AppBundle());
    // No camera is given, so the window is measured with the texts it has without one.
    Ombrix_CameraStatus status(AppBundle(), nullptr);
    std::vector<host::ui::WindowController*> windows{&preferences, &about, &balloon, &status};
    for (host::ui::WindowController* w : windows) {
        ASSERT_NE(w->window(), nullptr) << w->layoutName();
        w->showWindow();
        // Uses outlet() and not find(), as a window without tabs is no failure here; it is then
        // gone through as a single page.
        auto* tabs = w->outlet<QTabWidget>("tabFileType");
        if (tabs) {
            // Lets the pending layout work run, as sizes read before it could be out of date.
            QApplication::processEvents();
            EXPECT_LE(tabs->tabBar()->tabRect(tabs->count() - 1).right(), tabs->tabBar()->width()) << "every tab shows";
        }
        for (int tab = 0; tab < (tabs ? tabs->count() : 1); ++tab) {
            if (tabs)
                tabs->setCurrentIndex(tab);
            QApplication::processEvents();
            for (QLabel* label : w->window()->findChildren<QLabel*>()) {
                // Labels on the pages behind are not visible, so each is measured while its own
                // tab is in front. Warnings that are hidden are left out.
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                const QFontMetrics metrics(label->font());
                const QRect inside = label->contentsRect();
                // A wrapped label can run out of height, so the height its text needs at the
                // present width is compared. Without wrapping the width is what counts, measured
                // for each line apart.
                if (label->wordWrap())
                    EXPECT_LE(label->heightForWidth(inside.width()), label->height())
                        << w->layoutName() << " " << label->objectName().toStdString();
                else
                    for (const QString& line : label->text().split('\n'))
                        EXPECT_LE(metrics.horizontalAdvance(line), inside.width())
                            << w->layoutName() << " " << label->objectName().toStdString();
            }
            // Check boxes, radios and push buttons share this base class, so one loop covers them.
            for (QAbstractButton* button : w->window()->findChildren<QAbstractButton*>()) {
                if (!button->isVisible() || button->text().isEmpty())
                    continue;
                // The size hint includes the frame or the box beside the text, so it asks for more
                // than the width of the letters.
                EXPECT_LE(button->sizeHint().width(), button->width())
                    << w->layoutName() << " " << button->objectName().toStdString();
            }
        }
        w->close();
    }
}

}  // namespace
