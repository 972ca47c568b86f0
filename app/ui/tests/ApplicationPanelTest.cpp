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
#include <QUrl>

#include "WindowTestSupport.h"
#include "host/ui/ModalAnswerer.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "ui/ApplicationPanel.h"
#include "ui/SetupWindowController.h"

namespace {

// A temporary folder with one item of each kind the tests choose. The order of the members
// matters: dir comes first because the others take their paths from it, and dataHome is destroyed
// before dir, so XDG_DATA_HOME does not outlast the folder it points into.
struct Applications {
    testsupport::TempDir dir;
    std::string bundle = dir.file("Viewer.app");
    std::string executable = dir.file("viewer.sh");
    std::string folder = dir.file("Pictures");
    // The user's installed applications, as the XDG folders place them.
    testsupport::ScopedEnv dataHome{"XDG_DATA_HOME", dir.file("data")};
    std::string installed = dir.file("data/applications");
    std::string entry = installed + "/org.example.Viewer.desktop";
    std::string refusedEntry = installed + "/org.example.Broken.desktop";

    Applications()
    {
        std::filesystem::create_directories(installed);
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" << executable << " %f\n";
        // The tests expect this entry to be refused; it differs from the good one in its name and
        // its Exec line.
        std::ofstream(refusedEntry) << "[Desktop Entry]\nType=Application\nName=Broken\nExec=sh -c 'x' %f\n";
        std::filesystem::create_directories(bundle + "/Contents/MacOS");
        std::filesystem::create_directories(folder);
        std::ofstream(bundle + "/Contents/MacOS/Viewer") << "#!/bin/sh\n";
        // CFBundleExecutable names the file in Contents/MacOS, which is the path the link test
        // expects for the bundle.
        std::ofstream(bundle + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>CFBundleExecutable</key><string>Viewer</string></dict></plist>\n";
        std::ofstream(executable) << "#!/bin/sh\n";
        // An ofstream creates the file without execute permission, so it is added here.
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
    // QFileSystemModel reads folders in the background, so the test turns the event loop until the
    // executable has a valid index. Selecting earlier could miss the item.
    RunUntil([&] { return model && model->index(QString::fromStdString(apps.executable)).isValid(); });
    return dialog;
}

// Clicks the dialog's real button, so the choice takes the same path as a user's. A failed ASSERT
// leaves only this helper; the calling test goes on and fails at its own checks.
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
    // Being a folder is not enough, as Pictures shows, and neither is being executable.
    EXPECT_TRUE(IsApplicationBundle(apps.bundle));
    EXPECT_FALSE(IsApplicationBundle(apps.folder));
    EXPECT_FALSE(IsApplicationBundle(apps.executable));

    for (const std::string& item : {apps.bundle, apps.executable}) {
        // A new panel for each item, so the choice and the result of the first cannot pass for
        // those of the second.
        ApplicationPanel panel(host::ui::WindowLevel::Status);
        QFileDialog* dialog = showIn(panel, apps);
        EXPECT_TRUE(dialog->sidebarUrls().contains(QUrl::fromLocalFile(QString::fromStdString(apps.installed))))
            << "the installed applications' entries are a click away";
        dialog->selectFile(QString::fromStdString(item));
        pressOpen(dialog);
        EXPECT_EQ(panel.chosen(), item);
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << item;
        // A bundle is a folder on disk, and a file dialog would normally enter it. The unchanged
        // directory shows that it was taken as one item.
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), apps.dir.path()) << "entered " << item;
    }

    // A plain folder is entered as before; nothing is chosen.
    ApplicationPanel panel(host::ui::WindowLevel::Status);
    QFileDialog* dialog = showIn(panel, apps);
    dialog->selectFile(QString::fromStdString(apps.folder));
    pressOpen(dialog);
    // The dialog moved into the folder and is still open, which is why it is rejected at the end.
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
    // Which of the two views is visible depends on the dialog's view mode, and the signal has to
    // come from the one in use.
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

// Through the preferences window's Browse buttons, answered by the scripted answerer. An installed application's
// desktop entry is linked itself, once it reads as one; a refused entry links nothing.
TEST(ApplicationPanel, BrowseLinksABundlesExecutableAPlainExecutableOrADesktopEntry)
{
    Applications apps;
    // One object serves both as the window's own settings interface and as the session's, so the
    // record checked at the end is the one the window wrote.
    MemorySettings settings;
    host::ui::ScriptedAnswerer answers;
    SetupWindowController window(AppBundle(), &settings, &settings, nullptr);
    ASSERT_NE(window.window(), nullptr);
    // The answer is queued before the click, because the panel the click opens takes it at once.
    auto browse = [&](const char* button, host::ui::ModalAnswer answer) {
        answers.push(std::move(answer));
        window.outlet<QPushButton>(button)->click();
    };
    auto field = [&](const char* name) { return window.outlet<QLineEdit>(name)->text().toStdString(); };
    // The three links get different answers. A bundle is linked by the executable inside it, a
    // plain executable by its own path, and a cancelled panel leaves the field empty.
    browse("btnJPEGLinkSoftwareBrowse", host::ui::ModalAnswer::choose(apps.bundle));
    browse("btnRAWLinkSoftwareBrowse", host::ui::ModalAnswer::choose(apps.executable));
    browse("btnHEIFLinkSoftwareBrowse", host::ui::ModalAnswer::cancel());
    EXPECT_EQ(field("txtJPEGLinkSoftwarePath"), apps.bundle + "/Contents/MacOS/Viewer");
    EXPECT_EQ(field("txtRAWLinkSoftwarePath"), apps.executable);
    EXPECT_EQ(field("txtHEIFLinkSoftwarePath"), "");

    browse("btnHEIFLinkSoftwareBrowse", host::ui::ModalAnswer::choose(apps.entry));
    EXPECT_EQ(field("txtHEIFLinkSoftwarePath"), apps.entry);
    // Follows a successful link on purpose: with the field already filled, the check can tell a
    // link that was kept from one that was cleared.
    browse("btnHEIFLinkSoftwareBrowse", host::ui::ModalAnswer::choose(apps.refusedEntry));
    EXPECT_EQ(field("txtHEIFLinkSoftwarePath"), apps.entry) << "the refused entry left the link as it was";

    const auto shown = answers.shown();
    // Five browses made five requests, and the loop finds an open panel in each, so the refused
    // entry brought up nothing further through the answerer.
    ASSERT_EQ(shown.size(), 5u);
    for (const auto& request : shown) {
        EXPECT_EQ(request.kind, host::ui::ModalKind::OpenPanel);
        EXPECT_TRUE(request.fileTypes.empty()) << "files of other kinds are hidden, a plain executable too";
    }
    window.onOK();
    // The write may come after onOK has returned, so the test turns the event loop until it is
    // counted before reading the record.
    ASSERT_TRUE(RunUntil([&] { return settings.writes.load() == 1; }));
    EXPECT_STREQ(settings.record.ptchHEIFAppPath, apps.entry.c_str());
}

}  // namespace
