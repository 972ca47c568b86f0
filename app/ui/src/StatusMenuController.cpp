/*
 * Runs the status menu: it builds the items, shows the camera's state as icon and tooltip, owns
 * the windows and panels, and answers the camera's notifications. Notifications may arrive on
 * other threads, so their window work is posted to the main thread through onMain or closeOnMain,
 * tied to m_lifetime. Folder requests share one panel: selectSaveFolder queues a waiter, and
 * folderPanelDone, withdrawFolderRequests or the destructor answers it, with m_panelLock guarding
 * the waiters and the panel flags. The timer's connection check and the settings transfers run
 * through RunWindowWork.
 */
#include "ui/StatusMenuController.h"

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <thread>

#include <QIcon>
#include <QTimer>

#include "host/Bundle.h"
#include "host/Dispatch.h"
#include "host/Photos.h"
#include "host/Thread.h"
#include "host/ui/Alert.h"
#include "host/ui/Images.h"
#include "host/ui/Localized.h"
#include "host/ui/Panels.h"
#include "host/ui/Quit.h"
#include "host/ui/StatusItem.h"
#include "notify/NotifyCodes.h"
#include "platform/DebugLog.h"
#include "platform/Destination.h"
#include "platform/TextFields.h"
#include "props/PropValueCodes.h"
#include "ui/NotificationWindow.h"
#include "ui/WindowWork.h"

// The checks are in order of precedence: exiting disables every item, and saving leaves only the
// folder choice and exit. Past those, only backup and restore depend on the camera.
bool StatusMenuItemEnabled(int tag, std::uint64_t appStatus, long openExCameraMode, bool isQM1, bool backupSupport)
{
    if (appStatus & kAppStatusExiting)
        return false;
    if (appStatus & kAppStatusSaving)
        return tag == kTagSelectFolder || tag == kTagExit;
    if (tag != kTagBackup && tag != kTagRestore)
        return true;
    if (!(openExCameraMode & kOpenModeBackup))
        return false;
    // A QM1 needs backup support as well as the open mode; for other cameras the mode is enough.
    return !isQM1 || backupSupport;
}

QString BalloonText(host::Bundle& bundle, const BalloonKeys& balloon, const QString& argument)
{
    return host::ui::localizedText(bundle, balloon.text).replace(QLatin1String("%@"), argument);
}

int NextStatusIconIndex(int index, int iconCount)
{
    // Icon 0 is left out of the cycle because it is the one shown without a camera. With four
    // icons the index runs 1, 2, 3, 1.
    const int next = index + 1;
    return next >= iconCount ? 1 : next;
}

const std::vector<std::string>& StatusMenuWatchedProperties()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<std::string> names = {"ShutterSpeed", "Aperture",    "Sensitivity", "ExposureBias",
                                                   "WBMode",       "WBColorTemp", "ForceMode"};
    return names;
}

