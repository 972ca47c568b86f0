#include "ui/AboutBox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "host/Bundle.h"

QString SecurityInformationText(const host::ui::WindowController& window)
{
    return window.localized("OB_SECURITY_INFORMATION_METHOD_MESSAGE") + QStringLiteral("\r\n") +
           window.localized("OB_SECURITY_PHOTO") + QStringLiteral("\r\n") + window.localized("OB_SECURITY_FILE");
}

Ombrix_AboutBox::Ombrix_AboutBox(host::Bundle& bundle, Ombrix_AboutBoxDelegate* delegate)
    : WindowController(bundle, "Ombrix_AboutBox"), m_delegate(delegate)
{
}

Ombrix_AboutBox::~Ombrix_AboutBox() { m_delegate = nullptr; }

void Ombrix_AboutBox::windowDidLoad()
{
    // A key the bundle lacks gives empty text, so its label still gets set.
    auto info = [this](const char* key) {
        return QString::fromStdString(bundle().infoString(key).value_or(std::string()));
    };
    // Both arguments go into one arg() call, so a "%2" inside the bundle name would not be
    // replaced in turn.
    if (auto* version = outlet<QLabel>("lblVersion"))
        version->setText(QStringLiteral("%1 Version %2").arg(info("CFBundleName"), info("CFBundleVersion")));
    if (auto* copyright = outlet<QLabel>("lblCopyright"))
        copyright->setText(info("NSHumanReadableCopyright"));
    if (auto* licence = outlet<QPlainTextEdit>("txvLicence"))
        licence->setPlainText(localized("ABOUT_LICENCE"));
    if (auto* information = outlet<QLabel>("lblInformation"))
        information->setText(SecurityInformationText(*this));
    if (auto* close = outlet<QPushButton>("btnClose"))
        close->setText(localized("OB_ABORT_BTNCLOSE"));
    onClicked("btnClose", [this] { close(); });
}

void Ombrix_AboutBox::windowWillClose()
{
    if (m_delegate)
        m_delegate->close_OmbrixAboutBox();
}
