// The application's run as main runs it, with a display as the offscreen platform emulates one: a scripted
// answerer leaves the alert or panel up as a person who never answers would, and SIGTERM still closes it and ends
// the run in order, with status 0, within 5 s.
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

namespace {

using Clock = std::chrono::steady_clock;

class TetherApplicationRun : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        CImageCaptureTetherService::SetStartupAlert(nullptr);  // the real start-up alert
    }
};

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

}  // namespace
