// The application's run as main runs it, with a display as the offscreen platform emulates one: a scripted
// answerer leaves the alert or panel up as a person who never answers would, and SIGTERM still closes it and ends
// the run in order, with status 0, within 5 s; on a desktop without a tray the status menu is in a window of its
// own, whose Exit ends the run with status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "AppFixture.h"
#include "TetherApplication.h"
#include "host/ui/Application.h"
#include "host/ui/ModalAnswerer.h"
#include "host/ui/StatusItem.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace {

using Clock = std::chrono::steady_clock;

class TetherApplicationRun : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        CImageCaptureTetherService::SetStartupAlert(nullptr);  // the real start-up alert
    }
    void TearDown() override
    {
        host::ui::StatusItem::setTrayAvailabilityQuery({});
        AppFixture::TearDown();
    }
};

// The menu's Exit item in a menu.
QAction* exitItem(QMenu* menu)
{
    for (QAction* action : menu ? menu->actions() : QList<QAction*>())
        if (action->text() == "Quit Ombrix")
            return action;
    return nullptr;
}

TEST_F(TetherApplicationRun, SigtermWhileAModalWaitsForAnAnswerEndsTheRunWithStatusZero)
{
    struct Case {
        const char* what;
        bool bridge;
        host::ui::ModalKind kind;
    };
    const Case cases[] = {
        {"the start-up alert (no bridge)", false, host::ui::ModalKind::Alert},
        {"the folder panel for an unusable save folder", true, host::ui::ModalKind::OpenPanel},
    };
    host::ui::Application::catchTerminationSignals();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings({{"StorageSavePath", m_home.file("missing")}});
        host::ui::ScriptedAnswerer answers;
        answers.push(host::ui::ModalAnswer::never());
        std::atomic<bool> ended{false};
        Clock::time_point sentAt{};
        std::thread signaller([&] {
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
            while (answers.shown().empty() && Clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sentAt = Clock::now();
            kill(getpid(), SIGTERM);
            // A run the signal does not end would hold the suite for ever.
            while (!ended && Clock::now() < sentAt + std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!ended) {
                std::fprintf(stderr, "the run did not end after SIGTERM\n");
                std::_Exit(1);
            }
        });
        const std::string bridge = c.bridge ? tethertest::bridgeBundlePath() : m_home.file("Resources/Ravel.bundle");
        const int status = RunTetherApplication(*host::ui::Application::instance(), bridge.c_str(), m_bundle);
        const Clock::time_point endedAt = Clock::now();
        ended = true;
        signaller.join();
        EXPECT_EQ(status, 0);
        EXPECT_LT(endedAt - sentAt, std::chrono::seconds(5));
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].kind, c.kind);
    }
}

TEST_F(TetherApplicationRun, WithoutATrayTheMenuIsInAWindowOfItsOwnWhoseExitEndsTheRunWithStatusZero)
{
    host::ui::Application::catchTerminationSignals();
    WriteSettings();
    UsbCamera();
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "a desktop with a tray" : "a desktop without a tray");
        host::ui::endQuit();
        host::ui::StatusItem::setTrayAvailabilityQuery([tray] { return tray; });
        bool windowSeen = false, exitChosen = false;
        // Once the menu names the camera, Exit is chosen where a person finds it.
        QTimer person;
        QObject::connect(&person, &QTimer::timeout, [&] {
            QMenu* menu = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == "StatusItemWindow" && widget->isVisible()) {
                    windowSeen = true;
                    auto* button = widget->findChild<QToolButton*>("StatusItemButton");
                    if (button && button->text() == "KORVALUX Q-M3")
                        menu = button->menu();
                } else if (auto* candidate = qobject_cast<QMenu*>(widget); tray && exitItem(candidate)) {
                    menu = candidate;
                }
            }
            if (QAction* exit = exitItem(menu); exit && !exitChosen) {
                exitChosen = true;
                exit->trigger();
            }
        });
        person.start(20);
        std::atomic<bool> ended{false};
        // A run that does not end would hold the suite for ever: SIGTERM ends it, and the checks below fail.
        std::thread watchdog([&] {
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(40);
            while (!ended && Clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!ended)
                kill(getpid(), SIGTERM);
        });
        const int status = RunTetherApplication(*host::ui::Application::instance(),
                                                tethertest::bridgeBundlePath().c_str(), m_bundle);
        ended = true;
        watchdog.join();
        person.stop();
        EXPECT_TRUE(exitChosen);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(windowSeen, !tray);
    }
}

}  // namespace
