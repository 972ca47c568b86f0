#pragma once
// The application's face in the menu bar: the status item with its animated icon and tool tip, its menu, the
// windows the menu opens, the save-folder panel shared by every request, the settings backup and restore, and
// the listener through which the camera session reports connection, transfers and folder requests.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPixmap>

#include "host/ui/MainCalls.h"
#include "ravel/IRavel_Property.h"
#include "ui/AboutBox.h"
#include "ui/CameraStatusWindow.h"
#include "ui/SettingsBackup.h"
#include "ui/SetupWindowController.h"

namespace host {
class Bundle;
}
namespace host::ui {
class FilePanel;
class StatusItem;
}  // namespace host::ui
class NotificationWindowController;
class QTimer;

// What the status menu needs of the camera session.
class StatusMenuCamera : public CameraStatusSource, public SettingsTransferCamera {
public:
    virtual bool DescribesProperty(const char* name) = 0;
    virtual bool IsCameraConnect() = 0;
    virtual long GetOpenExCameraMode() = 0;  // bit 0x4: the camera's settings can be backed up
    virtual bool IsQM1() = 0;
    virtual bool IsBackupSettingsSupport() = 0;
    virtual void SetMonitorProperties(const std::vector<std::string>& names) = 0;
    // The session's settings interface, and a new one of the window's own (released by the caller).
    virtual IRavel_Property* SessionSettings() = 0;
    virtual IRavel_Property* CreateSettingsInterface() = 0;
    // Where the tether service keeps the pictures it could not save before it stopped; empty when unknown.
    virtual std::string RecoveryFolder() { return {}; }
    // The file the picture announced by event 102 was saved as, while the listeners run; empty for a preview.
    virtual std::string AnnouncedSavedPath() { return {}; }
};

// The balloons the menu shows for the tether service's events, by the keys of their texts.
struct BalloonKeys {
    const char* title;
    const char* text;
};
constexpr BalloonKeys kSkippedBalloon{"BalloonTipTitle", "BalloonTipMsg"};                // pictures not transferred
constexpr BalloonKeys kRecoveredBalloon{"BalloonRecoveredTitle", "BalloonRecoveredMsg"};  // pictures kept
// A balloon's text, its %@ (the recovery folder) filled in.
QString BalloonText(host::Bundle& bundle, const BalloonKeys& balloon, const QString& argument);

enum StatusMenuTag : int {
    kTagSelectFolder = 101,
    kTagShowWindow,
    kTagPreferences,
    kTagBackup,
    kTagRestore,
    kTagAbout,
    kTagExit
};
constexpr std::uint64_t kAppStatusExiting = 0x1, kAppStatusSaving = 0x2;
constexpr std::uint64_t kOpenModeBackup = 0x4;

// Whether a menu item is enabled. While a save is in progress only the folder choice and Exit stay usable (a
// save that keeps failing must not lock the user out); while exiting nothing is.
bool StatusMenuItemEnabled(int tag, std::uint64_t appStatus, long openExCameraMode, bool isQM1, bool backupSupport);
// The icon after icon index in the connected animation: 1, 2, 3, 1, ...
int NextStatusIconIndex(int index, int iconCount);
// The camera properties the status menu has the session watch, in order (a panel host puts its panels' after them).
const std::vector<std::string>& StatusMenuWatchedProperties();

