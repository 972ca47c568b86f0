// The numbered locks, the lock kinds by which user actions hold the tether service's threads and the bridge off
// the camera, the polling entry points and the shooting ownership. The lock order is in CKVCamera.h.
#include <pthread.h>

#include <vector>

#include "SectionGuard.h"
#include "platform/DebugLog.h"
#include "session/CKVCamera.h"

namespace {

// Keeps the numbered locks recursive and aware of their holder, and builds the enter and leave
// entry points on them. An enter with abort takes the gate, raises the abort flags, waits for lock
// 0 and lowers them again; the gate stays held until the matching leave. Thread-local records tell
// a leave what its own thread took, so an enter and its leave belong on the same thread. Shooting
// ownership is a separate flag that is not tied to a thread.
std::uint64_t currentThreadId() { return static_cast<std::uint64_t>(pthread_self()); }

// Per thread: for each kind-0 enter still held, whether it passed the gate; and the read-image holds taken.
thread_local std::vector<bool> tl_conditionEnters;
thread_local int tl_readImageHolds = 0;

enum { kConditionLock = 0, kImageReadLock = 1 };

}  // namespace

void SessionLock::Enter()
{
    // The depth changes only with the section held, so it needs no atomic; the owner is stored on
    // the outermost enter alone.
    m_section.EnterCriticalSection();
    if (m_depth++ == 0)
        m_owner.store(currentThreadId());
}

bool SessionLock::Leave()
{
    // Asked first, because leaving a section that another thread holds would upset its count. The
    // call then changes nothing and returns false.
    if (!HeldByCurrentThread()) {
        debugmsg("CKVCamera: leave of a lock this thread does not hold");
        return false;
    }
    // The owner is cleared while the section is still held. Cleared after the leave, it could wipe
    // out the id of the next thread in.
    if (--m_depth == 0)
        m_owner.store(0);
    m_section.LeaveCriticalSection();
    return true;
}

// Exact for the calling thread without a lock: its own id is stored and cleared by itself alone.
bool SessionLock::HeldByCurrentThread() const { return m_owner.load() == currentThreadId(); }

void CKVCamera::EnterConditionLockWithAbort()
{
    // A thread that holds lock 0 already (kind 6 or 7) takes it again without the gate, which comes before
    // lock 0 in the lock order.
    if (m_csNumbered[kConditionLock].HeldByCurrentThread()) {
        m_csNumbered[kConditionLock].Enter();
        tl_conditionEnters.push_back(false);
        return;
    }
    // The gate lets one thread at a time work the flags, so one waiter cannot lower what another
    // has just raised. They go up before the wait, while another thread may hold lock 0, and down
    // once lock 0 is taken.
    m_csNumberedGate.Enter();
    m_bAbortGetCameraCondition = 1;
    if (m_pRavel)
        m_pRavel->SetAbortGetCameraCondition(true);
    m_csNumbered[kConditionLock].Enter();
    m_bAbortGetCameraCondition = 0;
    if (m_pRavel)
        m_pRavel->SetAbortGetCameraCondition(false);
    tl_conditionEnters.push_back(true);
}

void CKVCamera::LeaveConditionLockWithAbort()
{
    // A failed leave keeps the thread's record, so a stray call cannot use up the entry of an
    // enter that is still held.
    if (!m_csNumbered[kConditionLock].Leave())
        return;
    // Entries come off in reverse order. After an enter of kind 6 and then kind 0 the last entry
    // is false, so the leave of kind 0 gives back lock 0 once and no gate.
    const bool gate = tl_conditionEnters.empty() ? false : tl_conditionEnters.back();
    if (!tl_conditionEnters.empty())
        tl_conditionEnters.pop_back();
    if (gate)
        m_csNumberedGate.Leave();
}

void CKVCamera::ControlCriticalSectionForBackup(int op, int kind)
{
    const bool enter = op == 0;
    switch (kind) {
    case 0: enter ? EnterConditionLockWithAbort() : LeaveConditionLockWithAbort(); break;
    case 1:
    case 2:
    case 3: enter ? m_csNumbered[kind].Enter() : static_cast<void>(m_csNumbered[kind].Leave()); break;
    case 4:
    case 5:
        // Kind 4 is the bridge's backup lock 1, kind 5 its backup lock 0.
        if (m_pRavel) {
            enter ? m_pRavel->EnterCriticalSectionForBackup(kind == 4 ? 1 : 0)
                  : m_pRavel->LeaveCriticalSectionForBackup(kind == 4 ? 1 : 0);
        }
        break;
    case 6:
        enter ? m_csNumbered[kConditionLock].Enter() : static_cast<void>(m_csNumbered[kConditionLock].Leave());
        break;
    case 7:
        // Kind 7 takes lock 0 without the gate and raises no abort flag, so it waits until the
        // holder of lock 0 leaves by itself.
        if (enter) {
            // Lock 1 first, as in the polling enter.
            m_csNumbered[kImageReadLock].Enter();
            m_csNumbered[kConditionLock].Enter();
            m_csNumbered[2].Enter();
            m_csNumbered[3].Enter();
            if (m_pRavel) {
                m_pRavel->EnterCriticalSectionForBackup(0);
                m_pRavel->EnterCriticalSectionForBackup(1);
            }
        } else {
            for (SessionLock& lock : m_csNumbered)
                lock.Leave();
            if (m_pRavel) {
                m_pRavel->LeaveCriticalSectionForBackup(0);
                m_pRavel->LeaveCriticalSectionForBackup(1);
            }
        }
        break;
    default: break;
    }
}

