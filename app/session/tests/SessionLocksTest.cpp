// The lock kinds, the polling entry points and the shooting ownership, with two threads and bounded waits.
#include <future>

#include "SessionFixture.h"

using sessiontest::SessionFixture;

namespace {

using namespace std::chrono_literals;

// What another thread tries to take while the main thread holds a lock kind.
enum Probe { kLock0, kLock1, kLock2, kLock3, kBridgeBackup0, kBridgeBackup1, kProbeCount };
// The names are indexed by Probe value, so their order has to follow the enum.
const char* const kProbeNames[] = {"lock 0", "lock 1", "lock 2", "lock 3", "bridge backup 0", "bridge backup 1"};

// Runs f on another thread; true when it finished within the time.
class Attempt {
public:
    // The async policy starts a thread at once; a deferred task would never run during a timed
    // wait and would never count as finished.
    explicit Attempt(std::function<void()> f) : m_future(std::async(std::launch::async, std::move(f))) {}
    // Waiting here keeps whatever the function captured by reference alive until it ends. It also
    // means that a lock the function needs must be released before the Attempt goes out of scope,
    // or the test hangs.
    ~Attempt() { m_future.wait(); }
    // A false answer does not stop the thread, so the same attempt can be asked again once the
    // lock is free.
    bool finishedWithin(std::chrono::milliseconds time) { return m_future.wait_for(time) == std::future_status::ready; }

private:
    std::future<void> m_future;
};

}  // namespace

class SessionLocks : public SessionFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because Open needs the isolated environment and the module
        // path.
        SessionFixture::SetUp();
        Open();
        ASSERT_EQ(m_camera->m_bInitialized, 1);
        // A second main interface on the same bridge session stands for the bridge's own users of its locks.
        CKVCamera::CreateInterface(RAVEL_IF_MAIN, reinterpret_cast<void**>(&m_bridge));
        ASSERT_NE(m_bridge, nullptr);
    }
    void TearDown() override
    {
        // The interface is released before the base class deletes the session and unloads the
        // bundle it came from. It is null when SetUp stopped early.
        if (m_bridge)
            m_bridge->release();
        SessionFixture::TearDown();
    }
    // Takes and gives back what the probe names, on the calling thread.
    void TakeAndLeave(Probe probe)
    {
        switch (probe) {
        case kLock0:
            // Lock 0 is probed through kind 6, because kind 0 would also pass the gate and raise
            // the abort flag.
            m_camera->EnterCriticalSectionForBackup(6);
            m_camera->LeaveCriticalSectionForBackup(6);
            break;
        case kLock1:
        case kLock2:
        case kLock3:
            // The enumerators kLock1 to kLock3 have the values 1 to 3 and are passed directly as
            // the kind, so reordering the enum would probe the wrong locks.
            m_camera->EnterCriticalSectionForBackup(probe);
            m_camera->LeaveCriticalSectionForBackup(probe);
            break;
        case kBridgeBackup0:
        case kBridgeBackup1:
            // The subtraction gives the bridge's own index: kBridgeBackup1 is 5 and kBridgeBackup0
            // is 4, so 5 - 4 = 1.
            m_bridge->EnterCriticalSectionForBackup(probe - kBridgeBackup0);
            m_bridge->LeaveCriticalSectionForBackup(probe - kBridgeBackup0);
            break;
        default: break;
        }
    }
    // Which probes another thread cannot take while this thread holds the kind.
    std::vector<bool> BlockedWhileHeld(const std::function<void()>& enter, const std::function<void()>& leave)
    {
        // The kind is taken on the calling thread and each probe runs on its own, since a holder
        // may re-enter its lock and would see nothing blocked. The probes start together and are
        // then waited for in turn, at most 6 x 150 ms.
        enter();
        std::vector<std::unique_ptr<Attempt>> attempts;
        for (int p = 0; p < kProbeCount; ++p)
            attempts.push_back(std::make_unique<Attempt>([this, p] { TakeAndLeave(static_cast<Probe>(p)); }));
        std::vector<bool> blocked;
        for (auto& a : attempts)
            blocked.push_back(!a->finishedWithin(p_wait));
        // The leave has to come before the attempts are destroyed, because their destructors wait
        // for the blocked threads.
        leave();
        for (int p = 0; p < kProbeCount; ++p)
            EXPECT_TRUE(attempts[p]->finishedWithin(5s)) << kProbeNames[p] << " not free after the leave";
        return blocked;
    }

    static constexpr std::chrono::milliseconds p_wait{150};
    IRavel* m_bridge = nullptr;
};

