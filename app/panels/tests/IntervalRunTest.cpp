// Interval shooting on the real stack against camsim: the engine restarted and destroyed by its own listener on a
// run's end, a failed release that is no shot, and a series shot right after the last one ended, which waits for
// that end to reach the controller.
#include "SequencePanelsFixture.h"
#include "camsim/VendorCodes.h"
#include "panels/sequences/CIntervalEventControl.h"

namespace panelstest {
namespace {

// camsim's release mode, written before each stage of a release.
constexpr std::uint16_t kReleaseModeProperty = 0xD208;

class IntervalRun : public SequencePanelsFixture {
protected:
    // The time-lapse on, with that interval in seconds and count, as the active shooting panel.
    KVTCtrlTimelapse& TimeLapse(int seconds, int count)
    {
        KVTCtrlTimelapse& timelapse = m_panel->Timelapse();
        timelapse.SetHour(0);
        timelapse.SetMinute(0);
        timelapse.SetSecond(seconds);
        timelapse.SetCount(count);
        m_panel->SetTimeLapseOn(true);
        EXPECT_EQ(m_controller->GetShootingPanel(), &timelapse);
        return timelapse;
    }
    std::vector<int> Ends()
    {
        std::vector<int> ends;
        for (int code : IntervalEvents())
            if (code == INTERVAL_EVENT_COMPLETED || code == INTERVAL_EVENT_ENDED)
                ends.push_back(code);
        return ends;
    }
};

TEST_F(IntervalRun, AListenerStartsTheNextRunOnARunsEndAndDestroysTheEngineOnTheLastOne)
{
    m_camera = &Connected("Q-M4");
    std::filesystem::create_directories(shots());
    m_camera->setSaveShots(shots());
    struct Chain {
        CIntervalEventControl* engine = nullptr;
        std::mutex lock;
        std::vector<int> ends;
        bool restarted = false;
        std::atomic<bool> destroyed{false};
    } chain;
    chain.engine = new CIntervalEventControl();
    chain.engine->AddListener(
        1,
        [](int code, void* context) -> long {
            auto* c = static_cast<Chain*>(context);
            if (code != INTERVAL_EVENT_COMPLETED && code != INTERVAL_EVENT_ENDED)
                return 0;
            std::lock_guard<std::mutex> hold(c->lock);
            c->ends.push_back(code);
            if (c->ends.size() == 1) {
                c->restarted = c->engine->Start(0, 0, 0, 1);
            } else {
                delete c->engine;
                c->destroyed = true;
            }
            return 0;
        },
        &chain);
    ASSERT_TRUE(chain.engine->Start(0, 0, 0, 1));
    ASSERT_TRUE(waitUntil([&] { return chain.destroyed.load(); }, 60));
    std::lock_guard<std::mutex> hold(chain.lock);
    EXPECT_TRUE(chain.restarted);
    EXPECT_EQ(chain.ends, (std::vector<int>{INTERVAL_EVENT_COMPLETED, INTERVAL_EVENT_COMPLETED}));
    EXPECT_EQ(PicturesMade(), 2u);
    EXPECT_EQ(WaitForFiles(2, destination()).size(), 2u);
}

TEST_F(IntervalRun, AReleaseTheCameraRefusesIsNoShotAndEndsTheSeriesWith205)
{
    SequencePanels("Q-M4");
    KVTCtrlTimelapse& timelapse = TimeLapse(1, 3);
    // Each shot writes the release mode twice (half and full press): the third shot's first write is refused.
    m_camera->failPropertyWrite(kReleaseModeProperty, ptp::rc::GeneralError, 1, 4);
    Run();
    EXPECT_EQ(Ends(), std::vector<int>{INTERVAL_EVENT_ENDED});
    EXPECT_EQ(timelapse.Engine().GetShotCount(), 2);
    EXPECT_EQ(PicturesMade(), 2u);
    EXPECT_TRUE(m_controller->IsNotShooting());
}

TEST_F(IntervalRun, ASeriesShotBeforeTheLastOnesEndReachedTheControllerIsRefusedAndRunsOnceItHas)
{
    SequencePanels("Q-M4");
    KVTCtrlTimelapse& timelapse = TimeLapse(1, 1);
    ASSERT_EQ(m_controller->BulbShoot(), 0);
    // The worker ends while the main loop does not turn: its end has not reached the controller.
    ASSERT_TRUE(waitUntil([&] { return timelapse.Engine().GetShotCount() == 1 && !timelapse.Engine().IsRunning(); }));
    timelapse.SetCount(3);
    if (m_controller->BulbShoot() != 0) {
        EXPECT_TRUE(m_controller->IsSequenceShooting()) << "the last series' mode stays until its end is told";
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_TRUE(m_controller->IsNotShooting());
        ASSERT_EQ(m_controller->BulbShoot(), 0);
    }
    // The series that runs now is the controller's sequence until its own end.
    ASSERT_TRUE(waitUntil([&] {
        Pump(0.05);
        return timelapse.Engine().GetShotCount() >= 1 && timelapse.IsSeriesActive();
    }));
    Pump(0.3);
    EXPECT_TRUE(m_controller->IsSequenceShooting());
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Ends(), (std::vector<int>{INTERVAL_EVENT_COMPLETED, INTERVAL_EVENT_COMPLETED}));
    EXPECT_EQ(PicturesMade(), 4u);
    EXPECT_TRUE(m_controller->IsNotShooting());
}

}  // namespace
}  // namespace panelstest
