/*
 * Shows the connected camera's name, exposure values, white balance, buffer level and last
 * thumbnail in a small frameless window. Camera notifications arrive in OBCameraStatusCallback,
 * which reads the camera and hands the results to the main thread, where the widgets are changed.
 * A new connection is read in a window work block first, because the white balance icon list must
 * be known before the values are shown. The exit button asks for confirmation and then leaves the
 * closing to the delegate.
 */
#include "ui/CameraStatusWindow.h"

#include <atomic>
#include <exception>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>

#include "host/ui/Alert.h"
#include "host/ui/Images.h"
#include "notify/NotifyCodes.h"
#include "platform/CCapsShutterSpeed.h"
#include "platform/DebugLog.h"
#include "platform/TextFields.h"
#include "ui/Controls.h"
#include "ui/WindowWork.h"

namespace {

constexpr const char* kCompFields[] = {"txtCompValI",  "txtCompValN",  "txtCompValD",     "txtCompValSlash",
                                       "txtCompValN0", "txtCompValD0", "txtCompValSlash0"};
// showSign() indexes this directly with the sign of ExposureCompensationView, so the order must
// match those values and an index must lie within 0 to 3.
constexpr const char* kSignImages[] = {"sign_n.png", "sign_m.png", "sign_pm.png", "sign_p.png"};
// Shared by all windows of this class and true only while onExit() runs its alert. It is atomic so
// that it can be read from another thread.
std::atomic<bool> g_exitAlertUp{false};

// Moves the frameless window by dragging anywhere on it.
class DragFilter : public QObject {
public:
    // The window is also the parent, so the filter is deleted with it.
    explicit DragFilter(QWidget* window) : QObject(window), m_window(window) {}

protected:
    // The new place is always worked out from the press, not from the last move, so holding the
    // window at the top edge adds up no error. With the window at (100,100) and a press at
    // (300,200), a move to (310,230) puts it at (110,130). Returning false lets the window handle
    // the event as well.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            m_press = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            m_origin = m_window->pos();
        } else if (event->type() == QEvent::MouseMove &&
                   (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            const QPoint now = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // Without a primary screen the null rectangle switches the limit at the top off.
            QScreen* screen = QGuiApplication::primaryScreen();
            m_window->move(
                CameraStatusDragOrigin(m_origin, now - m_press, screen ? screen->availableGeometry() : QRect()));
        }
        return false;
    }

private:
    QWidget* m_window;
    QPoint m_press, m_origin;
};

// Exceptions end here as a log line, so they leave neither the notification callback nor a queued
// block. Thrown C strings are caught as well as standard exceptions.
void runLogged(const char* what, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        debugmsg("%s Exception:[%s]", what, e.what());
    } catch (const char* text) {
        debugmsg("%s Exception:[%s]", what, text);
    } catch (...) {
        debugmsg("%s Exception:[unknown]", what);
    }
}

}  // namespace

// On a 1920x1080 screen at (0,0) a 200x100 window gets x = 860, bottom = 540 + 50 = 590 and y =
// 1080 - 590 - 100 = 390. That is one window height above the exact centre, 490.
QPoint CameraStatusInitialOrigin(const QRect& screen, const QSize& window)
{
    // Qt counts down from the top: half a screen plus half a window up from the bottom, as the window's origin.
    const int x = screen.x() + (screen.width() - window.width()) / 2;
    const int bottom = screen.height() / 2 + window.height() / 2;
    return {x, screen.y() + screen.height() - bottom - window.height()};
}

// Only the top edge is held; the window may leave the area on the other sides. With the top at 25,
// a window at y = 40 moved by -30 stops at 25 instead of 10.
QPoint CameraStatusDragOrigin(const QPoint& origin, const QPoint& movement, const QRect& visibleFrame)
{
    QPoint moved = origin + movement;
    if (!visibleFrame.isNull() && moved.y() < visibleFrame.top())
        moved.setY(visibleFrame.top());
    return moved;
}

Ombrix_CameraStatus::Ombrix_CameraStatus(host::Bundle& bundle, CameraStatusSource* camera)
    : WindowController(bundle, "Ombrix_CameraStatus"), m_camera(camera)
{
    m_wbIcons = WhiteBalanceIconList(std::nullopt, {});
}

// The listener is added in windowDidLoad(), so it is removed only if the window was loaded.
Ombrix_CameraStatus::~Ombrix_CameraStatus()
{
    endMainCalls();
    if (m_camera && isWindowLoaded())
        m_camera->RemoveNotifyListener(this);
}

