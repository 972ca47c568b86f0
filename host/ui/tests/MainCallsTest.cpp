// Main-queue calls that belong to an owner run only while it lives.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "RunUntil.h"
#include "host/Bundle.h"
#include "host/RunLoop.h"
#include "host/ui/MainCalls.h"
#include "host/ui/WindowController.h"

namespace {

using host::ui::MainCalls;

TEST(MainCalls, RunWhileTheControllerLivesAndNotAfterItWent)
{
    host::Bundle* bundle = host::Bundle::open(UI_TEST_BUNDLE);
    ASSERT_NE(bundle, nullptr);
    auto controller = std::make_unique<host::ui::WindowController>(*bundle, "Missing");
    std::atomic<int> ran{0};

    // A sync call from another thread waits for the main thread, whose loop turns meanwhile.
    std::thread waiting([calls = controller->mainCalls(), &ran] { calls.sync([&ran] { ++ran; }); });
    ASSERT_TRUE(runUntil([&] { return ran == 1; }));
    waiting.join();
    controller->onMain([&ran] { ++ran; });
    controller->mainCalls().after(0.01, [&ran] { ++ran; });
    ASSERT_TRUE(runUntil([&] { return ran == 3; }));

    const MainCalls calls = controller->mainCalls();
    const auto kept = calls.guarded([&ran](int by) { ran += by; });
    kept(10);
    EXPECT_EQ(ran, 13);
    calls.async([&ran] { ++ran; });
    calls.after(0.01, [&ran] { ++ran; });
    controller->onMain([&ran] { ++ran; });
    controller.reset();  // before any of them came due
    EXPECT_FALSE(calls.alive());
    kept(10);
    std::thread([calls, &ran] { calls.sync([&ran] { ++ran; }); }).join();  // returns without waiting
    host::RunLoop::main().runFor(0.1);
    EXPECT_EQ(ran, 13);
    bundle->release();
}

TEST(MainCalls, AnOwnerThatEndsItsLifetimeFirstDropsTheCallsAlreadyQueued)
{
    int ran = 0;
    host::ui::Lifetime lifetime;
    const MainCalls calls = lifetime.mainCalls();
    calls.sync([&ran] { ++ran; });  // on the main thread it runs at once
    EXPECT_EQ(ran, 1);
    calls.async([&ran] { ++ran; });
    calls.after(0.01, [&ran] { ++ran; });
    lifetime.end();  // as a subclass's destructor does before its members go
    calls.sync([&ran] { ++ran; });
    host::RunLoop::main().runFor(0.1);
    EXPECT_EQ(ran, 1);
}

}  // namespace
