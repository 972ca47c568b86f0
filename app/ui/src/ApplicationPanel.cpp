/*
 * Lets the user pick one application, either a file or a bundle folder, in a Qt file dialog that
 * would normally enter the folder. The constructor reroutes the accept button to open() and
 * watches for folders being entered. Both routes lead a bundle to choose(), which stores its path
 * and ends the dialog, and run() prefers that stored path to the panel's own result.
 */
#include "ui/ApplicationPanel.h"

#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "host/Bundle.h"
#include "host/DesktopEntry.h"

namespace {

host::ui::OpenPanelOptions applicationPanelOptions(host::ui::WindowLevel level)
{
    host::ui::OpenPanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = true;
    options.level = level;
    return options;
}

}  // namespace

// stat() follows symbolic links, so a link to a bundle folder passes too. A folder that opens as a
// bundle but has no executable does not.
bool IsApplicationBundle(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    host::Bundle* bundle = host::Bundle::open(path);
    if (!bundle)
        return false;
    const bool executable = bundle->executablePath().has_value();
    bundle->release();
    return executable;
}

ApplicationPanel::ApplicationPanel(host::ui::WindowLevel level) : m_panel(applicationPanelOptions(level))
{
    QFileDialog* dialog = m_panel.dialog();
    QList<QUrl> places = dialog->sidebarUrls();
    for (const std::string& folder : host::desktopApplicationFolders()) {
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder));
        // Folders that do not exist or already stand in the sidebar are left out.
        if (QFileInfo(url.toLocalFile()).isDir() && !places.contains(url))
            places.append(url);
    }
    dialog->setSidebarUrls(places);
    // The dialog enters every folder it opens; a bundle is an item of its own instead.
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox")) {
        // Qt's own handler must go first, or it would run beside open() and enter the bundle
        // folder.
        QObject::disconnect(buttons, &QDialogButtonBox::accepted, dialog, nullptr);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [this] { open(); });
    }
    // A double click enters a folder without the accept button, so bundles are caught here as
    // well.
    QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [this](const QString& folder) {
        if (IsApplicationBundle(folder.toStdString()))
            choose(folder.toStdString());
    });
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [this](const QString& file) { m_chosen = file.toStdString(); });
}

std::optional<std::string> ApplicationPanel::run()
{
    // Otherwise a cancelled run would return the choice of the run before.
    m_chosen.reset();
    const host::ui::PanelResult result = m_panel.runModal();
    if (m_chosen)
        return m_chosen;
    if (result && !result->empty())
        return result->front();
    return std::nullopt;
}

void ApplicationPanel::open()
{
    QFileDialog* dialog = m_panel.dialog();
    const QStringList selected = dialog->selectedFiles();
    if (selected.size() == 1 && IsApplicationBundle(selected.front().toStdString())) {
        choose(selected.front().toStdString());
        return;
    }
    QMetaObject::invokeMethod(dialog, "accept");  // the dialog's own rules for files and other folders
}

void ApplicationPanel::choose(const std::string& path)
{
    m_chosen = path;
    QFileDialog* dialog = m_panel.dialog();
    // The panel opens next time where the bundle lies, not inside it.
    dialog->setDirectory(QFileInfo(QString::fromStdString(path)).absolutePath());
    // QFileDialog makes done() protected, hence the cast to the base class, where it is public.
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
}