StatusMenuController::StatusMenuController(host::Bundle& bundle, StatusMenuCamera* camera,
                                           std::function<void()> exitHandler)
    : m_bundle(bundle), m_camera(camera), m_exitHandler(std::move(exitHandler)),
      m_tickBusy(std::make_shared<std::atomic<bool>>(false))
{
    using host::photos::Authorization;
    const Authorization photos = host::photos::authorizationStatus();
    if (photos == Authorization::Restricted || photos == Authorization::Denied) {
        host::ui::Alert alert;
        alert.message = "写真アクセスが許可されていません。";
        host::ui::runAlert(alert);
    } else if (photos == Authorization::NotDetermined) {
        host::photos::requestAuthorization([](Authorization) {});
    }

    for (int i = 0; i < 4; ++i) {
        QPixmap icon = host::ui::bundleImage(m_bundle, "M32_" + std::to_string(i) + ".png");
        // A missing image still takes its place in the list, so an index always matches the number
        // in the file name.
        m_icons.push_back(icon.isNull() ? icon : icon.scaled(16, 16));
    }
    if (m_camera)
        m_camera->SetMonitorProperties(StatusMenuWatchedProperties());

    m_statusItem = std::make_unique<host::ui::StatusItem>();
    setStatusIcon(0);
    auto add = [this](const char* key, int tag, std::function<void()> action) {
        m_statusItem->addItem(host::ui::localizedText(m_bundle, key), tag, std::move(action));
    };
    add("MENU_OB_SELECT_DEST_FOLDER", kTagSelectFolder, [this] { selectOBDestFolder(); });
    add("MENU_OB_SHOW_WINDOW", kTagShowWindow, [this] { showOmbrixUI(); });
    add("MENU_OB_PREFERNCES", kTagPreferences, [this] { showProperty(); });
    m_statusItem->addSeparator();
    add("MENU_OB_BACKUP", kTagBackup, [this] { selectOBBackup(); });
    add("MENU_OB_RESTORE", kTagRestore, [this] { selectOBRestore(); });
    m_statusItem->addSeparator();
    add("MENU_OB_ABOUT", kTagAbout, [this] { showOmbrixAbout(); });
    m_statusItem->addSeparator();
    add("MENU_OB_EXIT", kTagExit, [this] { exitOmbrix(); });
    m_statusItem->setValidator([this](int tag) { return validateMenuItem(tag); });
    m_statusItem->show();

    // Shows the state of a camera that is present already; later changes come through the listener
    // added below.
    cameraConnect();
    if (m_camera)
        m_camera->AddNotifyListener(this, &StatusMenuController::StatusMenuCallback, this);

    _RAVEL_PROPERTY settings{};
    if (m_camera && m_camera->SessionSettings())
        m_camera->SessionSettings()->ReadProperty(&settings);
    const std::string folder = platform::fieldText(settings.ptchStorageSavePath);
    // CheckDestination returns 0 for a folder that can be used. An empty path or another result
    // asks the user for one, posted so that the constructor is done before it runs.
    if (folder.empty() || CheckDestination(folder) != 0) {
        onMain([this] { selectSaveFolder(nullptr); });
    }
}

StatusMenuController::~StatusMenuController()
{
    // Ended first, so that posted calls still in the queue do not reach members that are destroyed
    // below.
    m_lifetime.end();
    if (m_camera)
        m_camera->RemoveNotifyListener(this);
    delete m_iconTimer;
    m_cameraStatus.reset();
    // The setup window was given m_setupSettings, so it goes before the interface is released.
    m_setup.reset();
    if (m_setupSettings)
        m_setupSettings->release();
    m_about.reset();
    m_notify.reset();
    // A thread blocked in StatusMenuCallback would never wake if its waiter were dropped, so those
    // left are answered with 0, as for a cancelled panel. They are swapped out first and called
    // without the lock.
    std::vector<std::function<void(long)>> waiters;
    {
        std::lock_guard<std::mutex> hold(m_panelLock);
        waiters.swap(m_folderWaiters);
    }
    for (auto& done : waiters)
        if (done)
            done(0);
}

host::ui::StatusItem& StatusMenuController::statusItem() { return *m_statusItem; }

bool StatusMenuController::isIconTimerRunning() const { return m_iconTimer && m_iconTimer->isActive(); }

bool StatusMenuController::validateMenuItem(int tag) const
{
    // The camera is asked only for the two items that depend on it, and about backup support only
    // when it is a QM1. Other items pass neutral values that StatusMenuItemEnabled does not look
    // at.
    const bool backupItem = tag == kTagBackup || tag == kTagRestore;
    const long mode = backupItem && m_camera ? m_camera->GetOpenExCameraMode() : 0;
    const bool qm1 = backupItem && m_camera && m_camera->IsQM1();
    const bool support = qm1 && m_camera->IsBackupSettingsSupport();
    return StatusMenuItemEnabled(tag, m_appStatus.load(), mode, qm1, support);
}

