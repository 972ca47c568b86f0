/*
 * Shows open and save file dialogs, either blocking or with a completion. Both constructors fill
 * the same kind of Impl; runModal waits in exec, while begin shows the dialog and reports through
 * the main queue. Either way the panel is first cancelled unshown if a quit has begun or nobody
 * can answer, and then an installed ScriptedAnswerer is asked. The free functions move to the main
 * thread, wait there for the panel and return its result.
 */
#include "host/ui/Panels.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include "ModalSupport.h"
#include "host/Log.h"
#include "host/ui/ModalAnswerer.h"
#include "host/ui/Quit.h"

namespace host::ui {
namespace {

// The types "png" and "jpg" give "*.png *.jpg", a single filter that matches either.
QString nameFilter(const std::vector<std::string>& fileTypes)
{
    QStringList patterns;
    for (const std::string& type : fileTypes)
        patterns << QStringLiteral("*.") + QString::fromStdString(type);
    return patterns.join(' ');
}

}  // namespace

struct FilePanel::Impl {
    ModalKind kind = ModalKind::OpenPanel;
    std::string message;
    std::string suggestedName;
    std::vector<std::string> fileTypes;
    bool chooseDirectories = false;
    std::unique_ptr<QFileDialog> dialog;
    PanelCompletion completion;
    bool open = false;
    std::unique_ptr<detail::OpenModal> registered;  // while begun and open
    std::optional<PanelResult> scripted;            // the scripted answer that ended the panel

    // fileTypes must be set before this call, since the name filter is built from it here.
    void make(const std::string& title, const std::string& directory, bool canCreateDirectories, WindowLevel level)
    {
        if (!qApp) {
            host::log("FilePanel without the UI layer");
            std::abort();
        }
        message = title;
        dialog = std::make_unique<QFileDialog>(nullptr, QString::fromStdString(title),
                                               QString::fromStdString(directory));
        // Qt's own dialog on every desktop, so that what runs is what the tests drive.
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        // ReadOnly takes away renaming and deleting in the dialog as well as the creation of
        // folders.
        dialog->setOption(QFileDialog::ReadOnly, !canCreateDirectories);
        if (!fileTypes.empty())
            dialog->setNameFilter(nameFilter(fileTypes));
        applyLevel(*dialog, level);
    }

    ModalRequest request() const
    {
        ModalRequest r;
        r.kind = kind;
        r.title = dialog->windowTitle().toStdString();
        r.message = message;
        r.directory = dialog->directory().absolutePath().toStdString();
        r.suggestedName = suggestedName;
        r.chooseDirectories = chooseDirectories;
        r.fileTypes = fileTypes;
        return r;
    }

    // A panel nobody may be asked (a quit began) or nobody can answer (no display, no answerer) is cancelled
    // without being shown; true then.
    bool answersCancelAtOnce() const
    {
        // Read once, so that the decision and the logged reason agree even if the flag changes in
        // between.
        const bool quitting = isQuitting();
        if (!quitting && !detail::nobodyCanAnswer())
            return false;
        std::string text = "\"" + message + "\"";
        if (!dialog->directory().absolutePath().isEmpty())
            text += " in \"" + dialog->directory().absolutePath().toStdString() + "\"";
        detail::logUnshownModal("panel", text,
                                quitting ? "closed by the quit: cancelled" : "nobody can answer it here: cancelled");
        return true;
    }

