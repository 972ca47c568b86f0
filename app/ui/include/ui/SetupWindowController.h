#pragma once
// The preferences window: seven tabs over the settings record (connection, file types, sequential shooting,
// histogram, live view, linked applications, shortcuts), checked and written through the bridge's settings
// interface when one of its OK buttons is pressed.
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "host/ui/WindowController.h"
#include "ravel/IRavel_Property.h"
#include "ravel/RavelTypes.h"
#include "ui/CameraNotifyRegistry.h"
#include "ui/InputKeyText.h"
#include "ui/ShortcutRows.h"

class QTimer;

class SetupWindowControllerDelegate {
public:
    virtual ~SetupWindowControllerDelegate() = default;
    // saved: true after a successful save, false when the user closed the window.
    virtual void closeSetupWindowController(bool saved) = 0;
};

// "-tethered jpeg" / "-tethered raw": what the maker's RAW converter is told when it is the linked application.
constexpr const char* kConverterJPEGOption = "-tethered jpeg";
constexpr const char* kConverterRAWOption = "-tethered raw";
constexpr const char* kConverterMinimumVersion = "4.3.0.0";
constexpr std::size_t kSequentialPathLimit = 243;
// A numeric comparison of version texts (runs of digits compare as numbers): <0, 0 or >0.
int CompareVersions(const std::string& a, const std::string& b);

class SetupWindowController : public host::ui::WindowController, public InputKeyTextDelegate {
public:
    // ownSettings: the window's own settings interface (read at load and written by OK); sessionSettings: the
    // camera session's, through which a chosen save folder is written at once. Both stay the caller's.
    SetupWindowController(host::Bundle& bundle, IRavel_Property* ownSettings, IRavel_Property* sessionSettings,
                          SetupWindowControllerDelegate* delegate, CameraNotifyRegistry* listeners = nullptr);
    ~SetupWindowController() override;

    // The bundle identifier a chosen application must contain to be taken for the maker's RAW converter.
    void setConverterBundleIdentifier(std::string identifier) { m_converterIdentifier = std::move(identifier); }

    void onOK();
    bool validationCheck(QString* error);
    void showAlertInvalidData(const QString& text);
    void updateButtonState();
    void onConnectType(QObject* sender);
    void onConnectTypeWiFi(QObject* sender);
    bool checkInputIPAddressText(const QString& text) const;
    bool tabShouldSelect(int index);
    void onLinkSoftwareBrowse(int kind);  // 0 JPEG, 1 HEIF, 2 RAW
    // Links a chosen application bundle (its executable), plain executable or desktop entry (the entry itself).
    void linkApplication(int kind, const std::string& bundlePath);
    void onNotToLink(int kind);
    void onWarningHiddenTimer();
    void selectSaveFolder();
    void disableControll();
    void notifyPreferenceWifiEvent(long code);
    // The shortcut table as shipped (the bundle's ShortcutDefault.plist); the table stays when it cannot be read.
    void onResetShortcut();
    static long SetupWindowControllerCallback(RSDK_HANDLE camera, long code, void* context);

    bool isFinishAction() const { return m_isFinishAction; }
    bool isAddVNTJPEGOption() const { return m_isAddVNTJPEGOption; }
    bool isAddVNTRAWOption() const { return m_isAddVNTRAWOption; }
    int showVersionWarning() const { return m_showVersionWarning; }
    QTimer* warningHiddenTimer() const { return m_warningHiddenTimer; }
    const std::vector<ShortcutRow>& shortcutRows() const { return m_shortcutRows; }

    // Shortcut cells.
    void delegateInputKeyTextMouseDown(InputKeyText* cell, std::int64_t rowIndex) override;
    void delegateInputKeyTextResignResponder(InputKeyText* cell) override;

protected:
    void windowDidLoad() override;
    bool windowShouldClose() override;

private:
    void fillControls(const _RAVEL_PROPERTY& record);
    void initShortcutTab(const _RAVEL_PROPERTY& record);
    void stopWarningTimer();
    void saveRecord(const _RAVEL_PROPERTY& record);

    IRavel_Property* m_ownSettings;
    IRavel_Property* m_sessionSettings;
    SetupWindowControllerDelegate* m_delegate;
    CameraNotifyRegistry* m_listeners;
    std::string m_converterIdentifier = "com.korvalux.rawconverter";
    bool m_isFinishAction = false;
    bool m_isAddVNTJPEGOption = false;
    bool m_isAddVNTRAWOption = false;
    int m_showVersionWarning = 0;
    QTimer* m_warningHiddenTimer = nullptr;
    std::vector<ShortcutRow> m_shortcutRows;
    std::int64_t m_currentRowIndex = -1;
    bool m_bInputTextEditing = false;
    bool m_closing = false;
};
