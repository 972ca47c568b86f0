/*
 * Runs the settings window: fills its tabs from a stored record and collects them back into one
 * record on OK. kSetupControls ties controls to record members, so fillControls and onOK walk the
 * same table in opposite directions, with extra steps for what it does not cover. onOK validates,
 * starts from the stored record and passes the result to saveRecord, which writes it through
 * RunWindowWork and closes the window on success. m_isFinishAction blocks a second save and tab
 * changes, and m_closing keeps closing from being reported twice. The save folder is stored as
 * soon as it is chosen.
 */
#include "ui/SetupWindowController.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include "host/Bundle.h"
#include "host/DesktopEntry.h"
#include "host/ui/Alert.h"
#include "host/ui/Panels.h"
#include "notify/NotifyCodes.h"
#include "platform/DebugLog.h"
#include "platform/Destination.h"
#include "platform/TextFields.h"
#include "ui/AboutBox.h"
#include "ui/ApplicationPanel.h"
#include "ui/IPAddressTextValidator.h"
#include "ui/ShortcutDefaults.h"
#include "ui/WindowWork.h"

namespace {

// The values are the tabs' positions in tabFileType, since fillControls passes them to setTabText
// as indexes; a new tab has to be added at its place in the window.
enum Tab { kConnection = 0, kFileType, kSequential, kHistogram, kLiveView, kLinkApps, kShortcut };
constexpr const char* kIPAddressError = "SETUP_CONNECTION_ERROR_IPADDRESS";
constexpr int kWarningHiddenMs = 5000;
// These buttons share one action: windowDidLoad connects them to onOK, which collects the controls
// of the whole window and not just of one tab.
constexpr const char* kOKButtons[] = {"btnOKConnection", "btnOK",         "btnOKSequential",
                                      "btnOKHistogram",  "btnOKLiveview", "btnOKLinkSoftware"};
constexpr const char* kPathFields[] = {"txtJPEGLinkSoftwarePath", "txtHEIFLinkSoftwarePath", "txtRAWLinkSoftwarePath"};

template <std::size_t N>
QString textOf(const char (&field)[N])
{
    return QString::fromStdString(platform::fieldText(field));
}

// The whole text when it fits the field with its terminator; the callers refuse longer texts before they get
// here, so nothing is ever cut silently. The rest of the field is cleared.
void copyText(char* field, std::size_t size, const QString& text)
{
    std::memset(field, 0, size);
    platform::copyTextField(field, size, text.toStdString());
}
template <std::size_t N>
void copyText(char (&field)[N], const QString& text)
{
    copyText(field, N, text);
}

// A missing control reads as empty text here and as off in checked, so the collecting code needs
// no null tests.
QString lineText(host::ui::WindowController& w, const char* name)
{
    auto* edit = w.outlet<QLineEdit>(name);
    return edit ? edit->text() : QString();
}

bool checked(host::ui::WindowController& w, const char* name)
{
    auto* button = w.outlet<QAbstractButton>(name);
    return button && button->isChecked();
}

void setChecked(host::ui::WindowController& w, const char* name, bool on)
{
    if (auto* button = w.outlet<QAbstractButton>(name))
        button->setChecked(on);
}

void setEnabled(host::ui::WindowController& w, const char* name, bool on)
{
    if (auto* widget = w.outlet<QWidget>(name))
        widget->setEnabled(on);
}

void setText(host::ui::WindowController& w, const char* name, const QString& text)
{
    // Button, label and edit field are unrelated Qt classes, so the outlet's type picks the
    // branch. A name that fits none of them is passed over.
    if (auto* button = w.outlet<QAbstractButton>(name))
        button->setText(text);
    else if (auto* label = w.outlet<QLabel>(name))
        label->setText(text);
    else if (auto* edit = w.outlet<QLineEdit>(name))
        edit->setText(text);
}

void setVisible(host::ui::WindowController& w, const char* name, bool on)
{
    if (auto* widget = w.outlet<QWidget>(name))
        widget->setVisible(on);
}

// How a control of the window shows the settings record: a text of the strings table only, a check box, an edit
// field, an edit field that is filled but not collected (its own folder choice stores the save folder at once),
// or one radio button of a group whose member holds the value of the button chosen.
enum class Shows { Label, Check, Text, ShownText, Choice };

struct SetupControl {
    const char* outlet;
    Shows kind;
    const char* key = nullptr;  // the strings table's key of the control's text, when it has one
    std::size_t offset = 0;     // the member in the record
    std::size_t size = 0;
    std::int32_t choice = 0;  // Choice: the value the button stands for; a group's first button is its default
};

// Expands to two initializers, offset and size, so that both come from the same member. For a text
// field the size is that of the whole array, terminator included.
#define RECORD_FIELD(member) offsetof(_RAVEL_PROPERTY, member), sizeof(_RAVEL_PROPERTY::member)

// The controls by tab. The connection tab's check boxes and radio buttons, the linked applications' texts and
// options and the shortcut table have rules of their own (fillControls, onOK).
const SetupControl kSetupControls[] = {
    {"chkConnectType_USB", Shows::Label, "SETUP_CONNECTION_TYPE_USB"},
    {"chkConnectType_WiFi", Shows::Label, "SETUP_CONNECTION_TYPE_WIFI"},
    {"radioBtnWiFi_Local", Shows::Label, "SETUP_CONNECTION_WIFI_LOCAL"},
    {"radioBtnWiFi_IP", Shows::Label, "SETUP_CONNECTION_WIFI_IP"},
    {"lblConnectDescription", Shows::Label, "SETUP_CONNECTION_DESCRIPTION"},
    {"txtCameraIPAddress", Shows::Text, nullptr, RECORD_FIELD(ptchCameraIPAddress)},

    {"lblDescription1", Shows::Label, "SETUP_DESCRIPTION_1"},
    {"chkTransferJPEG", Shows::Check, "SETUP_FILETYPE_TRANSFER_JPEGHEIF", RECORD_FIELD(boTransferJPEG)},
    {"chkTransferRAW", Shows::Check, "SETUP_FILETYPE_TRANSFER_RAW", RECORD_FIELD(boTransferRAW)},
    {"lblDescription1_1", Shows::Label, "SETUP_DESCRIPTION_1_1"},
    {"lblDescription2", Shows::Label, "SETUP_DESCRIPTION_2"},
    {"chkCardJPEG", Shows::Check, "SETUP_FILETYPE_CARD_JPEGHEIF", RECORD_FIELD(boCardJPEG)},
    {"chkCardRAW", Shows::Check, "SETUP_FILETYPE_CARD_RAW", RECORD_FIELD(boCardRAW)},
    {"chkFolderSync", Shows::Check, "SETUP_FILETYPE_FOLDER_SYNC", RECORD_FIELD(bFolderSync)},
    {"lblFolderSyncDescription", Shows::Label, "SETUP_FILETYPE_FOLDER_SYNC_DESCRIPTION"},

    {"txtJPEGLinkSoftwarePath", Shows::Text, nullptr, RECORD_FIELD(ptchJPEGAppPath)},
    {"txtHEIFLinkSoftwarePath", Shows::Text, nullptr, RECORD_FIELD(ptchHEIFAppPath)},
    {"txtRAWLinkSoftwarePath", Shows::Text, nullptr, RECORD_FIELD(ptchRAWAppPath)},

    {"lblSeqShoot", Shows::Label, "SETUP_SEQSHOOT_DESCRIPTION_1"},
    {"chkSavePCStorage", Shows::Check, "SETUP_SEQSHOOT_SavePCStorage", RECORD_FIELD(bStorageSave)},
    {"txtSavePCFolderPath", Shows::ShownText, nullptr, RECORD_FIELD(ptchStorageSavePath)},
    {"btnChoiceSavePCFolderPath", Shows::Label, "SETUP_SEQSHOOT_ChoiceSavePCFolderPath"},

    {"lblHistogram_Description1", Shows::Label, "SETUP_HISTOGRAM_DESCRIPTION_1"},
    {"radioBtnHistogram_BrightnessValue", Shows::Choice, "SETUP_HISTOGRAM_BrightnessValue", RECORD_FIELD(hgDispMode),
     0},
    {"radioBtnHistogram_RGBValue", Shows::Choice, "SETUP_HISTOGRAM_RGBLevelValue", RECORD_FIELD(hgDispMode), 1},

    {"lblLiveView_Description1", Shows::Label, "SETUP_LIVEVIEW_DESCRIPTION_1"},
    {"radioBtnLiveView_ClickOpe_FocusAreaMove", Shows::Choice, "SETUP_LIVEVIEW_CLICK_OPERATION_FOCUS_AREA_MOVE",
     RECORD_FIELD(lvDispClickOpeMode), 0},
    {"radioBtnLiveView_ClickOpe_Focus", Shows::Choice, "SETUP_LIVEVIEW_CLICK_OPERATION_FOCUS",
     RECORD_FIELD(lvDispClickOpeMode), 1},
    {"radioBtnLiveView_ClickOpe_Shoot", Shows::Choice, "SETUP_LIVEVIEW_CLICK_OPERATION_SHOOT",
     RECORD_FIELD(lvDispClickOpeMode), 2},
    {"lblLiveView_Description2", Shows::Label, "SETUP_LIVEVIEW_DESCRIPTION_2"},
    {"radioBtnLiveView_ImageAreaBKColor_1", Shows::Choice, "SETUP_LIVEVIEW_IMAGEAREA_BACKCOLOR_1",
     RECORD_FIELD(lvImageAreaBackColor), 0},
    {"radioBtnLiveView_ImageAreaBKColor_2", Shows::Choice, "SETUP_LIVEVIEW_IMAGEAREA_BACKCOLOR_2",
     RECORD_FIELD(lvImageAreaBackColor), 1},

    {"btnShortcutReset", Shows::Label, "SETUP_SHORTCUT_Reset"},
};
#undef RECORD_FIELD

// The tabs' titles.
const std::pair<Tab, const char*> kTabTitles[] = {
    {kConnection, "SETUP_CONNECTION"}, {kFileType, "SETUP_FILE_TYPE"}, {kSequential, "SETUP_SEQSHOOT"},
    {kHistogram, "SETUP_HISTOGRAM"},   {kLiveView, "SETUP_LIVEVIEW"},  {kLinkApps, "SETUP_LINKAPPS"},
    {kShortcut, "SETUP_SHORTCUT"},
};

const std::uint8_t* memberOf(const _RAVEL_PROPERTY& record, const SetupControl& control)
{
    return reinterpret_cast<const std::uint8_t*>(&record) + control.offset;
}
std::uint8_t* memberOf(_RAVEL_PROPERTY& record, const SetupControl& control)
{
    return reinterpret_cast<std::uint8_t*>(&record) + control.offset;
}

// The radio buttons of the same member as control, in the table's order: the first is the group's default.
std::vector<const SetupControl*> choiceGroup(const SetupControl& control)
{
    std::vector<const SetupControl*> group;
    for (const SetupControl& c : kSetupControls)
        if (c.kind == Shows::Choice && c.offset == control.offset)
            group.push_back(&c);
    return group;
}

// Digit runs compare as numbers, everything else character by character; a text that is a prefix of the other
// is the lower one.
std::vector<std::string> versionTokens(const std::string& text)
{
    // Example: "1.10b" gives "1", ".", "10" and "b". Each token has at least one character, so
    // CompareVersions may look at its first one.
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i + 1;
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
        tokens.push_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

}  // namespace

// Compares token by token and returns -1, 0 or 1; the first difference decides. "1.9" is below
// "1.10", because 9 and 10 compare as numbers, and "1.0" is below "1.0.0", because it runs out of
// tokens first. An empty text has no tokens and is below every text that has some.
int CompareVersions(const std::string& a, const std::string& b)
{
    const std::vector<std::string> x = versionTokens(a), y = versionTokens(b);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const bool xd = std::isdigit(static_cast<unsigned char>(x[i][0])),
                   yd = std::isdigit(static_cast<unsigned char>(y[i][0]));
        if (xd && yd) {
            // Leading zeros are dropped, keeping the last digit: "007" becomes "7" and "000"
            // becomes "0". For "000" find_first_not_of gives npos, and the minimum turns that into
            // the last position.
            std::string p = x[i].substr(std::min(x[i].find_first_not_of('0'), x[i].size() - 1));
            std::string q = y[i].substr(std::min(y[i].find_first_not_of('0'), y[i].size() - 1));
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // as text. No conversion to an integer takes place, so long runs cannot overflow.
            if (p.size() != q.size())
                return p.size() < q.size() ? -1 : 1;
            if (int c = p.compare(q))
                return c < 0 ? -1 : 1;
        } else if (int c = x[i].compare(y[i])) {
            return c < 0 ? -1 : 1;
        }
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

SetupWindowController::SetupWindowController(host::Bundle& bundle, IRavel_Property* ownSettings,
                                             IRavel_Property* sessionSettings, SetupWindowControllerDelegate* delegate,
                                             CameraNotifyRegistry* listeners)
    : WindowController(bundle, "SetupWindowController"), m_ownSettings(ownSettings), m_sessionSettings(sessionSettings),
      m_delegate(delegate), m_listeners(listeners)
{
}

// The listener registration and the warning timer both hold a bare this, so both are taken away
// before the object goes.
SetupWindowController::~SetupWindowController()
{
    endMainCalls();
    if (m_listeners)
        m_listeners->RemoveNotifyListener(this);
    stopWarningTimer();
}

void SetupWindowController::windowDidLoad()
{
    _RAVEL_PROPERTY record{};
    if (m_ownSettings)
        m_ownSettings->ReadProperty(&record);
    if (m_listeners)
        m_listeners->AddNotifyListener(this, &SetupWindowController::SetupWindowControllerCallback, this);
    fillControls(record);

    for (const char* name : kOKButtons)
        onClicked(name, [this] { onOK(); });
    // clicked comes from the user's action and not from setChecked, so fillControls and the
    // handlers can set these buttons without starting the handlers again.
    for (const char* name : {"chkConnectType_USB", "chkConnectType_WiFi"})
        if (auto* box = outlet<QCheckBox>(name))
            QObject::connect(box, &QCheckBox::clicked, [this, box] { onConnectType(box); });
    for (const char* name : {"radioBtnWiFi_Local", "radioBtnWiFi_IP"})
        if (auto* radio = outlet<QRadioButton>(name))
            QObject::connect(radio, &QRadioButton::clicked, [this, radio] { onConnectTypeWiFi(radio); });
    for (const char* name : {"chkTransferJPEG", "chkTransferRAW"})
        if (auto* box = outlet<QCheckBox>(name))
            QObject::connect(box, &QCheckBox::clicked, [this] { updateButtonState(); });
    onClicked("btnJPEGLinkSoftwareBrowse", [this] { onLinkSoftwareBrowse(0); });
    onClicked("btnHEIFLinkSoftwareBrowse", [this] { onLinkSoftwareBrowse(1); });
    onClicked("btnRAWLinkSoftwareBrowse", [this] { onLinkSoftwareBrowse(2); });
    onClicked("btnJPEGNotToLink", [this] { onNotToLink(0); });
    onClicked("btnHEIFNotToLink", [this] { onNotToLink(1); });
    onClicked("btnRAWNotToLink", [this] { onNotToLink(2); });
    onClicked("btnChoiceSavePCFolderPath", [this] { selectSaveFolder(); });
    onClicked("btnShortcutReset", [this] { onResetShortcut(); });

    if (auto* address = outlet<QLineEdit>("txtCameraIPAddress")) {
        address->setProperty("identifier", QStringLiteral("ipaddress"));
        // textEdited is not sent for setText, so the cleaning does not call itself. Pasting
        // "192.x168" leaves "192.168".
        QObject::connect(address, &QLineEdit::textEdited, [address] {
            static const QRegularExpression notAddress(QStringLiteral("[^0-9\\.]"));
            QString text = address->text();
            if (text.contains(notAddress)) {
                text.remove(notAddress);
                address->setText(text);
            }
        });
        QObject::connect(address, &QLineEdit::editingFinished, [this, address] {
            // A closing window or a disabled field raises no alert, though either can take the
            // focus away and so finish the edit.
            if (!m_closing && address->isEnabled() && !checkInputIPAddressText(address->text()))
                showAlertInvalidData(localized(kIPAddressError));
        });
    }
    if (auto* tabs = outlet<QTabWidget>("tabFileType")) {
        // The tab has already changed when currentChanged arrives, so the last accepted index is
        // kept here to go back to. The shared pointer keeps it alive as long as the connection.
        auto current = std::make_shared<int>(tabs->currentIndex());
        QObject::connect(tabs, &QTabWidget::currentChanged, [this, tabs, current](int index) {
            if (index == *current)
                return;
            if (!tabShouldSelect(index)) {
                QSignalBlocker quiet(tabs);
                tabs->setCurrentIndex(*current);
                return;
            }
            *current = index;
        });
    }
}

// Puts a record into the controls and resets the window's state: no save under way, no warnings
// shown, converter flags taken from the record. The record is only read; onOK does the reverse.
void SetupWindowController::fillControls(const _RAVEL_PROPERTY& record)
{
    if (auto* tabs = outlet<QTabWidget>("tabFileType"))
        for (const auto& [tab, key] : kTabTitles)
            tabs->setTabText(tab, localized(key));
    window()->setWindowTitle(localized("SETUP_TITLE"));
    for (const SetupControl& control : kSetupControls) {
        if (control.key)
            setText(*this, control.outlet, localized(control.key));
        switch (control.kind) {
        case Shows::Label: break;
        case Shows::Check: setChecked(*this, control.outlet, *memberOf(record, control) != 0); break;
        case Shows::Text:
        case Shows::ShownText: {
            const auto* field = reinterpret_cast<const char*>(memberOf(record, control));
            setText(*this, control.outlet, QString::fromStdString(platform::fieldText(field, control.size)));
            break;
        }
        case Shows::Choice: {
            // A group is handled once, at its first button, and its other entries are passed over.
            // lvDispClickOpeMode 2 ticks radioBtnLiveView_ClickOpe_Shoot; a value that no button
            // stands for, such as 7, ticks the first button of the group.
            const std::vector<const SetupControl*> group = choiceGroup(control);
            if (group.front() != &control)
                break;  // the group is filled at its first button
            std::int32_t value = 0;
            std::memcpy(&value, memberOf(record, control), sizeof value);
            const auto chosen = std::find_if(group.begin(), group.end(), [&](auto* c) { return c->choice == value; });
            setChecked(*this, (chosen == group.end() ? group.front() : *chosen)->outlet, true);
            break;
        }
        }
    }
    setText(*this, "lblInformation", SecurityInformationText(*this));
    m_isFinishAction = false;

    // Connection: USB, the network, or both.
    bool usb = true, network = true;
    // The two network values untick USB and the USB value unticks the network. Any other value,
    // such as the combination that onOK stores for both, leaves both ticked.
    if (record.connectType == RAVEL_CONNECT_NETWORK_ADDRESS || record.connectType == RAVEL_CONNECT_NETWORK_DETECT)
        usb = false;
    else if (record.connectType == RAVEL_CONNECT_USB)
        network = false;
    setChecked(*this, "chkConnectType_USB", usb);
    setChecked(*this, "chkConnectType_WiFi", network);
    setEnabled(*this, "radioBtnWiFi_Local", network);
    setEnabled(*this, "radioBtnWiFi_IP", network);
    // The address field is open only when the address method is chosen and the network is on; its
    // text is filled in either case.
    if (record.wifiDetectionMethod != 0) {
        setChecked(*this, "radioBtnWiFi_IP", true);
        setEnabled(*this, "txtCameraIPAddress", network);
    } else {
        setChecked(*this, "radioBtnWiFi_Local", true);
        setEnabled(*this, "txtCameraIPAddress", false);
    }
    // Needed here because the boxes were set with setChecked, which does not send clicked.
    updateButtonState();

    // Linked applications.
    for (const char* kind : {"JPEG", "HEIF", "RAW"}) {
        for (const char* part : {"LinkSoftware", "NotToLink", "LinkSoftwareBrowse"}) {
            // For JPEG and LinkSoftware the key is SETUP_LINKAPPS_JPEG_LinkSoftware and the outlet
            // lblJPEGLinkSoftware; the other two parts name buttons, such as btnJPEGNotToLink.
            const std::string key = std::string("SETUP_LINKAPPS_") + kind + "_" + part;
            const std::string name = std::string(std::strcmp(part, "LinkSoftware") == 0 ? "lbl" : "btn") + kind + part;
            setText(*this, name.c_str(), localized(key));
        }
    }
    // The flags say whether the converter's option belongs to the linked application. onOK writes
    // the option text from them, so a stored option other than the converter's is replaced by an
    // empty one.
    m_isAddVNTJPEGOption = textOf(record.ptchJPEGAppOption) == kConverterJPEGOption;
    m_isAddVNTRAWOption = textOf(record.ptchRAWAppOption) == kConverterRAWOption;
    m_showVersionWarning = 0;
    setVisible(*this, "lblLinkSoftwareVersionWarningMessage", false);
    setVisible(*this, "lblLinkSoftwareSetWarningMessage", false);

    if (auto* folder = outlet<QLineEdit>("txtSavePCFolderPath"))
        folder->setPlaceholderText(localized("SETUP_SEQSHOOT_SavePCStorage_Placeholder"));
    initShortcutTab(record);
}

// Builds the table anew from the record's shortcut entries, both when the window is filled and
// after a reset. Setting an item or cell widget replaces the one already at that place, so a
// second run leaves no old cells.
void SetupWindowController::initShortcutTab(const _RAVEL_PROPERTY& record)
{
    m_currentRowIndex = -1;
    m_bInputTextEditing = false;
    m_shortcutRows = BuildShortcutRows(record);
    auto* table = outlet<QTableWidget>("tblShortcut");
    if (!table)
        return;
    table->setRowCount(static_cast<int>(m_shortcutRows.size()));
    table->setColumnCount(2);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < table->rowCount(); ++row) {
        const ShortcutRow& data = m_shortcutRows[static_cast<std::size_t>(row)];
        auto* title = new QTableWidgetItem(localized(data.titleKey));
        title->setFlags(Qt::ItemIsEnabled);
        table->setItem(row, 0, title);
        m_bInputTextEditing = true;
        auto* cell = new InputKeyText;
        cell->setObjectName(QStringLiteral("shortcutValue%1").arg(row));
        cell->setText(QString::fromStdString(data.value));
        cell->setInputKeyTextDelegate(this);
        cell->setRowIndex(row);
        // A restricted cell ignores mouse presses and so does not start a capture.
        if (data.readOnly)
            cell->setRestriction(true);
        table->setCellWidget(row, 1, cell);
        m_bInputTextEditing = false;
    }
    table->resizeColumnToContents(0);
}

void SetupWindowController::onResetShortcut()
{
    // The table shows the shipped entries again; as with a captured combination, nothing is stored.
    const std::optional<std::string> path = bundle().resource(kShortcutDefaultsName, kShortcutDefaultsType);
    std::string error = "the application bundle holds no ShortcutDefault.plist";
    const std::optional<std::vector<_SHORTCUT_INFO>> entries = path ? ReadShortcutDefaults(*path, &error)
                                                                    : std::nullopt;
    if (!entries) {
        debugmsg("onResetShortcut: %s", error.c_str());
        return;
    }
    auto record = std::make_unique<_RAVEL_PROPERTY>();
    std::memset(record.get(), 0, sizeof *record);
    for (std::size_t i = 0; i < entries->size(); ++i)
        SetShortcutEntry(*record, i, (*entries)[i]);
    initShortcutTab(*record);
}

void SetupWindowController::delegateInputKeyTextMouseDown(InputKeyText*, std::int64_t rowIndex)
{
    m_currentRowIndex = rowIndex;
}

void SetupWindowController::delegateInputKeyTextResignResponder(InputKeyText*) { m_currentRowIndex = -1; }

// Tells the delegate once that the window closes without a save. saveRecord sets m_closing before
// it calls close, so a close after a successful save is not reported as one without.
bool SetupWindowController::windowShouldClose()
{
    if (!m_closing && m_delegate) {
        m_closing = true;
        m_delegate->closeSetupWindowController(false);
    }
    return true;
}

// Keeps at least one transfer type ticked by disabling the box that is the only one on: JPEG on
// and RAW off locks JPEG until RAW is ticked. Should both be off in a stored record, both boxes
// stay open and OK is disabled.
void SetupWindowController::updateButtonState()
{
    auto* jpeg = outlet<QCheckBox>("chkTransferJPEG");
    auto* raw = outlet<QCheckBox>("chkTransferRAW");
    auto* ok = outlet<QPushButton>("btnOK");
    if (!jpeg || !raw || !ok)
        return;
    const bool j = jpeg->isChecked(), r = raw->isChecked();
    jpeg->setEnabled(!(j && !r));
    raw->setEnabled(!(r && !j));
    ok->setEnabled(j || r);
}

bool SetupWindowController::checkInputIPAddressText(const QString& text) const
{
    // The record holds at most 15 bytes of it; the loose check alone would let a longer text pass.
    return IPAddressTextValidator().validate(text) && text.toUtf8().size() < static_cast<qsizetype>(RAVEL_ADDRESS_TEXT);
}

// Stops at the first failure and puts its message into error, which must not be null. Lengths are
// measured in UTF-8 bytes, as the record stores them, so a text with accented letters reaches the
// limit with fewer characters. The checks here are what keeps onOK from copying a text that does
// not fit.
bool SetupWindowController::validationCheck(QString* error)
{
    if (lineText(*this, "txtSavePCFolderPath").toUtf8().size() > static_cast<qsizetype>(kSequentialPathLimit)) {
        *error = QStringLiteral("Sequential Shooting path is long (limit %1 characters)").arg(kSequentialPathLimit);
        return false;
    }
    if (!checkInputIPAddressText(lineText(*this, "txtCameraIPAddress"))) {
        *error = localized(kIPAddressError);
        return false;
    }
    // A path as long as the field is already too long, because the terminator needs a byte.
    for (const char* name : kPathFields)
        if (lineText(*this, name).toUtf8().size() >= static_cast<qsizetype>(RAVEL_PATH_TEXT)) {
            *error = QStringLiteral("Linked application path is long (limit %1 characters)").arg(RAVEL_PATH_TEXT - 1);
            return false;
        }
    return true;
}

void SetupWindowController::showAlertInvalidData(const QString& text)
{
    // Raised for the alert and then set to Status, not to whatever level was in force before.
    setLevel(host::ui::WindowLevel::ModalPanel);
    host::ui::Alert alert;
    alert.message = text.toStdString();
    alert.style = host::ui::AlertStyle::Warning;
    host::ui::runAlert(alert);
    setLevel(host::ui::WindowLevel::Status);
}

void SetupWindowController::onOK()
{
    QString error;
    if (!validationCheck(&error)) {
        showAlertInvalidData(error);
        return;
    }
    // A save is already under way. The flag is set after validation, so a refused input leaves OK
    // usable, and saveRecord clears it when the write fails.
    if (m_isFinishAction)
        return;
    m_isFinishAction = true;

    // The stored record is the base, so that what this window does not show (the save folder, which its own
    // choice stores at once, the frame-rate display, the intervals, the shortcut entries) stays as it was.
    _RAVEL_PROPERTY record{};
    if (m_ownSettings)
        m_ownSettings->ReadProperty(&record);
    for (const SetupControl& control : kSetupControls) {
        switch (control.kind) {
        case Shows::Label:
        case Shows::ShownText: break;
        case Shows::Check: *memberOf(record, control) = checked(*this, control.outlet) ? 1 : 0; break;
        case Shows::Text:
            copyText(reinterpret_cast<char*>(memberOf(record, control)), control.size, lineText(*this, control.outlet));
            break;
        case Shows::Choice: {
            const std::vector<const SetupControl*> group = choiceGroup(control);
            if (group.front() != &control)
                break;  // the group is collected at its first button
            const auto chosen = std::find_if(group.begin(), group.end(),
                                             [&](auto* c) { return checked(*this, c->outlet); });
            const std::int32_t value = (chosen == group.end() ? group.front() : *chosen)->choice;
            std::memcpy(memberOf(record, control), &value, sizeof value);
            break;
        }
        }
    }
    const bool detection = checked(*this, "radioBtnWiFi_Local");
    // The connection type is put together with OR: USB and detection ticked give RAVEL_CONNECT_USB
    // | RAVEL_CONNECT_NETWORK_DETECT. The radio buttons only pick which network value is used; the
    // method is stored below even when the network is off.
    record.connectType = (checked(*this, "chkConnectType_USB") ? long{RAVEL_CONNECT_USB} : 0L) |
                         (checked(*this, "chkConnectType_WiFi")
                              ? (detection ? long{RAVEL_CONNECT_NETWORK_DETECT} : long{RAVEL_CONNECT_NETWORK_ADDRESS})
                              : 0L);
    record.wifiDetectionMethod = detection ? 0 : 1;
    copyText(record.ptchJPEGAppOption, m_isAddVNTJPEGOption ? QString(kConverterJPEGOption) : QString());
    copyText(record.ptchRAWAppOption, m_isAddVNTRAWOption ? QString(kConverterRAWOption) : QString());
    saveRecord(record);
}

// Writes the record through RunWindowWork and goes on in calls.async, where the controller and its
// controls are used. The work itself uses captured copies, because the window may be gone by the
// time the write ends.
void SetupWindowController::saveRecord(const _RAVEL_PROPERTY& record)
{
    // The save holds a reference of its own: the window may be closed, and its interface released, while a write
    // with a camera open still sets the camera's media record.
    IRavel_Property* settings = m_ownSettings;
    if (settings)
        settings->addref();
    CameraNotifyRegistry* listeners = m_listeners;
    RunWindowWork([this, calls = mainCalls(), settings, listeners, record]() mutable {
        _RAVEL_PROPERTY copy = record;
        const long result = settings ? settings->WriteProperty(&copy) : -1;
        if (settings)
            settings->release();
        calls.async([this, result] {
            if (result == -1) {
                debugmsg("Settings Save Error");
                m_isFinishAction = false;
                return;
            }
            disableControll();
            // Set before close, so that windowShouldClose does not report a close without a save.
            m_closing = true;
            close();
            if (m_delegate)
                m_delegate->closeSetupWindowController(true);
        });
        // Here this is only the key of the registration, and listeners is the captured copy, so no
        // member is read.
        if (result != -1 && listeners)
            listeners->RemoveNotifyListener(this);
    });
}

void SetupWindowController::disableControll()
{
    QWidget* w = window();
    // Searches the whole widget tree, so the shortcut cells, which are line edits too, are
    // disabled with the rest.
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
        button->setEnabled(false);
    for (QLineEdit* edit : w->findChildren<QLineEdit*>())
        edit->setEnabled(false);
}

// Called after the tab has changed; false makes the caller go back. The link warning is hidden and
// its timer stopped even if the change is then refused. A bad address or a save under way keeps
// the user on the tab.
bool SetupWindowController::tabShouldSelect(int)
{
    setVisible(*this, "lblLinkSoftwareSetWarningMessage", false);
    stopWarningTimer();
    if (!checkInputIPAddressText(lineText(*this, "txtCameraIPAddress"))) {
        showAlertInvalidData(localized(kIPAddressError));
        return false;
    }
    return !m_isFinishAction;
}

void SetupWindowController::onConnectType(QObject* sender)
{
    auto* usb = outlet<QCheckBox>("chkConnectType_USB");
    auto* network = outlet<QCheckBox>("chkConnectType_WiFi");
    auto* address = outlet<QLineEdit>("txtCameraIPAddress");
    if (!usb || !network || !address)
        return;
    // At least one connection stays ticked: unticking the last one ticks the other. With only USB
    // on, a click on USB turns the network on.
    if (!usb->isChecked() && !network->isChecked())
        (sender == usb ? network : usb)->setChecked(true);
    if (network->isChecked()) {
        setEnabled(*this, "radioBtnWiFi_Local", true);
        setEnabled(*this, "radioBtnWiFi_IP", true);
        // The one case in which the address can be edited; it gets the focus, and the return keeps
        // the end of the method from taking it away.
        if (checked(*this, "radioBtnWiFi_IP")) {
            address->setEnabled(true);
            address->setFocus();
            return;
        }
        address->setEnabled(false);
    } else {
        setEnabled(*this, "radioBtnWiFi_Local", false);
        setEnabled(*this, "radioBtnWiFi_IP", false);
        address->setEnabled(false);
    }
    if (QWidget* focus = window()->focusWidget())
        focus->clearFocus();
}

void SetupWindowController::onConnectTypeWiFi(QObject* sender)
{
    auto* local = outlet<QRadioButton>("radioBtnWiFi_Local");
    auto* byAddress = outlet<QRadioButton>("radioBtnWiFi_IP");
    auto* address = outlet<QLineEdit>("txtCameraIPAddress");
    if (!local || !byAddress || !address)
        return;
    if (sender == local) {
        // The address must be valid before its field is disabled. validationCheck looks at it in
        // either mode, so a bad text left behind in a disabled field would block OK with no way to
        // correct it there.
        if (!checkInputIPAddressText(address->text())) {
            showAlertInvalidData(localized(kIPAddressError));
            byAddress->setChecked(true);
            return;
        }
        setChecked(*this, "chkConnectType_WiFi", true);
        local->setChecked(true);
    } else if (sender == byAddress) {
        setChecked(*this, "chkConnectType_WiFi", true);
        byAddress->setChecked(true);
    }
    if (byAddress->isChecked()) {
        address->setEnabled(true);
        if (checked(*this, "chkConnectType_WiFi")) {
            address->setFocus();
            return;
        }
    } else {
        address->setEnabled(false);
    }
    if (QWidget* focus = window()->focusWidget())
        focus->clearFocus();
}

// May be called with no timer running, since the pointer is cleared after use. deleteLater is
// needed because onWarningHiddenTimer calls this from within the timer's own signal.
void SetupWindowController::stopWarningTimer()
{
    if (m_warningHiddenTimer) {
        m_warningHiddenTimer->stop();
        m_warningHiddenTimer->deleteLater();
        m_warningHiddenTimer = nullptr;
    }
}

void SetupWindowController::onWarningHiddenTimer()
{
    setVisible(*this, "lblLinkSoftwareSetWarningMessage", false);
    stopWarningTimer();
}

// kind is 0 for JPEG, 1 for HEIF and 2 for RAW. A panel closed without a choice leaves the link as
// it is.
void SetupWindowController::onLinkSoftwareBrowse(int kind)
{
    ApplicationPanel panel(host::ui::WindowLevel::Status);
    if (const std::optional<std::string> chosen = panel.run())
        linkApplication(kind, *chosen);
}

// Links the chosen item for one file type. An item is resolved to an executable, or to the desktop
// entry itself; the converter, known by its identifier, also needs a minimum version and may be
// linked for JPEG or RAW but not both. The result only goes into the fields and flags; onOK stores
// it.
void SetupWindowController::linkApplication(int kind, const std::string& bundlePath)
{
    if (m_showVersionWarning != 0) {
        setVisible(*this, "lblLinkSoftwareVersionWarningMessage", false);
        m_showVersionWarning = 0;
    }
    setVisible(*this, "lblLinkSoftwareSetWarningMessage", false);
    stopWarningTimer();

    // Identifier and version stay empty for a desktop entry, so it is linked as an ordinary
    // application.
    std::string executable, identifier, version;
    if (host::isDesktopEntryPath(bundlePath)) {
        // An installed application's entry is linked itself: its Exec line is read at each launch.
        std::string why;
        if (host::DesktopEntry::read(bundlePath, &why))
            executable = bundlePath;
        else
            debugmsg("linkApplication: the desktop entry [%s] is refused: %s", bundlePath.c_str(), why.c_str());
    } else if (host::Bundle* app = host::Bundle::open(bundlePath)) {
        executable = app->executablePath().value_or(std::string());
        identifier = app->infoString("CFBundleIdentifier").value_or(std::string());
        version = app->infoString("CFBundleShortVersionString").value_or(std::string());
        app->release();
    }
    // An item that is no application links nothing.
    if (executable.empty())
        return;
    const QString path = QString::fromStdString(executable);
    if (kind == 1) {
        setText(*this, "txtHEIFLinkSoftwarePath", path);
        return;
    }
    const bool jpeg = kind == 0;
    const char* field = jpeg ? "txtJPEGLinkSoftwarePath" : "txtRAWLinkSoftwarePath";
    bool& mine = jpeg ? m_isAddVNTJPEGOption : m_isAddVNTRAWOption;
    bool& other = jpeg ? m_isAddVNTRAWOption : m_isAddVNTJPEGOption;
    // The empty test comes first because contains with an empty text is true for every identifier.
    const bool converter =
        !m_converterIdentifier.empty() &&
        QString::fromStdString(identifier).contains(QString::fromStdString(m_converterIdentifier), Qt::CaseInsensitive);
    if (!converter) {
        mine = false;
        setText(*this, field, path);
        return;
    }
    // Too old a converter is not linked: the path is emptied and the message names the item. The
    // last non-empty part is taken, so "/opt/Tool.app/" gives "Tool.app".
    if (CompareVersions(version, kConverterMinimumVersion) < 0) {
        const QString name =
            QString::fromStdString(bundlePath).section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        if (auto* label = outlet<QLabel>("lblLinkSoftwareVersionWarningMessage")) {
            label->setText(localized("SETUP_LINKAPPS_VNT_VersionWarningMessage").replace(QLatin1String("%@"), name));
            label->setVisible(true);
        }
        // Remembers which type the message is about, so onNotToLink hides it only for that type.
        m_showVersionWarning = jpeg ? 1 : 2;
        mine = false;
        setText(*this, field, QString());
        return;
    }
    // The converter was linked for the other type, which now loses its path and option; the
    // message about it hides itself after 5 seconds.
    if (other) {
        if (auto* label = outlet<QLabel>("lblLinkSoftwareSetWarningMessage")) {
            label->setText(localized("SETUP_LINKAPPS_VNT_SetWarningMessage"));
            label->setVisible(true);
        }
        setText(*this, jpeg ? "txtRAWLinkSoftwarePath" : "txtJPEGLinkSoftwarePath", QString());
        other = false;
        // stopWarningTimer ran above, so no earlier timer is lost by this assignment.
        m_warningHiddenTimer = new QTimer;
        m_warningHiddenTimer->setSingleShot(true);
        QObject::connect(m_warningHiddenTimer, &QTimer::timeout, [this] { onWarningHiddenTimer(); });
        m_warningHiddenTimer->start(kWarningHiddenMs);
    }
    mine = true;
    setText(*this, field, path);
}

// Empties the path for one type and, for JPEG and RAW, drops its converter flag, so that onOK
// stores an empty option. A version warning about the other type stays visible.
void SetupWindowController::onNotToLink(int kind)
{
    if (kind == 1) {
        setText(*this, "txtHEIFLinkSoftwarePath", QString());
        return;
    }
    const bool jpeg = kind == 0;
    if (m_showVersionWarning == (jpeg ? 1 : 2)) {
        setVisible(*this, "lblLinkSoftwareVersionWarningMessage", false);
        m_showVersionWarning = 0;
    }
    setVisible(*this, "lblLinkSoftwareSetWarningMessage", false);
    stopWarningTimer();
    setText(*this, jpeg ? "txtJPEGLinkSoftwarePath" : "txtRAWLinkSoftwarePath", QString());
    (jpeg ? m_isAddVNTJPEGOption : m_isAddVNTRAWOption) = false;
}

// Asks until a usable folder is chosen or the panel is closed without one. The choice is written
// through the session's settings at once and does not wait for OK, which is why onOK leaves this
// field out.
void SetupWindowController::selectSaveFolder()
{
    for (;;) {
        setLevel(host::ui::WindowLevel::ModalPanel);
        _RAVEL_PROPERTY record{};
        // Read anew on each round, so that the write below changes the folder alone and keeps the
        // other members as stored.
        if (m_sessionSettings)
            m_sessionSettings->ReadProperty(&record);
        host::ui::OpenPanelOptions options;
        options.canChooseFiles = false;
        options.canChooseDirectories = true;
        options.canCreateDirectories = true;
        options.directory = platform::fieldText(record.ptchStorageSavePath);
        options.level = host::ui::WindowLevel::Status;
        host::ui::PanelResult chosen = host::ui::FilePanel(options).runModal();
        if (!chosen || chosen->empty()) {
            setLevel(host::ui::WindowLevel::Status);
            return;
        }
        const std::string folder = chosen->front();
        // The length test comes first and keeps a byte for the terminator, so copyText below gets
        // a text that fits.
        if (folder.size() >= RAVEL_PATH_TEXT || CheckDestination(folder) != 0) {
            host::ui::Alert alert;
            alert.message = localized("OB_ERROR_FOLDER").toStdString();
            alert.style = host::ui::AlertStyle::Informational;
            host::ui::runAlert(alert);
            setLevel(host::ui::WindowLevel::Status);
            continue;
        }
        setText(*this, "txtSavePCFolderPath", QString::fromStdString(folder));
        copyText(record.ptchStorageSavePath, QString::fromStdString(folder));
        if (m_sessionSettings)
            m_sessionSettings->WriteProperty(&record);
        setLevel(host::ui::WindowLevel::Status);
        return;
    }
}

void SetupWindowController::notifyPreferenceWifiEvent(long code)
{
    if (code != NOTIFY_PREFERENCE_WIFI_DISABLE && code != NOTIFY_PREFERENCE_WIFI_ENABLE)
        return;
    for (const char* name :
         {"chkConnectType_USB", "chkConnectType_WiFi", "radioBtnWiFi_Local", "radioBtnWiFi_IP", "txtCameraIPAddress"})
        setEnabled(*this, name, code == NOTIFY_PREFERENCE_WIFI_ENABLE);
}

// Registered with the controller as its context. It only filters the code and hands the work on
// through onMain, because the event may come from another thread and widgets belong to the main
// one. Standard exceptions are caught and logged, so that they do not pass into the session's
// code.
long SetupWindowController::SetupWindowControllerCallback(RSDK_HANDLE, long code, void* context)
{
    if (code != NOTIFY_PREFERENCE_WIFI_DISABLE && code != NOTIFY_PREFERENCE_WIFI_ENABLE)
        return 0;
    try {
        auto* controller = static_cast<SetupWindowController*>(context);
        controller->onMain([controller, code] { controller->notifyPreferenceWifiEvent(code); });
    } catch (const std::exception& e) {
        debugmsg("SetupWindowControllerCallback Exception:[%s]", e.what());
    }
    return 0;
}