    // With an answerer installed, the panel is answered once it is up.
    void scheduleAnswer()
    {
        ScriptedAnswerer* answerer = ScriptedAnswerer::installed();
        if (!answerer)
            return;
        std::optional<ModalAnswer> answer = answerer->take(request());
        // The dialog then stays up until the user, cancel or a quit closes it.
        if (answer && answer->leaveOpen)
            return;
        // Stays empty, meaning cancelled, when there is no answer or the answer chose nothing.
        PanelResult result;
        if (answer && answer->chosen)
            result = answer->paths;
        // The zero timer fires only once an event loop runs, by which time exec or show has put
        // the dialog up. With the dialog as context, a pending answer is dropped if the panel is
        // destroyed first.
        QTimer::singleShot(0, dialog.get(), [this, result = std::move(result)] {
            scripted = result;
            // done is public in QDialog but protected in QFileDialog, hence the cast. Unlike
            // accept, it does not check the dialog's selection.
            static_cast<QDialog*>(dialog.get())->done(result ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    PanelResult result(int code)
    {
        PanelResult chosen;
        if (code == QDialog::Accepted) {
            // Scripted paths take the place of the dialog's own selection, which the script never
            // touched.
            if (scripted) {
                chosen = *scripted;
            } else {
                chosen.emplace();
                for (const QString& path : dialog->selectedFiles())
                    chosen->push_back(path.toStdString());
            }
        }
        // Cleared even after a cancel, so that the next run of the same panel does not return an
        // old answer.
        scripted.reset();
        // Scripted paths bypass the dialog's default suffix, so it is added here: with "png" as
        // first type, "/tmp/a" becomes "/tmp/a.png" and "/tmp/a.txt" stays.
        if (chosen && kind == ModalKind::SavePanel && !fileTypes.empty())
            for (std::string& path : *chosen)
                if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty())
                    path += "." + fileTypes.front();
        // Accepting without a path counts as a cancel, so a result that is present holds at least
        // one path.
        if (chosen && chosen->empty())
            chosen.reset();
        return chosen;
    }
};

FilePanel::FilePanel(const OpenPanelOptions& options) : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.kind = ModalKind::OpenPanel;
    d.fileTypes = options.fileTypes;
    // Folders are chosen only when files are ruled out; with both allowed this is a file panel.
    d.chooseDirectories = options.canChooseDirectories && !options.canChooseFiles;
    d.make(options.message, options.directory, options.canCreateDirectories, options.level);
    if (d.chooseDirectories) {
        d.dialog->setFileMode(QFileDialog::Directory);
        d.dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        d.dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    d.dialog->setAcceptMode(QFileDialog::AcceptOpen);
}

FilePanel::FilePanel(const SavePanelOptions& options) : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.kind = ModalKind::SavePanel;
    d.fileTypes = options.fileTypes;
    d.suggestedName = options.suggestedName;
    d.make(options.message, options.directory, options.canCreateDirectories, options.level);
    d.dialog->setAcceptMode(QFileDialog::AcceptSave);
    d.dialog->setFileMode(QFileDialog::AnyFile);
    if (!options.fileTypes.empty())
        d.dialog->setDefaultSuffix(QString::fromStdString(options.fileTypes.front()));
    if (!options.suggestedName.empty())
        d.dialog->selectFile(QString::fromStdString(options.suggestedName));
}

FilePanel::~FilePanel()
{
    Impl& d = *m_impl;
    // The completion is dropped and the signal disconnected before close, which would otherwise
    // finish the dialog and report a cancel. A completion already queued still runs, as it holds
    // its own copies.
    d.completion = nullptr;
    d.registered.reset();
    QObject::disconnect(d.dialog.get(), &QDialog::finished, nullptr, nullptr);
    d.dialog->close();
}

PanelResult FilePanel::runModal()
{
    Impl& d = *m_impl;
    if (d.answersCancelAtOnce())
        return std::nullopt;
    d.open = true;
    d.scheduleAnswer();
    int code = QDialog::Rejected;
    {
        // The scope ends both registrations as soon as exec returns, before the result is worked
        // out.
        const detail::OpenModal open(*d.dialog);
        const detail::ModalLoop loop;
        code = d.dialog->exec();
    }
    d.open = false;
    return d.result(code);
}

void FilePanel::begin(PanelCompletion completion)
{
    Impl& d = *m_impl;
    // A second begin only brings the open panel forward; the completion passed with it is not
    // called.
    if (d.open) {
        orderFront();
        return;
    }
    if (d.answersCancelAtOnce()) {
        // Even an immediate cancel is reported through the main queue, so the completion never
        // runs inside begin.
        if (completion)
            host::dispatch::async(host::dispatch::mainQueue(),
                                  [completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    d.open = true;
    d.completion = std::move(completion);
    d.registered = std::make_unique<detail::OpenModal>(*d.dialog);
    QObject::connect(d.dialog.get(), &QDialog::finished, d.dialog.get(), [&d](int code) {
        // Disconnecting at the first finish keeps this handler from firing again when the panel is
        // reused by begin or runModal.
        QObject::disconnect(d.dialog.get(), &QDialog::finished, nullptr, nullptr);
        d.open = false;
        d.registered.reset();
        // Moved out of the panel, so that the queued block needs nothing from it.
        PanelCompletion done = std::move(d.completion);
        d.completion = nullptr;
        PanelResult chosen = d.result(code);
        // Run once the dialog is done with its own signal, so that the completion may destroy the panel.
        if (done)
            host::dispatch::async(host::dispatch::mainQueue(),
                                  [done = std::move(done), chosen = std::move(chosen)] { done(chosen); });
    });
    // The answer is taken here but applied from the event loop, after show below.
    d.scheduleAnswer();
    d.dialog->show();
    orderFront();
}

bool FilePanel::isOpen() const { return m_impl->open; }

void FilePanel::orderFront()
{
    m_impl->dialog->raise();
    m_impl->dialog->activateWindow();
}

void FilePanel::cancel()
{
    // Rejecting runs the normal finish: the completion gets an empty result, or runModal returns
    // one.
    if (m_impl->open)
        m_impl->dialog->reject();
}

QFileDialog* FilePanel::dialog() { return m_impl->dialog.get(); }

PanelResult runOpenPanel(const OpenPanelOptions& options)
{
    // Capturing options by reference works because onMainThread waits for the block to end.
    return onMainThread<PanelResult>([&] { return FilePanel(options).runModal(); });
}

std::optional<std::string> runFolderPanel(const std::string& message, const std::string& directory)
{
    OpenPanelOptions options;
    options.message = message;
    options.directory = directory;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    PanelResult chosen = runOpenPanel(options);
    // front needs no check for an empty list, since Impl::result turns one into no result.
    return chosen ? std::optional<std::string>(chosen->front()) : std::nullopt;
}

std::optional<std::string> runSavePanel(const SavePanelOptions& options)
{
    PanelResult chosen = onMainThread<PanelResult>([&] { return FilePanel(options).runModal(); });
    return chosen ? std::optional<std::string>(chosen->front()) : std::nullopt;
}

}  // namespace host::ui
