// The alert window itself: the "WindowDialog" layout of the bridge bundle, through the UI layer. Its outlets are
// the window "dialogWindow", the labels "labelTitle", "labelMessageUpper" and "labelMessageLower" and the button
// "okButton", which closes the window.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "host/Bundle.h"
#include "host/Log.h"
#include "host/ui/Application.h"
#include "host/ui/WindowController.h"
#include "session/UsbModeAlert.h"

namespace {

class LayoutWindowDialog final : public WindowDialog, private host::ui::WindowController {
public:
    LayoutWindowDialog(host::Bundle& bundle, std::string modelName)
        : host::ui::WindowController(bundle, "WindowDialog"), m_modelName(std::move(modelName))
    {
    }

    void showWindow() override
    {
        setLevel(host::ui::WindowLevel::Status);
        host::ui::WindowController::showWindow();
        if (!isWindowLoaded())
            host::log("WindowDialog: %s", loadError().c_str());
    }
    bool isVisible() override { return host::ui::WindowController::isVisible(); }
    void close() override { host::ui::WindowController::close(); }
    const std::string& modelName() const override { return m_modelName; }

private:
    void windowDidLoad() override
    {
        const WindowDialogTexts texts = windowDialogTexts(m_modelName);
        setText("labelTitle", texts.title);
        setText("labelMessageUpper", texts.upper);
        setText("labelMessageLower", texts.lower);
        if (auto* ok = outlet<QPushButton>("okButton"))
            ok->setText(QString::fromStdString(texts.button));
        window()->setWindowTitle(QString::fromStdString(texts.title));
        onClicked("okButton", [this] { goOKBtn(); });
    }

    // The controller stays until the next hide step.
    void goOKBtn() { close(); }

    void setText(const char* outletName, const std::string& text)
    {
        if (auto* label = outlet<QLabel>(outletName))
            label->setText(QString::fromStdString(text));
    }

    std::string m_modelName;
};

}  // namespace

std::unique_ptr<WindowDialog> makeLayoutWindowDialog(const std::string& modelName)
{
    // Without the UI layer up (a host that runs no windows) there is no window to show.
    if (!host::ui::Application::instance())
        return nullptr;
    host::Bundle* bundle = openBridgeBundle();
    if (!bundle)
        return nullptr;
    auto dialog = std::make_unique<LayoutWindowDialog>(*bundle, modelName);
    bundle->release();
    return dialog;
}
