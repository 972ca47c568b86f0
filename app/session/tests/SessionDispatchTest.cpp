// The notification dispatch: each listener once per dispatch, the lock free during the calls, listeners that
// change the list from inside their call, and the answer passed back to the raiser.
#include "SessionFixture.h"

using sessiontest::SessionFixture;

namespace {

struct Dispatch;

// One scripted listener: what it does when called.
struct Scripted {
    // Set once in SetUp; scriptedProc dereferences it unchecked.
    Dispatch* dispatch = nullptr;
    std::uint64_t id = 0;
    // 0 counts as giving no answer, as the last case of the table shows.
    long answer = 0;
    // Gets its own listener, so that an action meant for one call can clear itself.
    std::function<void(Scripted&)> action;
};

// Shared by the three listeners, so the order of calls across them shows in one list.
struct Dispatch {
    CKVCamera* camera = nullptr;
    std::vector<std::string> calls;  // "<id>:<code>" in call order
    // Means something only once sawFirstCall is true; a test sets that flag back to false to take
    // a new sample.
    bool canShootAtFirstCall = true;
    bool sawFirstCall = false;
};

long scriptedProc(RSDK_HANDLE, long code, void* context)
{
    auto* self = static_cast<Scripted*>(context);
    Dispatch& d = *self->dispatch;
    // The bridge is asked before anything else happens in the call, so the sample shows what the
    // session had set before its listeners ran.
    if (!d.sawFirstCall) {
        d.sawFirstCall = true;
        d.canShootAtFirstCall = d.camera->m_pRavel->IsCanShoot() != 0;
    }
    // Recorded before the action runs, so a listener that removes itself still shows: listener 2
    // on code 102 gives "2:102".
    d.calls.push_back(std::to_string(self->id) + ":" + std::to_string(code));
    if (self->action)
        self->action(*self);
    return self->answer;
}

// Behaves like scriptedProc but has another address, which is what makes the session see a new
// listener under the same id.
long otherProc(RSDK_HANDLE camera, long code, void* context) { return scriptedProc(camera, code, context); }

}  // namespace

class SessionDispatch : public SessionFixture {
public:
    void SetUp() override
    {
        SessionFixture::SetUp();
        CKVCamera& camera = Open();
        // The fixture's event log is registered under its own address; without it only the
        // scripted listeners can answer.
        camera.RemoveNotifyListener(reinterpret_cast<std::uint64_t>(&m_events));
        m_dispatch.camera = &camera;
        for (std::uint64_t id = 1; id <= 3; ++id) {
            m_listeners[id - 1].dispatch = &m_dispatch;
            m_listeners[id - 1].id = id;
        }
    }
    // The id must be 1 to 3, as it also picks the array slot. The context pointer stays valid
    // because the array is a member of the fixture.
    void Register(std::uint64_t id, NotifyProc proc = &scriptedProc)
    {
        m_camera->AddNotifyListener(id, proc, &m_listeners[id - 1]);
    }
    using SessionFixture::m_camera;

    Dispatch m_dispatch;
    Scripted m_listeners[3];
};

