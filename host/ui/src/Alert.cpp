/*
 * Shows an alert as a QMessageBox on the main thread and turns the button pressed into its index
 * in the caller's list. Three cases return before a box is built: no QApplication, a quit under
 * way, and nobody there to answer. Otherwise a scripted answer, if an answerer is installed, is
 * queued as a click before the modal loop starts, and the result is read from the box afterwards.
 */
#include "host/ui/Alert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "ModalSupport.h"
#include "host/Log.h"
#include "host/ui/ModalAnswerer.h"
#include "host/ui/Quit.h"

namespace host::ui {
namespace {

QMessageBox::Icon iconFor(AlertStyle style)
{
    switch (style) {
    case AlertStyle::Warning: return QMessageBox::Warning;
    case AlertStyle::Critical: return QMessageBox::Critical;
    case AlertStyle::Informational: break;
    }
    return QMessageBox::Information;
}

// "message" "informative text", for the log.
std::string alertText(const Alert& alert)
{
    std::string text = "\"" + alert.message + "\"";
    if (!alert.informativeText.empty())
        text += " \"" + alert.informativeText + "\"";
    return text;
}

int runAlertHere(const Alert& alert)
{
    if (!qApp) {
        host::log("runAlert without the UI layer: \"%s\" not shown", alert.message.c_str());
        return -1;
    }
    // Never empty from here on, so front(), back() and size() - 1 are valid below.
    const std::vector<std::string> names = alert.buttons.empty() ? std::vector<std::string>{"OK"} : alert.buttons;
    // Tested before nobodyCanAnswer(), so during a quit the last button wins over the first even
    // where nobody can answer.
    if (isQuitting()) {
        detail::logUnshownModal("alert", alertText(alert), "closed by the quit: \"" + names.back() + "\"");
        return static_cast<int>(names.size()) - 1;
    }
    if (detail::nobodyCanAnswer()) {
        detail::logUnshownModal("alert", alertText(alert),
                                "nobody can answer it here: \"" + names.front() + "\" taken");
        return 0;
    }
    QMessageBox box;
    box.setIcon(iconFor(alert.style));
    box.setWindowTitle(alert.title.empty() ? QApplication::applicationName() : QString::fromStdString(alert.title));
    box.setText(QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    applyLevel(box, alert.level);

    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three buttons get Accept, Action and Reject; a single one gets Accept, because i == 0 is
        // tested first.
        const QMessageBox::ButtonRole role = i == 0                  ? QMessageBox::AcceptRole
                                             : i + 1 == names.size() ? QMessageBox::RejectRole
                                                                     : QMessageBox::ActionRole;
        buttons.push_back(box.addButton(QString::fromStdString(names[i]), role));
    }
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.back());

    if (ScriptedAnswerer* answerer = ScriptedAnswerer::installed()) {
        ModalRequest request;
        request.kind = ModalKind::Alert;
        request.title = box.windowTitle().toStdString();
        request.message = box.text().toStdString();
        request.informativeText = box.informativeText().toStdString();
        for (QPushButton* b : buttons)
            request.buttons.push_back(b->text().toStdString());
        const std::optional<ModalAnswer> answer = answerer->take(request);
        // No answer presses the last button, and leaveOpen queues no click, so exec() runs until
        // something else closes the box. The zero timer fires only once exec() processes events.
        if (!answer || !answer->leaveOpen) {
            QPushButton* pressed = answer ? buttons[static_cast<std::size_t>(answer->button)] : buttons.back();
            // Pressed once the box is up, as a person would.
            QTimer::singleShot(0, pressed, [pressed] { pressed->click(); });
        }
    }
    {
        // The block ends both guards as soon as exec() returns, before the result is read; loop,
        // declared last, goes first.
        const detail::OpenModal open(box);
        const detail::ModalLoop loop;
        box.exec();
    }

    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked)
            return static_cast<int>(i);
    return static_cast<int>(buttons.size()) - 1;  // closed without a button
}

}  // namespace

int runAlert(const Alert& alert)
{
    // Capturing alert by reference works because this call returns only once the block has given
    // its result.
    return onMainThread<int>([&] { return runAlertHere(alert); });
}

}  // namespace host::ui