void StatusMenuController::updateMenu() { m_statusItem->update(); }

void StatusMenuController::setStatusIcon(int index)
{
    // An index outside the icon list leaves the current image in place.
    if (index < 0 || index >= static_cast<int>(m_icons.size()))
        return;
    const QIcon icon(m_icons[static_cast<std::size_t>(index)]);
    m_statusItem->setImage(icon);
    m_statusItem->setAlternateImage(icon);
}

void StatusMenuController::onMain(std::function<void()> block) const { m_lifetime.mainCalls().async(std::move(block)); }

// For blocks that destroy windows or panels: the block is posted to the main queue and then goes
// through afterModalLoops, so that a window is not destroyed under a modal loop that still uses
// it. The lifetime's calls are captured by value, and guarded ties the block to them.
void StatusMenuController::closeOnMain(std::function<void()> block) const
{
    host::dispatch::async(host::dispatch::mainQueue(), [calls = m_lifetime.mainCalls(), block = std::move(block)] {
        host::ui::afterModalLoops(calls.guarded(block));
    });
}

// Static, so the controller comes in as context, the pointer given to AddNotifyListener. The
// result carries meaning only for NOTIFY_SAVE_FAILED: 1 when a folder was chosen, 0 otherwise. The
// other codes return 0 without waiting for the work they post.
long StatusMenuController::StatusMenuCallback(RSDK_HANDLE, long code, void* context)
{
    auto* menu = static_cast<StatusMenuController*>(context);
    switch (code) {
    case NOTIFY_DISCONNECTED: menu->cameraDisconnect(); return 0;
    case NOTIFY_CONNECTED: menu->cameraConnect(); return 0;
    case NOTIFY_SAVE_FAILED: {
        // The folder request waits here for the user's answer (the saves retry meanwhile); on the main thread that
        // wait could never end.
        if (host::isMainThread()) {
            debugmsg("StatusMenuCallback: folder request on the main thread refused");
            return 0;
        }
        struct Wait {
            std::mutex lock;
            std::condition_variable answered;
            bool done = false;
            long result = 0;
        };
        // Shared by this frame and the queued waiter, so the lock and the condition live until
        // both have finished with them.
        auto wait = std::make_shared<Wait>();
        menu->selectSaveFolder([wait](long result) {
            std::lock_guard<std::mutex> hold(wait->lock);
            wait->result = result;
            wait->done = true;
            wait->answered.notify_all();
        });
        std::unique_lock<std::mutex> hold(wait->lock);
        // The predicate covers an answer that came before the wait began, as well as a spurious
        // wake-up.
        wait->answered.wait(hold, [&] { return wait->done; });
        return wait->result;
    }
    // Runs on the notifying thread and is not posted, so blocked requests get their answer without
    // waiting for the main thread.
    case NOTIFY_SAVE_FOLDER_REQUEST_WITHDRAWN: menu->withdrawFolderRequests(); return 0;
    case NOTIFY_IMAGES_SKIPPED: menu->onMain([menu] { menu->showBalloon(kSkippedBalloon, QString()); }); return 0;
    case NOTIFY_PICTURES_RECOVERED: {
        const QString folder = QString::fromStdString(menu->m_camera ? menu->m_camera->RecoveryFolder() : "");
        menu->onMain([menu, folder] { menu->showBalloon(kRecoveredBalloon, folder); });
        return 0;
    }
    case NOTIFY_TRANSFER_RESUMED:
        menu->onMain([menu] {
            if (menu->m_notify)
                menu->m_notify->showNotify(false);
        });
        return 0;
    case NOTIFY_SAVE_BEGIN:
    case NOTIFY_SAVE_END:
        // The bit changes on the main thread together with the menu update, so the items are
        // validated against the new state.
        menu->onMain([menu, code] {
            if (code == NOTIFY_SAVE_BEGIN)
                menu->m_appStatus |= kAppStatusSaving;
            else
                menu->m_appStatus &= ~kAppStatusSaving;
            menu->updateMenu();
        });
        return 0;
    default: return 0;
    }
}

