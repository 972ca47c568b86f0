// The windows' view over the real camera session: Detach takes every window's listener off the session and waits
// for one the session is calling, so that no event raised afterwards (the service still runs then) reaches a
// window, gone or not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "BridgeSession.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "ui/SessionAdapters.h"

namespace {

struct Listener {
    std::atomic<int> calls{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> inside{false};
    static long Called(RSDK_HANDLE, long, void* context)
    {
        auto* self = static_cast<Listener*>(context);
        self->inside = true;
        while (self->hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++self->calls;
        self->inside = false;
        return 0;
    }
};

TEST(SessionViewDetach, TakesTheWindowsListenersOffTheSessionAfterTheOneBeingCalled)
{
    testsupport::TempDir home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
    testsupport::isolateBridgeHostEnvironment(home.path(), env);
    SessionOwner owner;
    auto camera = OpenBridgeSession(owner);
    ASSERT_TRUE(camera && camera->m_bInitialized);
    {
        SessionStatusMenuCamera view(camera.get());
        Listener menu, status, removed;
        view.AddNotifyListener(&menu, &Listener::Called, &menu);
        view.AddNotifyListener(&status, &Listener::Called, &status);
        view.AddNotifyListener(&removed, &Listener::Called, &removed);
        view.RemoveNotifyListener(&removed);
        camera->SendCallbackMessage(124);
        EXPECT_EQ(menu.calls, 1);
        EXPECT_EQ(status.calls, 1);
        EXPECT_EQ(removed.calls, 0);

        // The menu's listener is still being called when Detach begins: Detach waits for it.
        menu.hold = true;
        auto raised = std::async(std::launch::async, [&] { camera->SendCallbackMessage(125); });
        while (!menu.inside)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto detached = std::async(std::launch::async, [&] { view.Detach(); });
        EXPECT_EQ(detached.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        menu.hold = false;
        detached.get();
        EXPECT_FALSE(menu.inside);
        raised.get();
        const int menuCalls = menu.calls, statusCalls = status.calls;

        // What the session raises from now on, and a listener added now, reach nobody.
        view.AddNotifyListener(&removed, &Listener::Called, &removed);
        for (long code : {102L, 124L, 125L, 111L})
            camera->SendCallbackMessage(code);
        EXPECT_EQ(menu.calls, menuCalls);
        EXPECT_EQ(status.calls, statusCalls);
        EXPECT_EQ(removed.calls, 0);
    }
    CloseBridgeSession(camera);
}

}  // namespace