void CKVCamera::EnterCriticalSectionForPolling()
{
    debugmsg("---> EnterCriticalSectionForPolling START");
    m_csNumbered[kImageReadLock].Enter();
    EnterConditionLockWithAbort();
    if (m_pRavel)
        m_pRavel->EnterCriticalSectionForBackup(0);
    m_bPollingLocked = 1;
    debugmsg("<--- EnterCriticalSectionForPolling END");
}

void CKVCamera::LeaveCriticalSectionForPolling()
{
    debugmsg("---> LeaveCriticalSectionForPolling START");
    if (m_pRavel)
        m_pRavel->LeaveCriticalSectionForBackup(0);
    LeaveConditionLockWithAbort();
    m_csNumbered[kImageReadLock].Leave();
    m_bPollingLocked = 0;
    debugmsg("<--- LeaveCriticalSectionForPolling END");
}

void CKVCamera::EnterCriticalSectionForPollingReleaseSeamless()
{
    debugmsg("---> EnterCriticalSectionForPollingReleaseSeamless START");
    // Lock 1 is not taken here, so a thread that holds the image read lock can carry on.
    EnterConditionLockWithAbort();
    if (m_pRavel)
        m_pRavel->EnterCriticalSectionForBackup(0);
    m_bPollingLocked = 1;
    debugmsg("<--- EnterCriticalSectionForPollingReleaseSeamless END");
}

void CKVCamera::LeaveCriticalSectionForPollingReleaseSeamless()
{
    debugmsg("---> LeaveCriticalSectionForPollingReleaseSeamless START");
    if (m_pRavel)
        m_pRavel->LeaveCriticalSectionForBackup(0);
    LeaveConditionLockWithAbort();
    m_bPollingLocked = 0;
    debugmsg("<--- LeaveCriticalSectionForPollingReleaseSeamless END");
}

void CKVCamera::EnterCriticalSectionForPollingReadImage()
{
    debugmsg("---> EnterCriticalSectionForPollingReadImage START");
    if (m_pRavel)
        m_pRavel->SetAbortReadImage(true);
    m_csNumbered[kImageReadLock].Enter();
    ++tl_readImageHolds;
    debugmsg("<--- EnterCriticalSectionForPollingReadImage END");
}

void CKVCamera::LeaveCriticalSectionForPollingReadImage()
{
    debugmsg("---> LeaveCriticalSectionForPollingReadImage START");
    // Both the bridge's shutter event and the releasing code may end the hold; only a hold this thread took
    // is ended, once.
    if (tl_readImageHolds > 0) {
        --tl_readImageHolds;
        if (m_pRavel)
            m_pRavel->SetAbortReadImage(false);
        m_csNumbered[kImageReadLock].Leave();
    }
    debugmsg("<--- LeaveCriticalSectionForPollingReadImage END");
}

long CKVCamera::GetShootringOwnerShip()
{
    SectionGuard lock(m_csShootingOwnership);
    // A try, not a wait: 1 means the caller now owns the shooting, 0 that it was owned already,
    // even by the same thread.
    if (m_bShootingOwned == 1)
        return 0;
    m_bShootingOwned = 1;
    return 1;
}

void CKVCamera::ReleaseShootringOwnerShip()
{
    SectionGuard lock(m_csShootingOwnership);
    m_bShootingOwned = 0;
}

void CKVCamera::GetBufferCapacity(long* shootable, long* total)
{
    if (!shootable && !total)
        return;
    // Filled through locals so that either pointer may be null; without a bridge both counts come
    // out as 0.
    long shootableCount = 0;
    long totalCount = 0;
    if (m_pRavel)
        m_pRavel->GetBufferCapacity(&shootableCount, &totalCount);
    if (shootable)
        *shootable = shootableCount;
    if (total)
        *total = totalCount;
}

void CKVCamera::CheckCameraCondition()
{
    if (CKVCameraOwner* owner = m_pOwner.load())
        owner->chkCameraCondition(0);
}

void CKVCamera::ClearCameraCondition()
{
    if (CKVCameraOwner* owner = m_pOwner.load())
        owner->ClearCameraCondition();
}