void StatusMenuController::cameraConnect()
{
    RSDK_DeviceInformation device{};
    // A camera that gives no device information counts as no camera. This is also the path for a
    // start without one.
    if (!m_camera || m_camera->GetDeviceInfo(&device) != 0) {
        closeOnMain([this] {
            m_statusItem->setToolTip(QStringLiteral("No Camera"));
            m_cameraStatus.reset();
            closeBackupPanels();
            updateMenu();
        });
        return;
    }
    if (m_camera->DescribesProperty("ForceMode"))
        m_camera->SetForceMode(false, 5000);
    m_camera->SetAppCameraPriorityMode(kPriorityCamera, 0);
    const QString tip = QStringLiteral("%1 %2").arg(QString::fromStdString(platform::fieldText(device.strManufacturer)),
                                                    QString::fromStdString(platform::fieldText(device.strModelName)));
    onMain([this, tip] {
        m_statusItem->setToolTip(tip);
        // A second connect while the timer runs updates only the tooltip and the menu; the icon
        // cycle goes on from where it is.
        if (!isIconTimerRunning()) {
            m_currentIconIndex = 1;
            setStatusIcon(1);
            if (!m_iconTimer) {
                // Created here, on the main thread, because a QTimer fires in the thread it
                // belongs to and needs that thread's event loop. It has no parent, so the
                // destructor deletes it.
                m_iconTimer = new QTimer;
                QObject::connect(m_iconTimer, &QTimer::timeout, [this] { onIconRefreshTimer(); });
            }
            m_iconTimer->start(kIconIntervalMs);
        }
        updateMenu();
    });
}

void StatusMenuController::cameraDisconnect()
{
    onMain([this] {
        // Only stopped, not deleted: the next connect starts the same timer again.
        if (m_iconTimer)
            m_iconTimer->stop();
        m_statusItem->setToolTip(QStringLiteral("No Camera"));
        setStatusIcon(0);
        closeBackupPanels();
        updateMenu();
    });
}

void StatusMenuController::onIconRefreshTimer()
{
    bool idle = false;
    // At most one connection check is under way. A tick that finds the last one unfinished is
    // dropped, so slow answers do not pile up work.
    if (!m_tickBusy->compare_exchange_strong(idle, true))
        return;
    std::shared_ptr<std::atomic<bool>> busy = m_tickBusy;
    // The flag and the camera pointer are copied, so the worker need not read members of a
    // controller that may be gone by then.
    StatusMenuCamera* camera = m_camera;
    RunWindowWork([this, calls = m_lifetime.mainCalls(), busy, camera] {
        const bool connected = camera && camera->IsCameraConnect();
        // The tick is free again even when the menu went meanwhile.
        host::dispatch::async(host::dispatch::mainQueue(), [this, calls, busy, connected] {
            busy->store(false);
            // Past this check the controller is still there; before it, nothing may be touched
            // through this.
            if (!calls.alive())
                return;
            if (connected) {
                m_currentIconIndex = NextStatusIconIndex(m_currentIconIndex, static_cast<int>(m_icons.size()));
                setStatusIcon(m_currentIconIndex);
            } else {
                setStatusIcon(0);
            }
        });
    });
}

void StatusMenuController::selectOBDestFolder() { selectSaveFolder(nullptr); }

// A null done is the user's own choice from the menu, with nobody waiting; otherwise done gets 1
// for an accepted folder and 0 if none was chosen. May be called from any thread, since only the
// state under m_panelLock is touched here and the panel is opened on the main thread.
void StatusMenuController::selectSaveFolder(std::function<void(long)> done)
{
    bool open = false;
    {
        std::lock_guard<std::mutex> hold(m_panelLock);
        const bool request = done != nullptr;
        if (done)
            m_folderWaiters.push_back(std::move(done));
        // The open flag is claimed under the lock, before a panel exists. Of two calls at the same
        // moment only the first posts openFolderPanel; the second just leaves its waiter for the
        // same panel.
        open = m_folderPanelOpen;
        m_folderPanelOpen = true;
        // A panel the user asked for stays when the requests are withdrawn.
        m_folderPanelForRequests = open ? m_folderPanelForRequests && request : request;
    }
    if (open)
        return;
    onMain([this] { openFolderPanel(); });
}

