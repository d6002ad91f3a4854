#pragma once

#include <atomic>
#include <functional>

#include "alarmstore/outside/sysutil/Clock.h"

namespace Kofafm::test {

inline constexpr long kHour = 3600;
inline constexpr long kDay = 24 * kHour;
inline constexpr long kWeek = 7 * kDay;

/// Where every test's time begins: three days into a week of the log tables (2026-01-04, noon UTC).
inline constexpr long kNow = 2922 * kWeek + 3 * kDay + 12 * kHour;

/// Time that moves only when a test moves it, or when the library sleeps: a sleep takes no real time.
class ManualClock : public Clock {
public:
    ManualClock() { replace(this); }
    ~ManualClock() override { replace(nullptr); }

    ACE_Time_Value now() const override {
        const long long milliseconds = m_milliseconds;
        return ACE_Time_Value(milliseconds / 1000, milliseconds % 1000 * 1000);
    }

    void sleep(std::chrono::milliseconds duration) override {
        m_milliseconds += duration.count();
        ++m_sleeps;
        if (onSleep) {
            onSleep();
        }
    }

    /// Comes back at short intervals, so that the waiter notices when the time has been moved.
    void waitUntil(ACE_Condition_Thread_Mutex& condition, const ACE_Time_Value&) override {
        const ACE_Time_Value soon = ACE_Time_Value(0, 2000).to_absolute_time();
        condition.wait(&soon);
    }

    void advance(long seconds) { m_milliseconds += seconds * 1000LL; }
    long sleeps() const { return m_sleeps; }

    /// What happens in the world during each sleep. Set it while no other thread sleeps.
    std::function<void()> onSleep;

private:
    std::atomic<long long> m_milliseconds = kNow * 1000LL;
    std::atomic<long> m_sleeps = 0;
};

}  // namespace Kofafm::test
