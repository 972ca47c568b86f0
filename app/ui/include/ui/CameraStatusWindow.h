#pragma once
// The floating camera status window: model, shutter speed, aperture, sensitivity, exposure compensation,
// white-balance icon, the camera's buffer fill and, for 2.5 s after each capture, the picture just saved.
#include <cstdint>
#include <string>
#include <vector>

#include <QDateTime>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include "host/ui/WindowController.h"
#include "props/DevicePropValue.h"
#include "ravel/RavelTypes.h"
#include "sdk/RSDKCameraAPI.h"
#include "ui/CameraNotifyRegistry.h"
#include "ui/StatusFormat.h"

class QWidget;

// What the window reads of the camera session.
class CameraStatusSource : public virtual CameraNotifyRegistry {
public:
    virtual long GetDeviceInfo(RSDK_DeviceInformation* out) = 0;
    // Refreshes the session's condition cache from the camera.
    virtual void ReadCameraCondition() = 0;
    // Fills the map's entries from the cached condition (each entry's result tells whether it was read).
    virtual long GetDeviceProps(DevicePropValueMap& values) = 0;
    // The colour temperatures the camera offers; empty when it describes none.
    virtual std::vector<long> GetSupportedColorTemperatures() = 0;
    virtual bool IsExtendedPropertyModel() = 0;
    virtual long GetAutoWBType() = 0;
    virtual void GetBufferCapacity(long* current, long* maximum) = 0;
    // The encoded bytes of the picture announced by event 102 while the listeners run; empty for a preview.
    virtual std::vector<std::uint8_t> AnnouncedThumbnail(bool* isPreview) = 0;
};

class Ombrix_CameraStatusDeleagte {
public:
    virtual ~Ombrix_CameraStatusDeleagte() = default;
    virtual void closeOBCameraStatus() = 0;
};

// Where the window goes when it loads: centred across, its origin half a screen plus half a window down.
QPoint CameraStatusInitialOrigin(const QRect& screen, const QSize& window);
// A drag: the new origin, held so that the window's top does not pass the visible area's top.
QPoint CameraStatusDragOrigin(const QPoint& origin, const QPoint& movement, const QRect& visibleFrame);

class Ombrix_CameraStatus : public host::ui::WindowController {
public:
    static constexpr double kThumbnailSeconds = 2.5;

    Ombrix_CameraStatus(host::Bundle& bundle, CameraStatusSource* camera);
    ~Ombrix_CameraStatus() override;
    void setOBdelegate(Ombrix_CameraStatusDeleagte* delegate) { m_delegate = delegate; }
    Ombrix_CameraStatusDeleagte* OBdelegate() const { return m_delegate; }

    void connectCamera();
    void disconnectCamera();
    void clearCameraStatus();
    void updateCameraStatus();
    void updateBufferStatus();
    void imageCaptured();
    void clearThumbnailImage();
    void onHide();
    void onExit();
    static void orderFrontAlartExit();
    static long OBCameraStatusCallback(RSDK_HANDLE camera, long code, void* context);

    const std::vector<WhiteBalanceIcon>& whiteBalanceIcons() const { return m_wbIcons; }
    std::string shownWhiteBalanceImage() const { return m_shownWB; }
    int shownSign() const { return m_shownSign; }

protected:
    void windowDidLoad() override;

private:
    void showValues(const DevicePropValueMap& values);
    void showWhiteBalance(const std::string& name);
    void showSign(int index);

    CameraStatusSource* m_camera;
    Ombrix_CameraStatusDeleagte* m_delegate = nullptr;
    std::vector<WhiteBalanceIcon> m_wbIcons;
    std::string m_shownWB;
    int m_shownSign = 0;
    QDateTime m_lastDate;
    QObject* m_dragFilter = nullptr;
};