// Answers every queued request with 0, then deals with the panel. One on screen is cancelled on
// the main thread, one that was only posted is called off through the flags, and one the user
// asked for stays open.
void StatusMenuController::withdrawFolderRequests()
{
    std::vector<std::function<void(long)>> waiters;
    bool close = false;
    {
        std::lock_guard<std::mutex> hold(m_panelLock);
        waiters.swap(m_folderWaiters);
        if (m_folderPanelOpen && m_folderPanelForRequests) {
            close = m_folderPanelShown;
            if (!m_folderPanelShown)
                m_folderPanelOpen = m_folderPanelForRequests = false;  // withdrawn before it opened
        }
    }
    // Called after the lock is released, since a waiter takes its own lock and wakes another
    // thread.
    for (auto& done : waiters)
        done(0);
    if (!close)
        return;
    onMain([this] {
        {
            // Checked again because the state may have changed between the posting and this call.
            std::lock_guard<std::mutex> hold(m_panelLock);
            if (!m_folderPanelForRequests || !m_folderWaiters.empty())
                return;  // the user took the panel over, or a new request waits for it
        }
        if (m_folderPanel)
            m_folderPanel->cancel();
    });
}

void StatusMenuController::openFolderPanel()
{
    {
        std::lock_guard<std::mutex> hold(m_panelLock);
        // Every request was withdrawn before the panel could open, or an earlier open is up already.
        if (!m_folderPanelOpen || m_folderPanelShown)
            return;
        // Set in the same locked section as the check, so a withdrawal sees the panel either as
        // not yet opened, and clears the flags, or as shown, and cancels it.
        m_folderPanelShown = true;
    }
    // Read only for the folder in which the panel starts; without settings the path stays empty.
    _RAVEL_PROPERTY settings{};
    if (m_camera && m_camera->SessionSettings())
        m_camera->SessionSettings()->ReadProperty(&settings);
    host::ui::OpenPanelOptions options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.canCreateDirectories = true;
    options.message = host::ui::localizedText(m_bundle, "OB_APP_TITLE").toStdString();
    options.directory = platform::fieldText(settings.ptchStorageSavePath);
    options.level = host::ui::WindowLevel::ModalPanel;
    m_folderPanel = std::make_unique<host::ui::FilePanel>(options);
    m_folderPanel->begin(
        m_lifetime.mainCalls().guarded([this](const host::ui::PanelResult& chosen) { folderPanelDone(chosen); }));
    m_folderPanel->orderFront();
    Ombrix_CameraStatus::orderFrontAlartExit();
}

