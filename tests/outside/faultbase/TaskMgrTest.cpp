/*
 * Tests the timer tasks of the process-wide task manager, mostly on a manual clock. The fixture
 * registers tasks that count their runs, moves the clock, and uses a marker task to learn when all
 * due runs are over. Other tests unregister a task in the middle of its run, restart the manager,
 * and end the process while a task sleeps.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <limits>
#include <thread>

#include "alarmstore/outside/faultbase/TaskMgr.h"
#include "support/ManualClock.h"

namespace Kofafm::test {
namespace {

using namespace std::chrono_literals;

class TaskOf : public TimerTask {
public:
    explicit TaskOf(std::function<void()> run) : TimerTask("test"), m_run(std::move(run)) {}

    int TimeOut(int) override {
        m_run();
        return 0;
    }

private:
    std::function<void()> m_run;
};

long schedule(long delay, long interval, std::function<void()> run) {
    std::unique_ptr<TimerTask> task = std::make_unique<TaskOf>(std::move(run));
    return CFMTaskMgr::Instance()->RegisteTimerTask(task, delay, interval);
}

class TimerTasks : public testing::Test {
protected:
    // The tasks use the clock and the counter of the fixture. The body of the destructor runs
    // before those members are destroyed, so the manager is stopped in time.
    ~TimerTasks() override { CFMTaskMgr::Instance()->stop(); }

    /// Moves the clock, and waits for all that is due by then. Tasks run in the order of their times, so a
    /// task that is due at that very moment and was registered last marks the end.
    void pass(long seconds) {
        std::promise<void> done;
        // A first run comes after delay plus interval, here exactly at the end of the pass. The
        // long interval keeps it from running twice, which would set the promise again, and it is
        // unregistered before the promise goes away.
        const long marker = schedule(0, seconds, [&] { done.set_value(); });
        m_clock.advance(seconds);
        EXPECT_EQ(done.get_future().wait_for(30s), std::future_status::ready);
        CFMTaskMgr::Instance()->UnRegisteTimerTask(marker);
    }

    long countRuns(long delay, long interval) {
        return schedule(delay, interval, [this] { ++m_runs; });
    }

    ManualClock m_clock;
    std::atomic<int> m_runs = 0;
};

TEST_F(TimerTasks, RunAfterTheDelayAndThenOnceInEveryInterval) {
    // Due first at 10 + 5 = 15 seconds: nothing at 14, one run at 15, still one at 19. The hour
    // that follows spans hundreds of intervals but brings a single run.
    const long id = countRuns(10, 5);
    pass(14);
    EXPECT_EQ(m_runs, 0);
    pass(1);
    EXPECT_EQ(m_runs, 1);
    pass(4);
    EXPECT_EQ(m_runs, 1);
    pass(kHour);
    EXPECT_EQ(m_runs, 2) << "missed runs are not made up for";

    CFMTaskMgr::Instance()->UnRegisteTimerTask(id);
    pass(kHour);
    EXPECT_EQ(m_runs, 2);
}

TEST_F(TimerTasks, AbsurdIntervalsNeitherSpinNorOverflow) {
    countRuns(-5, 0);
    // The sum of delay and interval does not fit into a long. If it wrapped round, the task would
    // seem overdue and run at once.
    countRuns(std::numeric_limits<long>::max(), std::numeric_limits<long>::max());
    pass(1);
    EXPECT_EQ(m_runs, 1);
}

TEST_F(TimerTasks, UnregisteringWaitsForARunUnderWay) {
    std::promise<void> started;
    const long id = schedule(0, 1, [&] {
        started.set_value();
        std::this_thread::sleep_for(50ms);
        ++m_runs;
    });
    m_clock.advance(1);
    started.get_future().wait();
    // The counter is raised at the end of the run, so reading 1 afterwards proves that the call
    // waited. The task also refers to a local promise, which must outlive the run.
    CFMTaskMgr::Instance()->UnRegisteTimerTask(id);
    EXPECT_EQ(m_runs, 1);
}

TEST_F(TimerTasks, StoppingDropsThemAndTheManagerStartsAgain) {
    const long dropped = countRuns(0, 1);
    CFMTaskMgr::Instance()->stop();
    // A number used again would let the late unregistering below remove the new task. The single
    // run shows that the new one survived and the dropped one did not run.
    EXPECT_NE(countRuns(0, 1), dropped);
    CFMTaskMgr::Instance()->UnRegisteTimerTask(dropped);
    pass(1);
    EXPECT_EQ(m_runs, 1);
}

[[noreturn]] void exitDuringARun() {
    std::promise<void> started;
    schedule(0, 1, [&] {
        started.set_value();
        std::this_thread::sleep_for(1h);
    });
    // No manual clock exists here, so real time must start the task. std::exit does not unwind
    // this function, so the promise that the task refers to stays alive.
    started.get_future().wait();
    std::exit(0);
}

TEST(TimerTasksDeathTest, RunByTheSystemClockAndDoNotKeepTheProcessFromEnding) {
    // The child process starts the test program anew instead of forking one that may already have
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitDuringARun(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Kofafm::test