// Each case sends its code twice: the first dispatch shows the effect of a change made during the
// calls, the second the list it left behind.
TEST_F(SessionDispatch, ListenersThatChangeTheListDuringADispatch)
{
    struct Case {
        const char* name;
        std::function<void(SessionDispatch&)> arrange;
        long code;
        std::vector<std::string> firstDispatch;
        std::vector<std::string> secondDispatch;
        long answer;
    };
    const Case cases[] = {
        {"every listener once, in registration order",
         [](SessionDispatch& t) {
             t.Register(1);
             t.Register(2);
             t.Register(3);
         },
         101,
         {"1:101", "2:101", "3:101"},
         {"1:101", "2:101", "3:101"},
         0},
        {"a listener that removes itself is not called again",
         [](SessionDispatch& t) {
             t.Register(1);
             t.Register(2);
             t.Register(3);
             // Listener 3 must still get its call: removing the entry being called must not make
             // the walk skip the next one.
             t.m_listeners[1].action = [&t](Scripted& s) { t.m_camera->RemoveNotifyListener(s.id); };
         },
         102,
         {"1:102", "2:102", "3:102"},
         {"1:102", "3:102"},
         0},
        {"a listener added during a dispatch is called in it",
         [](SessionDispatch& t) {
             t.Register(1);
             t.Register(2);
             t.m_listeners[0].action = [&t](Scripted& s) {
                 t.Register(3);
                 // Cleared so the second dispatch does not register again. It comes last because
                 // it destroys the running lambda's captures.
                 s.action = nullptr;
             };
         },
         111,
         {"1:111", "2:111", "3:111"},
         {"1:111", "2:111", "3:111"},
         0},
        {"one removed before its turn is skipped",
         [](SessionDispatch& t) {
             t.Register(1);
             t.Register(2);
             t.Register(3);
             t.m_listeners[0].action = [&t](Scripted& s) {
                 t.m_camera->RemoveNotifyListener(3);
                 s.action = nullptr;
             };
         },
         101,
         {"1:101", "2:101"},
         {"1:101", "2:101"},
         0},
        {"re-registering keeps the place; a new proc counts as a new listener",
         [](SessionDispatch& t) {
             t.Register(1);
             t.Register(2);
             t.Register(3);
             // Listener 1 has had its call when listener 2 gives its id a new proc. The new pair
             // has not been called, so it runs next, ahead of 3, from its old first place. The
             // second dispatch has a single call for id 1: the entry was replaced, not added.
             t.m_listeners[1].action = [&t](Scripted& s) {
                 t.Register(1, &otherProc);
                 s.action = nullptr;
             };
         },
         101,
         {"1:101", "2:101", "1:101", "3:101"},
         {"1:101", "2:101", "3:101"},
         0},
        {"the answer of the last listener that gave one reaches the raiser",
         [](SessionDispatch& t) {
             t.Register(1);
             t.Register(2);
             t.Register(3);
             // Listener 3 then returns 0, which must not overwrite the 1.
             t.m_listeners[1].answer = 1;
         },
         NOTIFY_SAVE_FAILED,
         {"1:110", "2:110", "3:110"},
         {"1:110", "2:110", "3:110"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the camera and the listeners, so registrations, actions and answers are
        // undone first. Removing an id that is not registered has to be harmless, as on the first
        // pass.
        for (std::uint64_t id = 1; id <= 3; ++id) {
            m_camera->RemoveNotifyListener(id);
            m_listeners[id - 1].action = nullptr;
            m_listeners[id - 1].answer = 0;
        }
        c.arrange(*this);
        m_dispatch.calls.clear();
        EXPECT_EQ(m_camera->SendCallbackMessage(c.code), c.answer);
        EXPECT_EQ(m_dispatch.calls, c.firstDispatch);
        m_dispatch.calls.clear();
        m_camera->SendCallbackMessage(c.code);
        EXPECT_EQ(m_dispatch.calls, c.secondDispatch);
    }
}

TEST_F(SessionDispatch, CodesTheSessionHandlesItself)
{
    Register(1);
    // 105 and 106 tell the bridge whether it can shoot before any listener runs.
    m_camera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    // Sampled inside the listener, so it proves the order; the next check shows the state also
    // lasts after the dispatch.
    EXPECT_FALSE(m_dispatch.canShootAtFirstCall);
    EXPECT_EQ(m_camera->m_pRavel->IsCanShoot(), 0);
    m_dispatch.sawFirstCall = false;
    m_camera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    EXPECT_TRUE(m_dispatch.canShootAtFirstCall);

    // 123 without a network connection does nothing and reaches no listener.
    m_dispatch.calls.clear();
    // The hold is taken first so that an event wrongly acted on would show as a lost hold.
    m_camera->EnterCriticalSectionForPollingReadImage();
    EXPECT_EQ(CKVCamera::NotificationCallback(nullptr, NOTIFY_SHUTTER_RELEASED, m_camera), 0);
    EXPECT_TRUE(m_dispatch.calls.empty());
    EXPECT_NE(m_camera->m_pRavel->GetAbortReadImage(), 0) << "the read-image hold is still in force";
    m_camera->LeaveCriticalSectionForPollingReadImage();
    EXPECT_EQ(m_camera->m_pRavel->GetAbortReadImage(), 0);

    // 7 with no listener at all still resets the connection's state.
    m_camera->RemoveNotifyListener(1);
    // Each field gets a value other than its reset one, such as 3 against -1, so the checks below
    // cannot pass on untouched state.
    m_camera->m_cachedDriveMode = 3;
    m_camera->m_driveModeValues = {1, 2};
    m_camera->m_modeKeys = {"P"};
    m_camera->m_tempFocusMode = 0x8001;
    m_camera->m_bModeDialSupport = 1;
    m_camera->SendCallbackMessage(NOTIFY_DISCONNECTED);
    EXPECT_EQ(m_camera->m_cachedDriveMode, -1);
    EXPECT_TRUE(m_camera->m_driveModeValues.empty());
    EXPECT_TRUE(m_camera->m_modeKeys.empty());
    EXPECT_EQ(m_camera->m_tempFocusMode, 1);
    EXPECT_EQ(m_camera->m_bModeDialSupport, 0);

    // After Exit there is no bridge to raise codes through.
    m_camera->Exit();
    // No listener is registered by now, so the -1 is the session's own.
    EXPECT_EQ(m_camera->SendCallbackMessage(101), -1);
}

// Uses the plain fixture, whose event log stays registered and can show that the event reached no
// listener.
TEST_F(SessionFixture, NetworkShutterEventEndsTheReadImageHoldOfTheReleasingThreadOnly)
{
    NetworkCamera("Q-M4");
    // Written before the session opens; the assertion below makes sure it took effect, since
    // without a network connection 123 is ignored.
    writeSettings({{"ConnectType", std::int64_t(0x10)}});
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsWifiConnected());

    // Another thread's 123 does not touch this thread's hold.
    camera.EnterCriticalSectionForPollingReadImage();
    // Joined before the check, so the other thread's event has been fully handled by then.
    std::thread([&] { CKVCamera::NotificationCallback(nullptr, NOTIFY_SHUTTER_RELEASED, &camera); }).join();
    EXPECT_NE(camera.m_pRavel->GetAbortReadImage(), 0);
    // The releasing thread's 123 lets the image thread in at once.
    EXPECT_EQ(CKVCamera::NotificationCallback(nullptr, NOTIFY_SHUTTER_RELEASED, &camera), 0);
    EXPECT_EQ(camera.m_pRavel->GetAbortReadImage(), 0);
    std::atomic<bool> imageThreadIn{false};
    // The join returns only after this thread has entered and left the section, so a hold still in
    // force would show as a hang, not as a failed check.
    std::thread imageThread([&] {
        camera.EnterCriticalSectionForBackup(1);
        imageThreadIn = true;
        camera.LeaveCriticalSectionForBackup(1);
    });
    imageThread.join();
    EXPECT_TRUE(imageThreadIn);
    EXPECT_EQ(m_events.count(NOTIFY_SHUTTER_RELEASED), 0u);
}