// Three outcomes: a cancelled panel gives the waiters 0, an accepted folder is stored and gives 1,
// and a refused folder gives 0 and then brings up the alert and a new panel.
void StatusMenuController::folderPanelDone(const host::ui::PanelResult& chosen)
{
    long result = 0;
    bool again = false;
    if (chosen && !chosen->empty()) {
        const std::string folder = chosen->front();
        // The length must stay below RAVEL_PATH_TEXT so that the terminator fits as well.
        if (folder.size() < RAVEL_PATH_TEXT && CheckDestination(folder) == 0) {
            _RAVEL_PROPERTY settings{};
            IRavel_Property* store = m_camera ? m_camera->SessionSettings() : nullptr;
            if (store) {
                // The whole record is read first, because the whole record is written back and
                // only the path should change.
                store->ReadProperty(&settings);
                // The zero fill leaves no tail of a longer old path behind a shorter new one.
                std::memset(settings.ptchStorageSavePath, 0, sizeof settings.ptchStorageSavePath);
                platform::copyTextField(settings.ptchStorageSavePath, folder);
                store->WriteProperty(&settings);
            }
            result = 1;
        } else {
            again = true;
        }
    }
    std::vector<std::function<void(long)>> waiters;
    {
        std::lock_guard<std::mutex> hold(m_panelLock);
        // Waiters and flags change in one locked section. A request that comes later finds the
        // panel closed and opens its own, instead of queuing for one that has already answered.
        waiters.swap(m_folderWaiters);
        m_folderPanelOpen = m_folderPanelShown = m_folderPanelForRequests = false;
    }
    m_folderPanel.reset();
    // Called without m_panelLock: it is not recursive, so a waiter that asked for a folder again
    // would block on it.
    for (auto& done : waiters)
        done(result);
    if (again) {
        // The waiters have their 0 by now and do not wait for the alert. The new panel is opened
        // with a null done and so counts as the user's own, which a later withdrawal leaves open.
        onMain([this] {
            host::ui::Alert alert;
            alert.message = host::ui::localizedText(m_bundle, "OB_ERROR_FOLDER").toStdString();
            alert.style = host::ui::AlertStyle::Informational;
            host::ui::runAlert(alert);
            selectSaveFolder(nullptr);
        });
    }
}

void StatusMenuController::showBalloon(const BalloonKeys& balloon, const QString& argument)
{
    // One notification window serves all balloons: it is created for the first and then gets new
    // texts.
    if (!m_notify) {
        m_notify = std::make_unique<NotificationWindowController>(m_bundle);
        m_notify->setLevel(host::ui::WindowLevel::Status);
        m_notify->showWindow();
    }
    m_notify->setTexts(host::ui::localizedText(m_bundle, balloon.title), BalloonText(m_bundle, balloon, argument));
    m_notify->resetTimer();
    m_notify->showNotify(true);
}

void StatusMenuController::showOmbrixUI()
{
    // Created on first use, and again after cameraConnect has dropped it for want of a camera.
    if (!m_cameraStatus) {
        m_cameraStatus = std::make_unique<Ombrix_CameraStatus>(m_bundle, m_camera);
        m_cameraStatus->setOBdelegate(this);
    }
    m_cameraStatus->setLevel(host::ui::WindowLevel::ModalPanel);
    m_cameraStatus->showWindow();
}

void StatusMenuController::showSetUpMenu()
{
    if (m_setup)
        m_setup->showWindow();
    else
        showProperty();
}

void StatusMenuController::showProperty()
{
    // One setup window at a time: a second call would replace m_setupSettings while the open
    // window still uses it.
    if (m_setup)
        return;
    // This interface belongs to the controller and is released when the window goes, here or in
    // the destructor. SessionSettings, by contrast, is only passed on.
    m_setupSettings = m_camera ? m_camera->CreateSettingsInterface() : nullptr;
    m_setup = std::make_unique<SetupWindowController>(m_bundle, m_setupSettings,
                                                      m_camera ? m_camera->SessionSettings() : nullptr, this, m_camera);
    m_setup->setLevel(host::ui::WindowLevel::Status);
    m_setup->showWindow();
}

void StatusMenuController::closeSetupWindowController(bool)
{
    // The window may still be inside its own close: let it finish before it goes.
    closeOnMain([this] {
        // The window goes before the interface it uses. The pointer is then cleared, so the
        // destructor does not release it a second time.
        m_setup.reset();
        if (m_setupSettings)
            m_setupSettings->release();
        m_setupSettings = nullptr;
    });
}

void StatusMenuController::showOmbrixAbout()
{
    if (!m_about)
        m_about = std::make_unique<Ombrix_AboutBox>(m_bundle, this);
    m_about->setLevel(host::ui::WindowLevel::Floating);
    m_about->showWindow();
}

