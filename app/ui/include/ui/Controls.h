#pragma once
// The small controls of the application's windows: the status window's rounded background, its image buttons
// with hover feedback, and a black base view that layouts may use.
#include <array>
#include <string>

#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace host {
class Bundle;
}

// The rounded grey background of the camera status window (corner radius 8, grey 81/255).
class Ombrix_CustomView : public QWidget {
    Q_OBJECT
public:
    explicit Ombrix_CustomView(QWidget* parent = nullptr);
    static QColor backgroundColor();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An opaque black view.
class IntervalBaseView : public QWidget {
    Q_OBJECT
public:
    explicit IntervalBaseView(QWidget* parent = nullptr);
};

// A push button drawn with four images of its own: 0 normal, 1 the pointer over the enabled button, 2 pressed,
// 3 disabled. A missing image shows no image in that state.
class CButton : public QPushButton {
    Q_OBJECT
public:
    enum Image { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
    explicit CButton(QWidget* parent = nullptr);

    // Loads the four images by resource name from the main bundle (or the bundle given); the shown image follows
    // the enabled state.
    void setButtonFileNames(const std::string& normal, const std::string& enter, const std::string& down,
                            const std::string& disable);
    void setButtonFileNames(const host::Bundle& bundle, const std::string& normal, const std::string& enter,
                            const std::string& down, const std::string& disable);
    void setButtonImages(const std::array<QPixmap, 4>& images);
    void iconSet(int index);
    // The image index shown now (-1 before any).
    int shownImage() const { return m_shown; }
    bool judgeIconSet() const { return isEnabled(); }
    bool isPointerInside() const { return m_enterFlag; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_enterFlag = false;
    int m_shown = -1;
    std::array<QPixmap, 4> m_images;
};

// Makes the classes above (and the shortcut cell) available to the application's layouts by class name.
void RegisterOmbrixWidgetClasses();
