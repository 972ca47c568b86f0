// Renders every window of the application in representative states, and the status menu, into PNG files so that
// a person can look at them. Usage: ombrix_windowshots DIR [APP_BUNDLE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "host/Bundle.h"
#include "host/RunLoop.h"
#include "host/ui/Application.h"
#include "host/ui/Localized.h"
#include "host/ui/StatusItem.h"
#include "platform/CCapsShutterSpeed.h"
#include "ui/AboutBox.h"
#include "ui/ApplicationPanel.h"
#include "ui/CameraStatusWindow.h"
#include "ui/Controls.h"
#include "ui/NotificationWindow.h"
#include "ui/SetupWindowController.h"
#include "ui/StatusMenuController.h"

namespace {

std::string g_dir;
// Counts the pictures that were really saved; the exit status of main depends on it.
int g_written = 0;

// Gives the main run loop 20 short turns, so that layout, painting and queued work started by a
// window get done before a picture is taken. Several turns are used because one event can queue
// another.
void settle()
{
    for (int i = 0; i < 20; ++i)
        host::RunLoop::main().runFor(0.01);
}

// Lets pending work finish, then has the widget paint itself into an image. No screen is read, so
// this also works on the offscreen platform. A picture that cannot be saved is reported on
// standard error and not counted, and the run goes on with the next one.
void shoot(QWidget* widget, const std::string& name)
{
    settle();
    const std::string path = g_dir + "/" + name + ".png";
    if (widget->grab().save(QString::fromStdString(path))) {
        std::printf("%s\n", path.c_str());
        ++g_written;
    } else {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }
}

struct Settings : IRavel_Property {
    // Holds the settings in memory: WriteProperty copies a whole record in and ReadProperty copies
    // it out, both returning 0. The reference counts are constants because the objects are locals
    // of main, so a release must not delete them.
    _RAVEL_PROPERTY record{};
    long addref() override { return 1; }
    long release() override { return 0; }
    long WriteProperty(_RAVEL_PROPERTY* r) override { return record = *r, 0; }
    long ReadProperty(_RAVEL_PROPERTY* r) override { return *r = record, 0; }
};

// A connected camera with values, for the status window and the status menu.
struct ShownCamera : StatusMenuCamera {
    // Drives GetDeviceInfo, IsCameraConnect and GetOpenExCameraMode together, so that they agree
    // on whether a camera is there.
    bool connected = true;
    // Not owned, and null unless main sets it. SessionSettings and CreateSettingsInterface both
    // hand out this same object, so it has to outlive the camera and its users.
    Settings* settings = nullptr;
    // JPEG bytes for AnnouncedThumbnail; empty until main fills it for the capture picture.
    std::vector<std::uint8_t> thumbnail;
    // Listeners are dropped and nothing is ever announced through them. Main therefore calls
    // updateBufferStatus and imageCaptured on the window itself.
    void AddNotifyListener(void*, NotifyProc, void*) override {}
    void RemoveNotifyListener(void*) override {}
    long GetDeviceInfo(RSDK_DeviceInformation* out) override
    {
        if (!connected)
            return -4;
        std::strcpy(out->strManufacturer, "KORVALUX");
        std::strcpy(out->strModelName, "Q-M3");
        return 0;
    }
    void ReadCameraCondition() override {}
    long GetDeviceProps(DevicePropValueMap& values) override
    {
        // The shutter speed is the code in the middle row of the shared table, so it is a code the
        // table knows whatever its length. The other values are fixed, which keeps the pictures
        // comparable from run to run.
        const std::pair<const char*, long> shown[] = {
            {"ShutterSpeed",
             static_cast<long>(CCapsShutterSpeed::Shared().Rows()[CCapsShutterSpeed::kRowCount / 2].code)},
            {"Aperture", 560},
            {"Sensitivity", 800},
            {"ExposureBias", -40},
            {"WBMode", 4},
            {"WBColorTemp", 5500}};
        for (auto [name, value] : shown) {
            values[name].SetLong(value);
            values[name].m_lResult = 0;
        }
        return 0;
    }
    std::vector<long> GetSupportedColorTemperatures() override { return {5000, 5500}; }
    bool IsExtendedPropertyModel() override { return false; }
    long GetAutoWBType() override { return 1; }
    void GetBufferCapacity(long* current, long* maximum) override { *current = 5, *maximum = 12; }
    std::vector<std::uint8_t> AnnouncedThumbnail(bool* preview) override { return *preview = false, thumbnail; }
    long SetForceMode(bool, long) override { return 0; }
    long SetAppCameraPriorityMode(long, long) override { return 0; }
    void EnterCriticalSectionForBackup(int) override {}
    void LeaveCriticalSectionForBackup(int) override {}
    // There are no backup settings here: the call sets the size to 0 and fails, so no caller is
    // left with an old size. SetBackupSettings fails in the same way.
    long GetBackupSettings(std::uint8_t*, long* size, long) override { return *size = 0, -1; }
    long SetBackupSettings(const std::uint8_t*, long, long, long*) override { return -1; }
    long CheckSettingsFormat(const std::uint8_t*, std::uint64_t) override { return 0; }
    bool DescribesProperty(const char*) override { return false; }
    bool IsCameraConnect() override { return connected; }
    long GetOpenExCameraMode() override { return connected ? 0x5 : 0; }
    bool IsQM1() override { return false; }
    bool IsBackupSettingsSupport() override { return false; }
    void SetMonitorProperties(const std::vector<std::string>&) override {}
    IRavel_Property* SessionSettings() override { return settings; }
    IRavel_Property* CreateSettingsInterface() override { return settings; }
};

std::vector<std::uint8_t> samplePicture()
{
    // The scene is drawn in code, so the tool needs no picture file and the thumbnail is the same
    // on each run.
    QImage image(320, 213, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 213);
    sky.setColorAt(0, QColor(90, 150, 220));
    sky.setColorAt(1, QColor(230, 200, 150));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(60, 110, 60));
    painter.setPen(Qt::NoPen);
    // Both ellipses are centred below the picture's lower edge at 213, so only their tops show, as
    // hills. This one reaches up to y = 260 - 110 = 150, the next one to 270 - 100 = 170.
    painter.drawEllipse(QPoint(80, 260), 200, 110);
    painter.drawEllipse(QPoint(280, 270), 180, 100);
    // Painting has to be over before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return {bytes.begin(), bytes.end()};
}

