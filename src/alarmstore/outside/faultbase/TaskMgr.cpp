/*
 * Keeps timers in a map by id and runs them on one thread, which starts with the first
 * registration. Each turn of that thread picks the timer that is due first and either waits for it
 * or runs it. Every change to the timers is broadcast, so that a waiting thread chooses again.
 * Where both mutexes are needed, m_startStopMutex is taken first.
 */
#include "alarmstore/outside/faultbase/TaskMgr.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "alarmstore/outside/faultbase/ThreadTask.h"
#include "alarmstore/outside/sysutil/Clock.h"
#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {
namespace {

/// Short enough for sums of times not to overflow.
constexpr long kLongestWaitSeconds = std::numeric_limits<std::int32_t>::max();

// A delay of -5 becomes 0 and an interval of 0 becomes 1, so no timer can run without a pause.
ACE_Time_Value waitOf(long seconds, long shortest) {
    return ACE_Time_Value(std::clamp(seconds, shortest, kLongestWaitSeconds));
}

class Scheduler : public CThreadTask {
public:
    Scheduler() : CThreadTask("CFMTaskMgr", 1) {}

    long add(std::unique_ptr<TimerTask> task, const ACE_Time_Value& delay, const ACE_Time_Value& interval) {
        // Held to the end, so that two callers do not both start the thread and stop() cannot come
        // between the start and the new timer.
        const MutexGuard running(m_startStopMutex);
        if (GetStatusGuard() != FMTaskStatus::Running) {
            open();
        }
        const MutexGuard guard(m_mutex);
        // A delay of 10 and an interval of 60 give a first run after 70 seconds. Ids go on rising
        // after stop(), so an old id never hits a newer timer.
        m_timers[++m_lastId] = {std::move(task), Clock::instance().now() + delay + interval, interval};
        m_changed.broadcast();
        return m_lastId;
    }

    void remove(long id) {
        const MutexGuard guard(m_mutex);
        // Taken out before the wait, so that it cannot start again, and destroyed after it.
        const auto removed = m_timers.extract(id);
        // The extracted node stays at its address, so the task that is running remains valid until
        // this wait ends.
        while (m_runningId == id) {
            m_changed.wait();
        }
        m_changed.broadcast();
    }

    void stop() {
        const MutexGuard running(m_startStopMutex);
        // Joins the thread before m_mutex is taken, since the thread needs that mutex to finish
        // its turn.
        finalize();
        const MutexGuard guard(m_mutex);
        m_timers.clear();
    }

private:
    struct Timer {
        std::unique_ptr<TimerTask> task;
        ACE_Time_Value due;
        ACE_Time_Value interval;
    };

    int ProcessTask() override {
        MutexGuard guard(m_mutex);
        // Checked under the mutex that wakeUp() also takes: either the new status is seen here or
        // the thread is already waiting when the broadcast comes.
        if (GetStatusGuard() == FMTaskStatus::Stopping) {
            return 0;
        }
        if (m_timers.empty()) {
            return m_changed.wait();
        }
        auto& [id, timer] =
            *std::ranges::min_element(m_timers, {}, [](const auto& each) { return each.second.due; });
        const ACE_Time_Value now = Clock::instance().now();
        if (now < timer.due) {
            // A copy of the time: the timer may be removed during the wait.
            Clock::instance().waitUntil(m_changed, ACE_Time_Value(timer.due));
        } else {
            // Counted from the start of this run, and missed runs are not made up: due at 100 but
            // run at 135 with an interval of 10, it is next due at 145.
            timer.due = now + timer.interval;
            runUnlocked(id, *timer.task, guard);
        }
        return 0;
    }

    void runUnlocked(long id, TimerTask& task, MutexGuard& guard) {
        // Set before the mutex is released, so that remove() knows to wait for this run.
        m_runningId = id;
        guard.release();
        task.TimeOut(static_cast<int>(id));
        guard.acquire();
        m_runningId.reset();
        m_changed.broadcast();
    }

    int wakeUp() override {
        const MutexGuard guard(m_mutex);
        return m_changed.broadcast();
    }

    ACE_Thread_Mutex m_startStopMutex;

    ACE_Thread_Mutex m_mutex;
    ACE_Condition_Thread_Mutex m_changed{m_mutex};
    std::map<long, Timer> m_timers;
    std::optional<long> m_runningId;
    long m_lastId = 0;
};

}  // namespace

CFMTaskMgr* CFMTaskMgr::Instance() {
    return &immortal<CFMTaskMgr>();
}

long CFMTaskMgr::RegisteTimerTask(std::unique_ptr<TimerTask>& task, long delaySeconds, long intervalSeconds) {
    return immortal<Scheduler>().add(std::move(task), waitOf(delaySeconds, 0), waitOf(intervalSeconds, 1));
}

void CFMTaskMgr::UnRegisteTimerTask(long id) {
    immortal<Scheduler>().remove(id);
}

void CFMTaskMgr::stop() {
    immortal<Scheduler>().stop();
}

}  // namespace Kofafm
