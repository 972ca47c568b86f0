// Linking an application through the preferences' Browse buttons: the panel's own dialog takes an application
// bundle (a folder) as one item and a plain executable like any file, and the window links what was chosen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

#include "WindowTestSupport.h"
#include "host/ui/ModalAnswerer.h"
#include "testsupport/TempDir.h"
#include "ui/ApplicationPanel.h"
#include "ui/SetupWindowController.h"

namespace {

struct Applications {
    testsupport::TempDir dir;
    std::string bundle = dir.file("Viewer.app");
    std::string executable = dir.file("viewer.sh");
    std::string folder = dir.file("Pictures");

    Applications()
    {
        std::filesystem::create_directories(bundle + "/Contents/MacOS");
        std::filesystem::create_directories(folder);
        std::ofstream(bundle + "/Contents/MacOS/Viewer") << "#!/bin/sh\n";
        std::ofstream(bundle + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>CFBundleExecutable</key><string>Viewer</string></dict></plist>\n";
        std::ofstream(executable) << "#!/bin/sh\n";
        chmod(executable.c_str(), 0755);
    }
};

// The panel's dialog, shown on the folder of the applications, with its model loaded.
QFileDialog* showIn(ApplicationPanel& panel, const Applications& apps)
{
    QFileDialog* dialog = panel.panel().dialog();
    dialog->setDirectory(QString::fromStdString(apps.dir.path()));
    dialog->show();
    auto* model = dialog->findChild<QFileSystemModel*>();
    RunUntil([&] { return model && model->index(QString::fromStdString(apps.executable)).isValid(); });
    return dialog;
}

void pressOpen(QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    open->click();
}

TEST(ApplicationPanel, OpenChoosesABundleAsOneItemAndAnExecutableAsItself)
{
    Applications apps;
    EXPECT_TRUE(IsApplicationBundle(apps.bundle));
    EXPECT_FALSE(IsApplicationBundle(apps.folder));
    EXPECT_FALSE(IsApplicationBundle(apps.executable));

    for (const std::string& item : {apps.bundle, apps.executable}) {
        ApplicationPanel panel(host::ui::WindowLevel::Status);
        QFileDialog* dialog = showIn(panel, apps);
        dialog->selectFile(QString::fromStdString(item));
        pressOpen(dialog);
        EXPECT_EQ(panel.chosen(), item);
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << item;
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), apps.dir.path()) << "entered " << item;
    }

    // A plain folder is entered as before; nothing is chosen.
    ApplicationPanel panel(host::ui::WindowLevel::Status);
    QFileDialog* dialog = showIn(panel, apps);
    dialog->selectFile(QString::fromStdString(apps.folder));
    pressOpen(dialog);
    EXPECT_EQ(panel.chosen(), std::nullopt);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), apps.folder);
    dialog->reject();
}

TEST(ApplicationPanel, ActivatingABundleInTheListChoosesIt)
{
    Applications apps;
    ApplicationPanel panel(host::ui::WindowLevel::Status);
    QFileDialog* dialog = showIn(panel, apps);
    // The view the dialog shows: its list or its detail view.
    QAbstractItemView* view = dialog->findChild<QListView*>("listView");
    if (!view || !view->isVisible())
        view = dialog->findChild<QTreeView*>("treeView");
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_TRUE(view && view->isVisible() && model);
    const QModelIndex index = model->index(QString::fromStdString(apps.bundle));
    ASSERT_TRUE(index.isValid());
    emit view->activated(index);  // what a double click on the item does
    EXPECT_EQ(panel.chosen(), apps.bundle);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// Through the preferences window's Browse buttons, answered by the scripted answerer.
TEST(ApplicationPanel, BrowseLinksTheBundlesExecutableOrThePlainExecutable)
{
    Applications apps;
    MemorySettings settings;
    host::ui::ScriptedAnswerer answers;
    SetupWindowController window(AppBundle(), &settings, &settings, nullptr);
    ASSERT_NE(window.window(), nullptr);
    answers.push(host::ui::ModalAnswer::choose(apps.bundle));
    window.outlet<QPushButton>("btnJPEGLinkSoftwareBrowse")->click();
    answers.push(host::ui::ModalAnswer::choose(apps.executable));
    window.outlet<QPushButton>("btnRAWLinkSoftwareBrowse")->click();
    answers.push(host::ui::ModalAnswer::cancel());
    window.outlet<QPushButton>("btnHEIFLinkSoftwareBrowse")->click();

    EXPECT_EQ(window.outlet<QLineEdit>("txtJPEGLinkSoftwarePath")->text().toStdString(),
              apps.bundle + "/Contents/MacOS/Viewer");
    EXPECT_EQ(window.outlet<QLineEdit>("txtRAWLinkSoftwarePath")->text().toStdString(), apps.executable);
    EXPECT_EQ(window.outlet<QLineEdit>("txtHEIFLinkSoftwarePath")->text().toStdString(), "");
    const auto shown = answers.shown();
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& request : shown) {
        EXPECT_EQ(request.kind, host::ui::ModalKind::OpenPanel);
        EXPECT_TRUE(request.fileTypes.empty()) << "files of other kinds are hidden, a plain executable too";
    }
}

}  // namespace