void Ombrix_CameraStatus::windowDidLoad()
{
    QWidget* w = window();
    w->setWindowFlag(Qt::FramelessWindowHint);
    w->setAttribute(Qt::WA_TranslucentBackground);
    if (auto* hide = outlet<CButton>("btnHide"))
        hide->setButtonFileNames(bundle(), "ICON_N.png", "ICON_H.png", "ICON_P.png", "ICON_D.png");
    if (auto* exit = outlet<CButton>("btnExit"))
        exit->setButtonFileNames(bundle(), "EX_N.png", "EX_H.png", "EX_P.png", "EX_D.png");
    if (auto* bar = outlet<QProgressBar>("progressBufferStatus")) {
        bar->setFixedHeight(3);
        bar->setTextVisible(false);
        // A range of 0 to 0 would make QProgressBar show its busy animation; 0 to 1 with value 0
        // is an empty bar.
        bar->setRange(0, 1);
        bar->setValue(0);
    }
    onClicked("btnHide", [this] { onHide(); });
    onClicked("btnExit", [this] { onExit(); });
    // The size must be final before the window is placed, as the starting position is worked out
    // from it.
    w->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w->move(CameraStatusInitialOrigin(screen->geometry(), w->frameGeometry().size()));
    m_dragFilter = new DragFilter(w);
    w->installEventFilter(m_dragFilter);
    clearCameraStatus();
    if (m_camera) {
        // Listening starts before the first read, so a camera that connects in between is still
        // noticed.
        m_camera->AddNotifyListener(this, &Ombrix_CameraStatus::OBCameraStatusCallback, this);
        connectCamera();
    }
}

// The context is the window given to AddNotifyListener(). Codes not listed are ignored, and the
// result is 0 in every case, even after a logged exception.
long Ombrix_CameraStatus::OBCameraStatusCallback(RSDK_HANDLE, long code, void* context)
{
    auto* status = static_cast<Ombrix_CameraStatus*>(context);
    runLogged("OBCameraStatusCallback", [&] {
        switch (code) {
        case NOTIFY_DISCONNECTED: status->disconnectCamera(); break;
        case NOTIFY_CONNECTED: status->connectCamera(); break;
        case NOTIFY_CAMERA_SETTINGS_CHANGED: status->updateCameraStatus(); break;
        case NOTIFY_IMAGE_CAPTURED: status->imageCaptured(); break;
        // updateBufferStatus() touches the bar directly, so the whole call has to run on the main
        // thread. The other handlers read the camera first and pass only the display on.
        case NOTIFY_BUFFER_CAPACITY: status->mainCalls().sync([status] { status->updateBufferStatus(); }); break;
        default: break;
        }
    });
    return 0;
}

// Without a camera, or when its device information cannot be read, the window falls back to the
// cleared state.
void Ombrix_CameraStatus::connectCamera()
{
    RSDK_DeviceInformation device{};
    if (!m_camera || m_camera->GetDeviceInfo(&device) != 0) {
        onMain([this] { clearCameraStatus(); });
        return;
    }
    // The block may outlive the window (a failed connection or the shutdown closes it meanwhile): it reads the
    // camera through the source, which outlives the windows, and reaches the window only on the main queue.
    CameraStatusSource* camera = m_camera;
    // The block holds its own copies of the device data and the call handle. It carries the window
    // pointer along but uses it only inside calls.async().
    RunWindowWork([this, calls = mainCalls(), camera, device] {
        if (!calls.alive())
            return;
        std::vector<long> temperatures;
        // These defaults stand for whatever was not read if a camera call throws, so the name and
        // the values are still shown.
        long autoType = 1;
        runLogged("connectCamera", [&] {
            camera->ReadCameraCondition();
            // For an extended property model the list stays empty and WhiteBalanceIconList() gets
            // no temperatures.
            if (!camera->IsExtendedPropertyModel())
                temperatures = camera->GetSupportedColorTemperatures();
            autoType = camera->GetAutoWBType();
        });
        const std::string model = platform::fieldText(device.strModelName);
        calls.async([this, temperatures, autoType, model] {
            // The icons must be replaced before updateCameraStatus(), since showValues() picks the
            // white balance image from them.
            m_wbIcons = WhiteBalanceIconList(autoType, temperatures);
            if (auto* name = outlet<QLabel>("txtModelName"))
                name->setText(QString::fromStdString(model));
            updateCameraStatus();
        });
    });
}