class StatusMenuController : public SetupWindowControllerDelegate,
                             public Ombrix_AboutBoxDelegate,
                             public Ombrix_CameraStatusDeleagte {
public:
    static constexpr int kIconIntervalMs = 800;

    // exitHandler runs the application's shutdown (on a global queue) once Exit was chosen.
    StatusMenuController(host::Bundle& bundle, StatusMenuCamera* camera, std::function<void()> exitHandler);
    ~StatusMenuController() override;

    host::ui::StatusItem& statusItem();
    std::uint64_t appStatus() const { return m_appStatus.load(); }
    bool IsExistAppStatus(std::uint64_t mask) const { return (m_appStatus.load() & mask) != 0; }
    int currentIconIndex() const { return m_currentIconIndex; }
    bool isIconTimerRunning() const;
    bool validateMenuItem(int tag) const;

    void cameraConnect();
    void cameraDisconnect();
    void onIconRefreshTimer();
    void setStatusIcon(int index);
    void selectOBDestFolder();
    void showOmbrixUI();
    void showProperty();   // opens the preferences window unless it is open
    void showSetUpMenu();  // shows the open preferences window, or opens it
    void showOmbrixAbout();
    void selectOBBackup();
    void selectOBRestore();
    void exitOmbrix();

    // Asks for a save folder. With a waiter, *result becomes 1 once the user chose a usable folder, else 0, and
    // done() runs when the panel closed. Any thread; the panel runs on the main thread.
    void selectSaveFolder(std::function<void(long result)> done);
    // The saves no longer need an answer: every waiter sees 0, and a panel opened only for the requests
    // closes. Any thread.
    void withdrawFolderRequests();
    static long StatusMenuCallback(RSDK_HANDLE camera, long code, void* context);

    Ombrix_CameraStatus* cameraStatus() const { return m_cameraStatus.get(); }
    SetupWindowController* setupWindow() const { return m_setup.get(); }
    Ombrix_AboutBox* aboutBox() const { return m_about.get(); }
    NotificationWindowController* notification() const { return m_notify.get(); }
    host::ui::FilePanel* folderPanel() const { return m_folderPanel.get(); }
    host::ui::FilePanel* backupPanel() const { return m_backupPanel.get(); }
    host::ui::FilePanel* restorePanel() const { return m_restorePanel.get(); }

    // Delegates of the windows.
    void closeSetupWindowController(bool saved) override;
    void close_OmbrixAboutBox() override;
    void closeOBCameraStatus() override;

private:
    // Runs block on the main queue while the menu lives; closeOnMain, for a block that closes a window, only once
    // no modal loop runs there, so that no window goes while a modal of its own is still on the stack.
    void onMain(std::function<void()> block) const;
    void closeOnMain(std::function<void()> block) const;
    void updateMenu();
    void openFolderPanel();
    void folderPanelDone(const std::optional<std::vector<std::string>>& chosen);
    // The balloon, created the first time, with the given texts; a %@ in the text becomes argument.
    void showBalloon(const BalloonKeys& balloon, const QString& argument);
    void closeBackupPanels();
    void runTransfer(std::function<std::string()> transfer);

    host::Bundle& m_bundle;
    StatusMenuCamera* m_camera;
    std::function<void()> m_exitHandler;
    std::unique_ptr<host::ui::StatusItem> m_statusItem;
    std::vector<QPixmap> m_icons;
    int m_currentIconIndex = 0;
    QTimer* m_iconTimer = nullptr;
    std::shared_ptr<std::atomic<bool>> m_tickBusy;
    std::atomic<std::uint64_t> m_appStatus{0};
    std::unique_ptr<Ombrix_CameraStatus> m_cameraStatus;
    std::unique_ptr<SetupWindowController> m_setup;
    IRavel_Property* m_setupSettings = nullptr;
    std::unique_ptr<Ombrix_AboutBox> m_about;
    std::unique_ptr<NotificationWindowController> m_notify;
    std::unique_ptr<host::ui::FilePanel> m_backupPanel, m_restorePanel, m_folderPanel;
    std::mutex m_panelLock;
    std::vector<std::function<void(long)>> m_folderWaiters;
    bool m_folderPanelOpen = false;         // a panel is open or about to open
    bool m_folderPanelShown = false;        // the open panel is up on the main thread
    bool m_folderPanelForRequests = false;  // opened by the saving threads' requests, not by the user
    host::ui::Lifetime m_lifetime;          // ended first when the menu goes
};