TEST_F(SessionLocks, EachKindHoldsOffExactlyItsLocks)
{
    // Kinds 0 and 6 hold off the same lock. Kinds 4 and 5 map crosswise to the bridge's backup
    // locks 1 and 0, kind 7 takes all six, and values outside 0 to 7 take nothing.
    const struct {
        int kind;
        std::vector<Probe> blocked;
    } cases[] = {
        {0, {kLock0}},
        {1, {kLock1}},
        {2, {kLock2}},
        {3, {kLock3}},
        {4, {kBridgeBackup1}},
        {5, {kBridgeBackup0}},
        {6, {kLock0}},
        {7, {kLock0, kLock1, kLock2, kLock3, kBridgeBackup0, kBridgeBackup1}},
        {8, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        const std::vector<bool> blocked = BlockedWhileHeld([&] { m_camera->EnterCriticalSectionForBackup(c.kind); },
                                                           [&] { m_camera->LeaveCriticalSectionForBackup(c.kind); });
        for (int p = 0; p < kProbeCount; ++p) {
            const bool expected = std::find(c.blocked.begin(), c.blocked.end(), p) != c.blocked.end();
            EXPECT_EQ(blocked[p], expected) << kProbeNames[p];
        }
    }
}

TEST_F(SessionLocks, PollingEntryPointsHoldTheirLocksAndTheFlag)
{
    const struct {
        const char* name;
        std::function<void(CKVCamera&)> enter;
        std::function<void(CKVCamera&)> leave;
        std::vector<Probe> blocked;
        bool pollingFlag;
        bool abortsImageRead;
    } cases[] = {
        {"polling",
         [](CKVCamera& c) { c.EnterCriticalSectionForPolling(); },
         [](CKVCamera& c) { c.LeaveCriticalSectionForPolling(); },
         {kLock0, kLock1, kBridgeBackup0},
         true,
         false},
        {"release seamless",
         [](CKVCamera& c) { c.EnterCriticalSectionForPollingReleaseSeamless(); },
         [](CKVCamera& c) { c.LeaveCriticalSectionForPollingReleaseSeamless(); },
         {kLock0, kBridgeBackup0},
         true,
         false},
        {"read image",
         [](CKVCamera& c) { c.EnterCriticalSectionForPollingReadImage(); },
         [](CKVCamera& c) { c.LeaveCriticalSectionForPollingReadImage(); },
         {kLock1},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool flagWhileHeld = false;
        signed char abortReadWhileHeld = 0;
        // The flags are read inside the enter step, while the locks are held, and compared after
        // the leave, when both must be back at zero.
        const std::vector<bool> blocked = BlockedWhileHeld(
            [&] {
                c.enter(*m_camera);
                flagWhileHeld = m_camera->m_bPollingLocked != 0;
                abortReadWhileHeld = m_camera->m_pRavel->GetAbortReadImage();
            },
            [&] { c.leave(*m_camera); });
        for (int p = 0; p < kProbeCount; ++p) {
            const bool expected = std::find(c.blocked.begin(), c.blocked.end(), p) != c.blocked.end();
            EXPECT_EQ(blocked[p], expected) << kProbeNames[p];
        }
        EXPECT_EQ(flagWhileHeld, c.pollingFlag);
        EXPECT_EQ(m_camera->m_bPollingLocked, 0);
        EXPECT_EQ(abortReadWhileHeld != 0, c.abortsImageRead);
        EXPECT_EQ(m_camera->m_pRavel->GetAbortReadImage(), 0);
    }
}

TEST_F(SessionLocks, KindZeroRaisesTheAbortFlagOnlyWhileItWaits)
{
    EXPECT_FALSE(m_camera->IsAbortGetCameraCondition());
    m_camera->EnterCriticalSectionForBackup(0);  // no one else holds lock 0: raised and cleared at once
    EXPECT_FALSE(m_camera->IsAbortGetCameraCondition());
    m_camera->LeaveCriticalSectionForBackup(0);

    // The camera-event thread's round (kind 6) is asked to give way while a writer waits.
    m_camera->EnterCriticalSectionForBackup(6);
    Attempt writer([&] {
        m_camera->EnterCriticalSectionForBackup(0);
        m_camera->LeaveCriticalSectionForBackup(0);
    });
    // The flag shows that the writer has reached its wait, so the next check finds it blocked and
    // not merely slow to start.
    EXPECT_TRUE(sessiontest::waitUntil([&] { return m_camera->IsAbortGetCameraCondition(); }, 5));
    EXPECT_FALSE(writer.finishedWithin(p_wait));
    m_camera->LeaveCriticalSectionForBackup(6);
    EXPECT_TRUE(writer.finishedWithin(5s));
    // The writer clears the flag itself, so this is checked only after it has finished.
    EXPECT_FALSE(m_camera->IsAbortGetCameraCondition());
}

// The waiting thread holds the gate and needs lock 0, while the main thread holds lock 0. If the
// main thread had to queue at the gate for its nested enter, neither could go on.
TEST_F(SessionLocks, AThreadHoldingLockZeroReentersThroughKindZeroWhileAnotherWaitsAtTheGate)
{
    m_camera->EnterCriticalSectionForBackup(6);
    Attempt waiting([&] {
        m_camera->EnterCriticalSectionForBackup(0);  // passes the gate, then waits for lock 0
        m_camera->LeaveCriticalSectionForBackup(0);
    });
    // The raised flag proves that the first thread is past the gate before the second one starts,
    // which fixes their order.
    ASSERT_TRUE(sessiontest::waitUntil([&] { return m_camera->IsAbortGetCameraCondition(); }, 5));
    Attempt nested([&] {
        // Not the holder: it must wait for the gate like everyone else.
        m_camera->EnterCriticalSectionForBackup(0);
        m_camera->LeaveCriticalSectionForBackup(0);
    });
    EXPECT_FALSE(nested.finishedWithin(p_wait));
    // The holder itself re-enters at once, and its leaves are balanced.
    m_camera->EnterCriticalSectionForBackup(0);
    // This leave undoes only the nested enter; lock 0 becomes free for the others with the leave
    // of kind 6 below.
    m_camera->LeaveCriticalSectionForBackup(0);
    m_camera->LeaveCriticalSectionForBackup(6);
    EXPECT_TRUE(waiting.finishedWithin(5s));
    EXPECT_TRUE(nested.finishedWithin(5s));
}

TEST_F(SessionLocks, OneShootingOwnerAtATime)
{
    EXPECT_EQ(m_camera->GetShootringOwnerShip(), 1);
    // The second request comes from the same thread and still gets 0, so ownership does not nest
    // the way the locks do.
    EXPECT_EQ(m_camera->GetShootringOwnerShip(), 0);
    m_camera->ReleaseShootringOwnerShip();
    std::atomic<int> owners{0};
    std::vector<std::thread> threads;
    // Each call adds 1 for a winner and 0 for a loser, so the sum is the number of owners. No
    // thread gives its ownership back, so exactly one of the eight may win.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { owners += static_cast<int>(m_camera->GetShootringOwnerShip()); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(owners.load(), 1);
    m_camera->ReleaseShootringOwnerShip();
    EXPECT_EQ(m_camera->GetShootringOwnerShip(), 1);
}

TEST_F(SessionLocks, BufferCapacityWritesOnlyThePointersGivenAndOwnerForwards)
{
    m_camera->GetBufferCapacity(nullptr, nullptr);
    // The capacity is set through the second interface and read through the session, so both have
    // to reach the same bridge state.
    m_bridge->SetBufferCapacity(12, 34);
    // The start value -7 differs from 12 and 34, so a pointer that was not written fails its
    // check.
    long shootable = -7;
    long total = -7;
    m_camera->GetBufferCapacity(&shootable, nullptr);
    EXPECT_EQ(shootable, 12);
    m_camera->GetBufferCapacity(nullptr, &total);
    EXPECT_EQ(total, 34);

    m_camera->CheckCameraCondition();
    m_camera->ClearCameraCondition();
    // The owner hears of one check, with the argument 0.
    EXPECT_EQ(m_owner.conditionChecks, std::vector<int>{0});
    EXPECT_EQ(m_owner.clears, 1);
}

TEST_F(SessionLocks, ALeaveWithoutAnEnterChangesNothing)
{
    // None of these was entered before. An unmatched leave must not upset the lock's count or
    // owner, or a later enter could fail or hang.
    m_camera->LeaveCriticalSectionForBackup(1);
    m_camera->LeaveCriticalSectionForBackup(0);
    m_camera->LeaveCriticalSectionForPollingReadImage();
    // Every lock is still free for another thread.
    for (int kind : {0, 1, 2, 3}) {
        // The enter is tried on another thread, since this thread could re-enter a lock that it
        // still held by mistake and the test would not notice.
        Attempt other([&] {
            m_camera->EnterCriticalSectionForBackup(kind);
            m_camera->LeaveCriticalSectionForBackup(kind);
        });
        EXPECT_TRUE(other.finishedWithin(5s)) << "kind " << kind;
    }
}