_RAVEL_PROPERTY sampleSettings()
{
    // Starts with all fields zero, so whatever is not set below reads as off, zero or an empty
    // string.
    _RAVEL_PROPERTY r{};
    r.boTransferJPEG = r.boTransferRAW = r.boCardRAW = true;
    r.connectType = 0x21;
    r.wifiDetectionMethod = 1;
    std::strcpy(r.ptchCameraIPAddress, "192.168.0.10");
    std::strcpy(r.ptchStorageSavePath, "/home/user/Pictures/KORVALUX/Sequential");
    std::strcpy(r.ptchJPEGAppPath, "/opt/viewer/Viewer.app/Contents/MacOS/Viewer");
    const char* keys[] = {"Shoot", "AFShoot", "LiveView", "ZoomIn", "ZoomOut"};
    const char* values[] = {"⌘S", "⇧⌘S", "⌘L", "⌘+", "⌘-"};
    // Fills all 32 entries by repeating the five pairs: entry 5 is "Shoot" again and entry 31 is
    // "AFShoot". Only entry 1 is marked read-only, so the shortcuts tab shows both kinds of row.
    for (int i = 0; i < 32; ++i) {
        _SHORTCUT_INFO entry{};
        std::snprintf(entry.sKey, 64, "%s", keys[i % 5]);
        // The limit of 64 counts bytes with the terminator, not characters. The key symbols take
        // three bytes each in UTF-8, so "⇧⌘S" needs seven.
        std::snprintf(entry.sValue, 64, "%s", values[i % 5]);
        entry.sLinkageFunction = 32;
        entry.sReadOnly = i == 1;
        SetShortcutEntry(r, static_cast<std::size_t>(i), entry);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [APP_BUNDLE]\n", argv[0]);
        return 2;
    }
    g_dir = argv[1];
    // Makes missing parent folders too and accepts a folder that already exists.
    std::filesystem::create_directories(g_dir);
    // Has to exist before the first widget is made. The offscreen platform lets the tool run on a
    // machine without a display.
    host::ui::Application app({"Ombrix", "-platform", "offscreen"});
    RegisterOmbrixWidgetClasses();
    host::Bundle* bundle = host::Bundle::open(argc > 2 ? argv[2] : OMBRIX_APP_DIR);
    if (!bundle) {
        std::fprintf(stderr, "no application bundle\n");
        return 1;
    }

    {
        // Each group of windows has a block of its own, so it is gone before the next one is
        // built. Inside a block the settings or camera is declared before the window that points
        // to it: locals are destroyed in reverse order, so the window goes first.
        Settings settings;
        settings.record = sampleSettings();
        SetupWindowController preferences(*bundle, &settings, &settings, nullptr);
        preferences.showWindow();
        auto* tabs = preferences.outlet<QTabWidget>("tabFileType");
        // File names in tab order. The loop runs to the tab count of the window, so this list has
        // to hold an entry for each tab.
        const char* names[] = {"connection", "file-type",   "sequential", "histogram",
                               "live-view",  "linked-apps", "shortcuts"};
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            shoot(preferences.window(), std::string("preferences-") + names[i]);
        }
        // The linked-applications tab with both warnings up.
        if (tabs) {
            // Index 5 is the tab called "linked-apps" in the list above.
            tabs->setCurrentIndex(5);
            for (const char* label : {"lblLinkSoftwareVersionWarningMessage", "lblLinkSoftwareSetWarningMessage"})
                if (auto* warning = preferences.outlet<QLabel>(label)) {
                    // Only the version message has its "%@" replaced, here with a sample
                    // application name; the other text is shown as it is.
                    warning->setText(std::strstr(label, "Version")
                                         ? preferences.localized("SETUP_LINKAPPS_VNT_VersionWarningMessage")
                                               .replace(QLatin1String("%@"), QStringLiteral("Converter.app"))
                                         : preferences.localized("SETUP_LINKAPPS_VNT_SetWarningMessage"));
                    warning->show();
                }
            shoot(preferences.window(), "preferences-linked-apps-warnings");
        }
    }
    {
        ShownCamera none;
        // Set before the window is built, so the window sees no camera from the start.
        none.connected = false;
        Ombrix_CameraStatus status(*bundle, &none);
        status.showWindow();
        shoot(status.window(), "status-no-camera");
    }
    {
        ShownCamera camera;
        Ombrix_CameraStatus status(*bundle, &camera);
        status.showWindow();
        settle();
        // Called by hand after the window has settled, as no listener will do it; the camera
        // reports 5 of 12.
        status.updateBufferStatus();
        shoot(status.window(), "status-connected");
        // The picture has to be in place before the capture is announced, so that a window asking
        // for the thumbnail then gets it.
        camera.thumbnail = samplePicture();
        status.imageCaptured();
        shoot(status.window(), "status-capture");
    }
    {
        // The Browse panel of the linked applications, on a folder with an application bundle and a plain program.
        char folder[] = "/tmp/ombrix-windowshots-XXXXXX";
        // mkdtemp writes the final name over the X characters, which is why folder is a writable
        // array and not a pointer to a literal. If no folder can be made, only this picture is
        // left out.
        if (mkdtemp(folder)) {
            const std::string apps = folder;
            std::filesystem::create_directories(apps + "/Viewer.app/Contents/MacOS");
            std::filesystem::create_directories(apps + "/Pictures");
            // Makes the folder look like an application: the property list names the executable,
            // which is created below in Contents/MacOS.
            std::FILE* info = std::fopen((apps + "/Viewer.app/Contents/Info.plist").c_str(), "w");
            if (info) {
                std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>"
                           "CFBundleExecutable</key><string>Viewer</string></dict></plist>\n",
                           info);
                std::fclose(info);
            }
            for (const std::string& program : {apps + "/Viewer.app/Contents/MacOS/Viewer", apps + "/raw-viewer"}) {
                if (std::FILE* f = std::fopen(program.c_str(), "w"))
                    std::fclose(f);
                // The programs are empty files; the execute permission is what sets them apart
                // from ordinary documents.
                std::filesystem::permissions(program, std::filesystem::perms::owner_all);
            }
            ApplicationPanel panel(host::ui::WindowLevel::Status);
            QFileDialog* dialog = panel.panel().dialog();
            dialog->setDirectory(QString::fromStdString(apps));
            dialog->show();
            // Qt's file dialog reads a folder in the background, so the list needs more time than
            // the single settle inside shoot gives it.
            for (int i = 0; i < 20; ++i)
                settle();
            shoot(dialog, "panel-link-application");
            // The dialog is hidden before the folder it shows is deleted.
            dialog->hide();
            std::filesystem::remove_all(apps);
        }
    }
    {
        Ombrix_AboutBox about(*bundle);
        about.showWindow();
        shoot(about.window(), "about");
    }
    {
        NotificationWindowController balloon(*bundle);
        balloon.showWindow();
        balloon.showNotify(true);
        shoot(balloon.window(), "balloon");
        // Changes the texts of the same balloon window, so the second picture also shows how it
        // copes with a long path.
        balloon.setTexts(
            balloon.localized("BalloonRecoveredTitle"),
            balloon.localized("BalloonRecoveredMsg")
                .replace(QLatin1String("%@"),
                         QStringLiteral("/home/user/.local/share/com.korvalux/KORVALUX Ombrix/Recovered")));
        balloon.showNotify(true);
        shoot(balloon.window(), "balloon-recovered");
    }
    {
        QMessageBox alert(QMessageBox::Information, QStringLiteral("Ombrix"),
                          host::ui::localizedText(*bundle, "OB_EXIT_MESSAGE"));
        alert.addButton(host::ui::localizedText(*bundle, "OB_EXIT_YES"), QMessageBox::AcceptRole);
        alert.addButton(host::ui::localizedText(*bundle, "OB_EXIT_NO"), QMessageBox::RejectRole);
        // show() returns at once, while exec() would wait for an answer that nobody gives here.
        alert.show();
        shoot(&alert, "alert-exit");
        QMessageBox error(QMessageBox::Warning, QStringLiteral("Ombrix"),
                          host::ui::localizedText(*bundle, "SETUP_CONNECTION_ERROR_IPADDRESS"));
        error.show();
        shoot(&error, "alert-address");
    }
    {
        // The status menu itself, as the status item shows it: with a camera, and without one (Backup and Restore
        // disabled).
        Settings settings;
        std::snprintf(settings.record.ptchStorageSavePath, sizeof settings.record.ptchStorageSavePath, "%s",
                      g_dir.c_str());  // a usable folder: no folder panel at start
        // A new camera and controller are made for each state, so nothing from the connected pass
        // is left in the menu of the second one.
        for (const bool connected : {true, false}) {
            ShownCamera camera;
            camera.connected = connected;
            camera.settings = &settings;
            StatusMenuController controller(*bundle, &camera, nullptr);
            settle();
            // Refreshes the status item after the controller has had time to start, and before its
            // menu is opened.
            controller.statusItem().update();
            QMenu& menu = controller.statusItem().menu();
            // popup() returns at once with the menu open; exec() would block until an item is
            // chosen.
            menu.popup(QPoint(0, 0));
            shoot(&menu, connected ? "status-menu" : "status-menu-no-camera");
            menu.hide();
            // Offscreen there is no tray: the status item is in its window of its own, as on a desktop without one.
            if (QWidget* window = controller.statusItem().window(); window && connected)
                shoot(window, "status-item-window");
        }
    }
    // Comes after the last block, since the windows and controllers above were given a reference
    // to the bundle.
    bundle->release();
    std::printf("%d pictures\n", g_written);
    // One saved picture is enough for status 0; single failures show only on standard error and in
    // the count.
    return g_written > 0 ? 0 : 1;
}
