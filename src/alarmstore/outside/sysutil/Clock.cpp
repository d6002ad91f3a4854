/*
 * Supplies the system's clock unless a replacement is set. The pointer is atomic, so threads may
 * ask for the clock while another thread replaces it; a reference taken earlier still leads to the
 * earlier clock.
 */
#include "alarmstore/outside/sysutil/Clock.h"

#include <ace/OS_NS_sys_time.h>

#include <atomic>
#include <thread>

#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {
namespace {

class SystemClock : public Clock {
public:
    ACE_Time_Value now() const override { return ACE_OS::gettimeofday(); }

    void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

    void waitUntil(ACE_Condition_Thread_Mutex& condition, const ACE_Time_Value& deadline) override {
        // ACE writes to the deadline that it is given.
        ACE_Time_Value ownDeadline = deadline;
        condition.wait(&ownDeadline);
    }
};

std::atomic<Clock*> replacement = nullptr;

}  // namespace

Clock& Clock::instance() {
    // Read once, so that a replacement withdrawn between the test and the use cannot lead to a
    // null dereference.
    Clock* const clock = replacement;
    return clock != nullptr ? *clock : immortal<SystemClock>();
}

void Clock::replace(Clock* clock) {
    replacement = clock;
}

}  // namespace Kofafm
