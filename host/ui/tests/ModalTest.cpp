// Alerts and panels are real widgets answered by the scripted answerer; without an answer they fail loudly.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "RunUntil.h"
#include "host/Dispatch.h"
#include "host/RunLoop.h"
#include "host/ui/Alert.h"
#include "host/ui/ModalAnswerer.h"
#include "host/ui/Panels.h"
#include "testsupport/TempDir.h"

namespace {

using host::ui::Alert;
using host::ui::ModalAnswer;
using host::ui::ModalKind;
using host::ui::ModalRequest;
using host::ui::ScriptedAnswerer;

TEST(Alert, ShowsItsTextsAndReturnsTheButtonPressed)
{
    ScriptedAnswerer answerer;
    // Answers are used in the order pushed: button 1 for the question, button 0 for the plain
    // alert. The numbers count from 0 in the order of the alert's buttons, so 1 is "No".
    answerer.push(ModalAnswer::pressButton(1));
    answerer.push(ModalAnswer::pressButton(0));
    Alert question;
    question.message = "Quit Ombrix?";
    question.informativeText = "The camera stays connected until then.";
    question.buttons = {"Yes", "No"};
    question.title = "Ombrix";
    EXPECT_EQ(host::ui::runAlert(question), 1);

    Alert plain;
    plain.message = "The folder cannot be written.";
    plain.style = host::ui::AlertStyle::Warning;
    // No buttons were given, so button 0 is the one the alert adds by itself.
    EXPECT_EQ(host::ui::runAlert(plain), 0);

    // The requests record what each alert showed, in order, so the texts can be checked after the
    // alerts have closed.
    const std::vector<ModalRequest> shown = answerer.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, ModalKind::Alert);
    EXPECT_EQ(shown[0].title, "Ombrix");
    EXPECT_EQ(shown[0].message, "Quit Ombrix?");
    EXPECT_EQ(shown[0].informativeText, "The camera stays connected until then.");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(shown[1].buttons, (std::vector<std::string>{"OK"})) << "an alert without buttons has one OK";
    EXPECT_EQ(answerer.pending(), 0u);
}

TEST(Alert, FromAnotherThreadRunsOnTheMainThreadAndWaits)
{
    ScriptedAnswerer answerer;
    answerer.push(ModalAnswer::pressButton(2));
    // Starts at a value that is no button's index, so any result ends the wait below.
    std::atomic<int> pressed{-2};
    std::thread other([&] {
        Alert alert;
        alert.message = "Three ways";
        alert.buttons = {"A", "B", "C"};
        pressed = host::ui::runAlert(alert);
    });
    // The main thread has to turn its loop before the join: the alert runs on it, and a plain join
    // would leave the two threads waiting for each other.
    EXPECT_TRUE(runUntil([&] { return pressed != -2; }));
    other.join();
    EXPECT_EQ(pressed, 2);
}

TEST(ScriptedAnswerer, AModalWithoutAFittingAnswerIsReportedAndDismissed)
{
    ScriptedAnswerer answerer;
    std::vector<std::string> reasons;
    // Takes the place of the default, which ends the process, so that this test can go on and
    // collect the reasons.
    answerer.onUnexpected(
        [&](const ModalRequest& request, const std::string& why) { reasons.push_back(request.message + ": " + why); });
    Alert alert;
    alert.message = "Unplanned";
    alert.buttons = {"Go", "Stop"};
    // Nothing is queued, so the alert is reported and then dismissed with the last of its two
    // buttons, "Stop", index 1.
    EXPECT_EQ(host::ui::runAlert(alert), 1) << "an unexpected alert gets its last button";

    answerer.push(ModalAnswer::choose("/tmp"));
    EXPECT_EQ(host::ui::runAlert(alert), 1);
    EXPECT_EQ(answerer.pending(), 1u) << "an answer for another kind of modal stays queued";
    // Uses up the answer the alert left in the queue.
    EXPECT_EQ(host::ui::runFolderPanel("Pick", "/"), "/tmp");

    answerer.push(ModalAnswer::pressButton(5));
    // The buttons are 0 and 1, so 5 fits neither; the alert gets its last button, as if no answer
    // had come.
    EXPECT_EQ(host::ui::runAlert(alert), 1);

    answerer.push(ModalAnswer::pressButton(0));
    EXPECT_EQ(host::ui::runFolderPanel("Pick", "/"), std::nullopt) << "an unexpected panel is cancelled";

    // Four modals went unanswered: three alerts and the last panel. The folder panel that got
    // "/tmp" is not among them.
    ASSERT_EQ(reasons.size(), 4u);
    EXPECT_EQ(reasons[0], "Unplanned: no answer is queued");
    EXPECT_EQ(reasons[1], "Unplanned: the next answer is for a panel");
    EXPECT_EQ(reasons[2], "Unplanned: the alert has no button 5");
    EXPECT_EQ(reasons[3], "Pick: the next answer is for an alert");
}

TEST(ScriptedAnswerer, ByDefaultAnUnexpectedModalEndsTheProcessInsteadOfHanging)
{
    // Starts the test binary afresh for the child instead of going on from a bare fork, which
    // would carry over only the calling thread of a process with Qt running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's error output, which must give the kind of modal,
    // its message and the reason in this order.
    EXPECT_DEATH(
        {
            ScriptedAnswerer answerer;
            Alert alert;
            alert.message = "Nobody answers";
            host::ui::runAlert(alert);
        },
        "unexpected alert.*Nobody answers.*no answer is queued");
}

