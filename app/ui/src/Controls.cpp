/*
 * Provides the custom widgets that a window layout can name: a rounded grey panel, a black panel
 * and a button drawn from four images. CButton keeps one image per state, and its event handlers
 * choose among them through iconSet(). RegisterOmbrixWidgetClasses() ties the class names to
 * factories and must run before a layout that uses them is loaded.
 */
#include "ui/Controls.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include "host/Bundle.h"
#include "host/ui/Images.h"
#include "host/ui/Layout.h"
#include "ui/InputKeyText.h"

// The translucent background lets the corners outside the rounded shape show what lies behind.
Ombrix_CustomView::Ombrix_CustomView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

QColor Ombrix_CustomView::backgroundColor()
{
    return QColor::fromRgbF(81.0f / 255.0f, 81.0f / 255.0f, 81.0f / 255.0f, 1.0f);
}

void Ombrix_CustomView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces pixels together with their alpha. Blending a transparent fill over the
    // old content would change nothing, so the corners would not be cleared.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 8.0, 8.0);
    painter.setClipPath(rounded);
    painter.fillRect(rect(), backgroundColor());
}

IntervalBaseView::IntervalBaseView(QWidget* parent) : QWidget(parent)
{
    // Without this Qt would not paint the palette's window colour for a child widget.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, QColor(0, 0, 0, 255));
    setPalette(black);
}

CButton::CButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setMouseTracking(true);
}

// Without a main bundle the button gets four null images and so shows no icon.
void CButton::setButtonFileNames(const std::string& normal, const std::string& enter, const std::string& down,
                                 const std::string& disable)
{
    if (host::Bundle* bundle = host::Bundle::main())
        setButtonFileNames(*bundle, normal, enter, down, disable);
    else
        setButtonImages({});
}

void CButton::setButtonFileNames(const host::Bundle& bundle, const std::string& normal, const std::string& enter,
                                 const std::string& down, const std::string& disable)
{
    // The order must be that of Normal, Hover, Pressed and Disabled, which iconSet() uses as
    // indexes.
    setButtonImages({host::ui::bundleImage(bundle, normal), host::ui::bundleImage(bundle, enter),
                     host::ui::bundleImage(bundle, down), host::ui::bundleImage(bundle, disable)});
}

// The first image that loaded sets the icon size for all four states, so the files should share
// one size. The current state is drawn again at once.
void CButton::setButtonImages(const std::array<QPixmap, 4>& images)
{
    m_images = images;
    for (const QPixmap& image : m_images)
        if (!image.isNull()) {
            setIconSize(image.size());
            break;
        }
    iconSet(isEnabled() ? Normal : Disabled);
}

// An index outside 0 to 3 changes nothing, while a null image within the range removes the icon.
void CButton::iconSet(int index)
{
    if (index < 0 || index > 3)
        return;
    m_shown = index;
    setIcon(m_images[index].isNull() ? QIcon() : QIcon(m_images[index]));
}

// A disabled button keeps its image when the pointer enters, and m_enterFlag is not set, so
// leaving does not change the image either.
void CButton::enterEvent(QEnterEvent* event)
{
    if (isEnabled()) {
        iconSet(Hover);
        m_enterFlag = true;
    }
    QPushButton::enterEvent(event);
}

void CButton::leaveEvent(QEvent* event)
{
    if (m_enterFlag)
        iconSet(Normal);
    m_enterFlag = false;
    QPushButton::leaveEvent(event);
}

void CButton::mousePressEvent(QMouseEvent* event)
{
    if (isEnabled())
        iconSet(Pressed);
    QPushButton::mousePressEvent(event);
}

void CButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A click ends with the normal image, not the hover image.
    if (m_enterFlag || m_shown == Pressed)
        iconSet(Normal);
    // The base class emits clicked() in here. If a slot disables the button, changeEvent() sets
    // the disabled image, which a later switch to normal would overwrite.
    QPushButton::mouseReleaseEvent(event);
}

// Qt also sends this event when a parent is enabled or disabled, so the image follows that too.
void CButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        iconSet(isEnabled() ? Normal : Disabled);
    QPushButton::changeEvent(event);
}

void RegisterOmbrixWidgetClasses()
{
    host::ui::registerWidgetClass("Ombrix_CustomView", [](QWidget* p) { return new Ombrix_CustomView(p); });
    host::ui::registerWidgetClass("IntervalBaseView", [](QWidget* p) { return new IntervalBaseView(p); });
    host::ui::registerWidgetClass("CButton", [](QWidget* p) { return new CButton(p); });
    host::ui::registerWidgetClass("InputKeyText", [](QWidget* p) { return new InputKeyText(p); });
}
