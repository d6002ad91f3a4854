/*
 * Guards a single token with a mutex and a condition: take() either claims it, gives up at once or
 * waits for a deadline, and release() frees it and wakes a waiter. Each successful take() needs
 * one release().
 */
#include "alarmstore/curalarm/writeback/SyncToken.h"

#include "alarmstore/outside/sysutil/Clock.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

constexpr long kDefaultWaitSeconds = 30;
constexpr long kStuckAfterSeconds = 120;

}  // namespace

bool SyncToken::take(bool mayWait, const ACE_Time_Value* timeout) {
    Clock& clock = Clock::instance();
    const ACE_Time_Value delay = timeout != nullptr ? *timeout : ACE_Time_Value(kDefaultWaitSeconds);
    const ACE_Time_Value start = clock.now();

    const MutexGuard guard(m_mutex);
    if (m_isHeld && !mayWait) {
        return false;
    }
    // Exactly 120 seconds still waits, 121 does not. The test runs once, before the wait, so a
    // caller already waiting goes on until its deadline.
    if (const long heldFor = Clock::seconds() - m_heldSince; m_isHeld && heldFor > kStuckAfterSeconds) {
        FM_TRACE(Progress, "askForSync, over 120s,lLastSpendTime: %d", heldFor);
        return false;
    }
    // A caller may say "for ever" with the largest time there is.
    const ACE_Time_Value deadline =
        delay < ACE_Time_Value::max_time - start ? start + delay : ACE_Time_Value::max_time;
    // A wake-up is no promise, as another caller may have taken the token first. The fixed
    // deadline keeps repeated wake-ups from extending the wait.
    while (m_isHeld) {
        if (clock.now() >= deadline) {
            FM_TRACE(Progress, "askForSync, overtime return, delaytime: %d s", delay.sec());
            return false;
        }
        clock.waitUntil(m_released, deadline);
    }
    m_isHeld = true;
    m_heldSince = Clock::seconds();
    return true;
}

void SyncToken::release() {
    const MutexGuard guard(m_mutex);
    m_isHeld = false;
    m_heldSince = 0;
    m_released.signal();
}

}  // namespace Kofafm