TEST(Panels, FolderOpenAndSavePanelsTakeTheScriptedAnswers)
{
    testsupport::TempDir dir;
    ScriptedAnswerer answerer;
    // One answer for each panel below, in the same order: the folder, the cancelled open panel,
    // then the two save panels.
    answerer.push(ModalAnswer::choose(dir.path() + "/pictures"));
    answerer.push(ModalAnswer::cancel());
    answerer.push(ModalAnswer::choose(dir.path() + "/backup"));
    answerer.push(ModalAnswer::choose(dir.path() + "/old.dat"));

    EXPECT_EQ(host::ui::runFolderPanel("Choose the folder for pictures", dir.path()), dir.path() + "/pictures");

    host::ui::OpenPanelOptions open;
    open.fileTypes = {"dat"};
    // A cancelled panel gives no value, which is distinct from an empty path.
    EXPECT_EQ(host::ui::runOpenPanel(open), std::nullopt);

    host::ui::SavePanelOptions save;
    save.directory = dir.path();
    save.suggestedName = "backup";
    save.fileTypes = {"dat"};
    // A name chosen without an extension gets the panel's file type; one with it stays as it is.
    EXPECT_EQ(host::ui::runSavePanel(save), dir.path() + "/backup.dat");
    // Uses the same options again: the suggested name "backup" has no say once another name is
    // chosen.
    EXPECT_EQ(host::ui::runSavePanel(save), dir.path() + "/old.dat");

    const std::vector<ModalRequest> shown = answerer.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, ModalKind::OpenPanel);
    EXPECT_TRUE(shown[0].chooseDirectories);
    EXPECT_EQ(shown[0].message, "Choose the folder for pictures");
    // The expected path is resolved because the temporary directory may lie behind a symbolic
    // link, while the panel reports the real one.
    EXPECT_EQ(std::filesystem::path(shown[0].directory), std::filesystem::canonical(dir.path()));
    EXPECT_FALSE(shown[1].chooseDirectories);
    EXPECT_EQ(shown[1].fileTypes, (std::vector<std::string>{"dat"}));
    EXPECT_EQ(shown[2].kind, ModalKind::SavePanel);
    EXPECT_EQ(shown[2].suggestedName, "backup");
}

TEST(Panels, ABegunPanelCompletesOnTheMainLoopAndASecondBeginOnlyRaisesIt)
{
    testsupport::TempDir dir;
    ScriptedAnswerer answerer;
    // Two paths in one answer, which the panel may return because multiple selection is allowed.
    answerer.push(ModalAnswer::choose(std::vector<std::string>{dir.path() + "/a.dat", dir.path() + "/b.dat"}));
    host::ui::OpenPanelOptions options;
    options.allowsMultipleSelection = true;
    host::ui::FilePanel panel(options);
    int completions = 0;
    host::ui::PanelResult result;
    panel.begin([&](const host::ui::PanelResult& chosen) {
        ++completions;
        result = chosen;
    });
    // begin() returns with the panel still open; the answer arrives only when the main loop turns
    // below.
    EXPECT_TRUE(panel.isOpen());
    // Comes while the first request is open, so its function must be dropped and must not replace
    // the first one.
    panel.begin([&](const host::ui::PanelResult&) { ADD_FAILURE() << "the second request has no completion"; });
    EXPECT_TRUE(runUntil([&] { return completions > 0; }));
    // Gives a wrong second completion time to arrive before the count is checked.
    host::RunLoop::main().runFor(0.05);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(result, (std::vector<std::string>{dir.path() + "/a.dat", dir.path() + "/b.dat"}));
    // One request for two begin() calls: the second opened no dialog of its own.
    EXPECT_EQ(answerer.shown().size(), 1u);
}

TEST(Panels, ACancelledPanelMayBeDestroyedByItsCompletion)
{
    // Left open by the answerer: the real dialog stays up until cancel().
    ScriptedAnswerer answerer;
    answerer.push(ModalAnswer::never());
    auto panel = std::make_unique<host::ui::FilePanel>(host::ui::SavePanelOptions{});
    bool completed = false;
    // Destroys the panel in the middle of its own completion and then still writes completed. For
    // this to hold, FilePanel may not touch its members after the call, and the function being run
    // must not die with the panel.
    panel->begin([&](const host::ui::PanelResult& chosen) {
        EXPECT_EQ(chosen, std::nullopt);
        panel.reset();
        completed = true;
    });
    EXPECT_TRUE(panel->dialog()->isVisible());
    panel->cancel();
    // Waits on the flag and not on the panel, which is null by then.
    EXPECT_TRUE(runUntil([&] { return completed; }));
    EXPECT_EQ(panel, nullptr);
}

TEST(Panels, AModalPanelLeavesTheMainQueueRunningAndCancelEndsIt)
{
    // Left open by the answerer: the real dialog waits, and a main-queue block (run by the dialog's own loop)
    // cancels it.
    ScriptedAnswerer answerer;
    answerer.push(ModalAnswer::never());
    host::ui::OpenPanelOptions options;
    host::ui::FilePanel panel(options);
    bool blockRan = false;
    // Nothing turns the loop before runModal(), so the block can only run while the dialog waits.
    // If the modal loop left the main queue standing, cancel() would not be reached.
    host::dispatch::after(host::dispatch::mainQueue(), 0.05, [&] {
        blockRan = true;
        EXPECT_TRUE(panel.dialog()->isVisible());
        panel.cancel();
    });
    EXPECT_EQ(panel.runModal(), std::nullopt);
    // Tells a panel cancelled by the block from one that came back empty by itself.
    EXPECT_TRUE(blockRan);
    EXPECT_FALSE(panel.isOpen());
}

}  // namespace