void Ombrix_CameraStatus::disconnectCamera()
{
    onMain([this] { clearCameraStatus(); });
}

// An image missing from the bundle is replaced by the blank one, and m_shownWB then records the
// blank name, not the one asked for.
void Ombrix_CameraStatus::showWhiteBalance(const std::string& name)
{
    QPixmap image = host::ui::bundleImage(bundle(), name);
    m_shownWB = image.isNull() ? "WB_BLANK.png" : name;
    if (image.isNull())
        image = host::ui::bundleImage(bundle(), "WB_BLANK.png");
    if (auto* wb = outlet<QLabel>("imgWB"))
        wb->setPixmap(image);
}

void Ombrix_CameraStatus::showSign(int index)
{
    m_shownSign = index;
    if (auto* sign = outlet<QLabel>("imgSign"))
        sign->setPixmap(host::ui::bundleImage(bundle(), kSignImages[index]));
}

void Ombrix_CameraStatus::clearCameraStatus()
{
    // Before the window is loaded there is nothing to clear.
    if (!window())
        return;
    if (auto* name = outlet<QLabel>("txtModelName"))
        name->setText(QStringLiteral("NO"));
    for (const char* field : {"txtSS", "txtF", "txtISO"})
        if (auto* label = outlet<QLabel>(field))
            label->clear();
    showWhiteBalance("WB_BLANK.png");
    showSign(ExposureCompensationView::NoValue);
    for (const char* field : kCompFields)
        if (auto* label = outlet<QLabel>(field))
            label->hide();
    if (auto* captured = outlet<QLabel>("imgCaptured"))
        captured->clear();
}

// The properties are read on the calling thread and only the finished map goes to the main thread.
// If the read throws, the map is shown all the same, and entries that were not read as longs come
// out blank.
void Ombrix_CameraStatus::updateCameraStatus()
{
    if (!m_camera)
        return;
    DevicePropValueMap values;
    for (const char* name : {"ShutterSpeed", "Aperture", "Sensitivity", "ExposureBias", "WBMode", "WBColorTemp"})
        values[name].SetEmptyAlloc();
    runLogged("updateCameraStatus", [&] { m_camera->GetDeviceProps(values); });
    // The block gets its own guard because the one in the callback does not cover it once it runs
    // later.
    onMain([this, values] { runLogged("updateCameraStatus", [&] { showValues(values); }); });
}

void Ombrix_CameraStatus::showValues(const DevicePropValueMap& values)
{
    // Only an entry the camera read as a long counts; anything else leaves its field empty.
    auto read = [&](const char* name, long* out) {
        auto it = values.find(name);
        if (it == values.end() || it->second.m_lResult != 0 || it->second.Kind() != kPropKindLong)
            return false;
        *out = it->second.GetLong();
        return true;
    };
    auto set = [this](const char* name, const std::string& text) {
        if (auto* label = outlet<QLabel>(name))
            label->setText(QString::fromStdString(text));
    };
    long value = 0;
    std::string shutter;
    // A value without a row in the shutter speed table leaves the text empty.
    if (read("ShutterSpeed", &value))
        if (const ShutterSpeedEntry* row = CCapsShutterSpeed::Shared()[value])
            shutter = row->name;
    set("txtSS", shutter);
    set("txtF", read("Aperture", &value) ? FormatAperture(value) : std::string());
    set("txtISO", read("Sensitivity", &value) ? FormatSensitivity(value) : std::string());

    // After a failed read, value still holds a number from an earlier property, so the flag has to
    // go along with it.
    const bool biasRead = read("ExposureBias", &value);
    const ExposureCompensationView comp = ExposureCompensation(biasRead, value);
    showSign(comp.sign);
    // With keepFields set only the sign changes, and the number labels stay as they were.
    if (!comp.keepFields) {
        auto show = [this](const char* name, bool on) {
            if (auto* label = outlet<QLabel>(name))
                label->setVisible(on);
        };
        // There are two sets of fraction labels: the plain ones stand beside a whole number, those
        // ending in 0 show a fraction without one. Both have the denominator 3, so numerator "1"
        // reads as 1/3.
        show("txtCompValI", comp.wholeShown);
        for (const char* name : {"txtCompValN", "txtCompValD", "txtCompValSlash"})
            show(name, comp.fractionShown);
        for (const char* name : {"txtCompValN0", "txtCompValD0", "txtCompValSlash0"})
            show(name, comp.fractionAloneShown);
        if (comp.wholeShown)
            set("txtCompValI", comp.whole);
        if (comp.fractionShown) {
            set("txtCompValN", comp.numerator);
            set("txtCompValD", "3");
        }
        if (comp.fractionAloneShown) {
            set("txtCompValN0", comp.numerator);
            set("txtCompValD0", "3");
        }
    }

    // Both flags are passed on, because a 0 left by a failed read could not be told from a 0 that
    // was read.
    long mode = 0, temperature = 0;
    const bool modeRead = read("WBMode", &mode);
    const bool temperatureRead = read("WBColorTemp", &temperature);
    showWhiteBalance(WhiteBalanceImageName(m_wbIcons, modeRead, mode, temperatureRead, temperature,
                                           m_camera && m_camera->IsExtendedPropertyModel()));
}

