// Where nobody can answer, alerts and panels answer at once; a quit closes the open ones, answers later ones at
// once, and holds back teardown work until the modal loops have left the main thread's stack.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RunUntil.h"
#include "host/Dispatch.h"
#include "host/RunLoop.h"
#include "host/Thread.h"
#include "host/ui/Alert.h"
#include "host/ui/ModalAnswerer.h"
#include "host/ui/Panels.h"
#include "host/ui/Quit.h"
#include "testsupport/TempDir.h"

namespace {

using host::ui::Alert;
using host::ui::ModalAnswer;
using host::ui::ScriptedAnswerer;

// Only a visible dialog counts: qobject_cast gives null for other top-level widgets, and a dialog
// that exists but is hidden is passed over.
bool anyDialogVisible()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(top) && top->isVisible())
            return true;
    return false;
}

// Each test leaves the application unquit for the next.
class Quit : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a quit begun there cannot answer the next
    // test's alerts.
    void TearDown() override { host::ui::endQuit(); }
};

// The two buttons make the result tell how the alert ended: 0 is the default taken when nobody can
// answer, 1 the last button, which a quit takes.
Alert question()
{
    Alert alert;
    alert.message = "The folder cannot be written.";
    alert.informativeText = "Choose another one.";
    alert.buttons = {"Choose", "Quit"};
    return alert;
}

TEST(Unanswerable, WithoutADisplayOrAnswererAnAlertIsLoggedAndTakesItsDefaultAndAPanelCancels)
{
    // An answerer left installed would reply in place of the defaults tested here.
    ASSERT_EQ(ScriptedAnswerer::installed(), nullptr);
    testsupport::TempDir dir;
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::ui::runAlert(question()), 0);
    EXPECT_EQ(host::ui::runFolderPanel("Choose the folder for pictures", dir.path()), std::nullopt);
    host::ui::FilePanel panel(host::ui::SavePanelOptions{});
    // Two levels: the outer optional tells whether the callback ran, the inner one is empty for a
    // cancelled panel.
    std::optional<host::ui::PanelResult> completed;
    panel.begin([&](const host::ui::PanelResult& chosen) { completed = chosen; });
    EXPECT_FALSE(panel.isOpen());
    EXPECT_FALSE(anyDialogVisible());
    EXPECT_TRUE(runUntil([&] { return completed.has_value(); }));
    // Fetched before the next ASSERT, which could otherwise leave the test with stderr still
    // captured.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(completed.has_value());
    EXPECT_EQ(*completed, std::nullopt) << "cancelled";
    EXPECT_NE(log.find("alert: \"The folder cannot be written.\" \"Choose another one.\" [nobody can answer it here: "
                       "\"Choose\" taken]"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("panel: \"Choose the folder for pictures\""), std::string::npos) << log;
}

TEST_F(Quit, AQuitClosesTheOpenAlertAndPanelAndLaterOnesAnswerAtOnceUntilItEnds)
{
    ScriptedAnswerer answerer;
    // Answers are used in the order pushed, so the panel, begun first, takes the first. With
    // never() only the quit can close either.
    answerer.push(ModalAnswer::never());  // the panel
    answerer.push(ModalAnswer::never());  // the alert
    host::ui::FilePanel panel(host::ui::OpenPanelOptions{});
    std::optional<host::ui::PanelResult> completed;
    panel.begin([&](const host::ui::PanelResult& chosen) { completed = chosen; });
    ASSERT_TRUE(panel.isOpen());

    // The quit comes from another thread while both are up; the alert is closed as by its last button.
    std::thread quitter([&] {
        // runAlert blocks the main thread, so this thread waits for the second entry, the alert,
        // before it quits. An earlier quit would test only the answer at once.
        while (answerer.shown().size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        host::ui::beginQuit();
    });
    EXPECT_EQ(host::ui::runAlert(question()), 1);
    quitter.join();
    // The panel's completion may still be due when runAlert returns, so the main loop is turned
    // for it.
    EXPECT_TRUE(runUntil([&] { return completed.has_value(); }));
    ASSERT_TRUE(completed.has_value());
    EXPECT_EQ(*completed, std::nullopt) << "cancelled";
    EXPECT_FALSE(panel.isOpen());

    // While quitting nothing is shown or asked.
    EXPECT_EQ(host::ui::runAlert(question()), 1);
    EXPECT_EQ(host::ui::runFolderPanel("Choose", "/"), std::nullopt);
    // Still the panel and alert from before the quit: the two later calls never reached the
    // answerer.
    EXPECT_EQ(answerer.shown().size(), 2u);
    EXPECT_FALSE(anyDialogVisible());

    host::ui::endQuit();
    // Button 0 differs from the quit's answer of 1, so a result of 0 shows that the answerer is
    // asked again.
    answerer.push(ModalAnswer::pressButton(0));
    EXPECT_EQ(host::ui::runAlert(question()), 0);
}

TEST_F(Quit, WorkHeldForTheModalLoopsRunsOnlyOnceTheAlertsCallerHasGoneOn)
{
    ScriptedAnswerer answerer;
    answerer.push(ModalAnswer::never());
    std::vector<std::string> order;
    std::atomic<bool> fromOtherThread{false};
    // The main queue is not turned before runAlert below, so this block runs inside the alert's
    // modal loop.
    host::dispatch::after(host::dispatch::mainQueue(), 0.05, [&] {
        EXPECT_TRUE(host::ui::modalLoopRunning());
        host::ui::afterModalLoops([&] { order.push_back("held work"); });
        // The join holds up the main thread, so afterModalLoops must return here without waiting
        // for its work. That work sets a flag instead of adding to order, which keeps the expected
        // list at three entries.
        std::thread([&] {
            host::ui::afterModalLoops([&] {
                EXPECT_TRUE(host::isMainThread());
                fromOtherThread = true;
            });
        }).join();
        // Noted before beginQuit, so held work run by the quit itself would show up between "quit"
        // and "caller goes on".
        order.push_back("quit");
        host::ui::beginQuit();
    });
    host::ui::runAlert(question());
    order.push_back("caller goes on");
    EXPECT_TRUE(runUntil([&] { return order.size() == 3 && fromOtherThread; }));
    EXPECT_EQ(order, (std::vector<std::string>{"quit", "caller goes on", "held work"}));

    bool ranAtOnce = false;
    // Checked without turning the run loop, so work that was merely queued would fail the test.
    host::ui::afterModalLoops([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce) << "on the main thread without a modal loop the work runs at once";
}

}  // namespace