void StatusMenuController::close_OmbrixAboutBox()
{
    closeOnMain([this] { m_about.reset(); });
}

// Closing the camera status window ends the application in the same way as the menu's exit item.
void StatusMenuController::closeOBCameraStatus() { exitOmbrix(); }

void StatusMenuController::exitOmbrix()
{
    // Removed first, so that the camera no longer calls this object while the windows close.
    if (m_camera)
        m_camera->RemoveNotifyListener(this);
    if (m_cameraStatus)
        m_cameraStatus->close();
    if (m_setup)
        m_setup->close();
    if (m_iconTimer)
        m_iconTimer->stop();
    // Set before the menu update, so that the validator now disables every item.
    m_appStatus |= kAppStatusExiting;
    updateMenu();
    // The handler runs on the global queue, so the menu action returns without waiting for it.
    if (m_exitHandler)
        host::dispatch::async(host::dispatch::globalQueue(), m_exitHandler);
}

void StatusMenuController::closeBackupPanels()
{
    m_backupPanel.reset();
    m_restorePanel.reset();
}

// The transfer returns the text key of an alert, or an empty string when there is nothing to tell.
// It runs off the main thread, and the alert comes back through the lifetime's calls. Only the
// bundle's address is captured, not the controller.
void StatusMenuController::runTransfer(std::function<std::string()> transfer)
{
    host::Bundle* bundle = &m_bundle;
    RunWindowWork([calls = m_lifetime.mainCalls(), bundle, transfer] {
        const std::string alertKey = transfer();
        if (alertKey.empty())
            return;
        calls.async([bundle, alertKey] {
            host::ui::Alert alert;
            alert.message = host::ui::localizedText(*bundle, alertKey).toStdString();
            host::ui::runAlert(alert);
        });
    });
}

void StatusMenuController::selectOBBackup()
{
    // A panel that is already up comes to the front instead of a second one being opened.
    if (m_backupPanel) {
        m_backupPanel->orderFront();
        return;
    }
    RSDK_DeviceInformation device{};
    // Without device information there is no maker and model for the suggested file name, so no
    // panel opens.
    if (!m_camera || m_camera->GetDeviceInfo(&device) != 0)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    host::ui::SavePanelOptions options;
    options.canCreateDirectories = true;
    options.fileTypes = {"dat"};
    options.suggestedName = BackupFileName(platform::fieldText(device.strManufacturer),
                                           platform::fieldText(device.strModelName), local);
    m_backupPanel = std::make_unique<host::ui::FilePanel>(options);
    m_backupPanel->begin(m_lifetime.mainCalls().guarded([this](const host::ui::PanelResult& chosen) {
        if (chosen && !chosen->empty()) {
            const std::string path = chosen->front();
            StatusMenuCamera* camera = m_camera;
            runTransfer([camera, path] { return RunSettingsBackup(*camera, path); });
        }
        // The panel is dropped after any answer, cancel included, so the next menu choice builds a
        // new one with a fresh time in its name.
        m_backupPanel.reset();
    }));
    m_backupPanel->orderFront();
}

void StatusMenuController::selectOBRestore()
{
    if (m_restorePanel) {
        m_restorePanel->orderFront();
        return;
    }
    host::ui::OpenPanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = false;
    options.fileTypes = {"dat"};
    m_restorePanel = std::make_unique<host::ui::FilePanel>(options);
    m_restorePanel->begin(m_lifetime.mainCalls().guarded([this](const host::ui::PanelResult& chosen) {
        // Unlike the backup, this panel opens without asking for a camera, so the pointer is
        // checked here, before the transfer dereferences it.
        if (chosen && !chosen->empty() && m_camera) {
            const std::string path = chosen->front();
            StatusMenuCamera* camera = m_camera;
            runTransfer([camera, path] { return RunSettingsRestore(*camera, path); });
        }
        m_restorePanel.reset();
    }));
    m_restorePanel->orderFront();
}