void Ombrix_CameraStatus::updateBufferStatus()
{
    long current = 0, maximum = 0;
    if (m_camera)
        m_camera->GetBufferCapacity(&current, &maximum);
    if (auto* bar = outlet<QProgressBar>("progressBufferStatus")) {
        // The range goes first, since QProgressBar ignores a value outside its current range.
        if (bar->maximum() != maximum)
            bar->setRange(0, static_cast<int>(maximum));
        bar->setValue(static_cast<int>(current));
    }
}

// A preview or an empty thumbnail changes no picture, but it still restarts the display time, so a
// picture already shown stays longer.
void Ombrix_CameraStatus::imageCaptured()
{
    if (!m_camera)
        return;
    bool preview = false;
    std::vector<std::uint8_t> bytes = m_camera->AnnouncedThumbnail(&preview);
    if (!preview && !bytes.empty()) {
        // Decoding into a QImage is allowed on any thread; the QPixmap is made in the main thread
        // block, where Qt requires it.
        QImage picture = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
        onMain([this, picture] {
            if (auto* captured = outlet<QLabel>("imgCaptured")) {
                // A label without a size yet gets a 120x80 box. The proportions are kept, so a
                // 640x320 picture becomes 120x60 there.
                const QSize box = captured->size().isEmpty() ? QSize(120, 80) : captured->size();
                captured->setPixmap(
                    QPixmap::fromImage(picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            }
        });
    }
    onMain([this] {
        // Set on the main thread, where clearThumbnailImage() reads it, so no lock is needed. UTC
        // keeps a change of the local time zone out of the difference.
        m_lastDate = QDateTime::currentDateTimeUtc();
        mainCalls().after(kThumbnailSeconds, [this] { clearThumbnailImage(); });
    });
}

// The 5 ms allow for a timer that fires slightly early: at 2.5 s the limit is 2495 ms. With two
// captures one second apart, the first timer finds an age of about 1500 ms and leaves the picture
// alone.
void Ombrix_CameraStatus::clearThumbnailImage()
{
    // Only the clear of the last capture empties it; earlier ones find a later capture younger than 2.5 s.
    if (m_lastDate.msecsTo(QDateTime::currentDateTimeUtc()) >= static_cast<qint64>(kThumbnailSeconds * 1000) - 5)
        if (auto* captured = outlet<QLabel>("imgCaptured"))
            captured->clear();
}

void Ombrix_CameraStatus::onHide()
{
    if (QWidget* w = window())
        w->hide();
}

void Ombrix_CameraStatus::onExit()
{
    host::ui::Alert alert;
    alert.message = localized("OB_EXIT_MESSAGE").toStdString();
    alert.style = host::ui::AlertStyle::Informational;
    // The order matters, because the test below takes button 0 as the yes.
    alert.buttons = {localized("OB_EXIT_YES").toStdString(), localized("OB_EXIT_NO").toStdString()};
    // The flag must surround the whole modal run, as orderFrontAlartExit() acts only while it is
    // set.
    g_exitAlertUp = true;
    const int pressed = host::ui::runAlert(alert);
    g_exitAlertUp = false;
    // This comes last, and no member is used after the delegate has been called.
    if (pressed == 0 && m_delegate)
        m_delegate->closeOBCameraStatus();
}

// While the exit alert is up, each visible top-level message box is raised, not the exit alert
// alone.
void Ombrix_CameraStatus::orderFrontAlartExit()
{
    if (!g_exitAlertUp)
        return;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            box->raise();
}
