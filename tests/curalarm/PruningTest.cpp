/*
 * Checks what happens when memory grows beyond the configured maximum: which alarms are pruned to
 * the history, in what order, and how intake slows down when that history is not yet written. Most
 * tests restart with a small maximum, raise a few chosen alarms and fill up with feedLive, whose
 * alarms are newer and therefore go last. A run removes about a tenth of the maximum, which
 * explains the counts expected. Waiting is measured on the test clock, so stores can be triggered
 * from its sleeps.
 */
#include <thread>

#include "support/HeldBack.h"
#include "support/LibraryTest.h"

namespace Kofafm::test {
namespace {

using namespace AlarmStatus;

void project(AlmRecord_t& alarm) {
    alarm.setSpecialAlmStatus(1);
}

void manual(AlmRecord_t& alarm) {
    alarm.setClearCategory(kManualClearCategory);
}

class Pruning : public LibraryTest {
protected:
    void restartWithMaximum(long maximum) {
        restartWith([&](Settings& settings) { settings.maxCurrentAlarms = maximum; });
    }

    /// Feeds one batch of live alarms, each in its own list and newer than all before.
    std::vector<long> feedLive(long count) {
        std::vector<AlmRecord_t> faults;
        for (; count > 0; --count, ++m_serial) {
            faults.push_back(fault(m_serial, m_serial, kNow + m_serial));
        }
        return logIdsOf(feed(faults));
    }

    /// Fills memory to one above the maximum, and answers the alarms that this costs.
    std::vector<long> overflow() {
        const std::vector<long> before = memory();
        heard();
        feedLive(current().getUpperLimit() + 1 - std::ssize(before));
        std::vector<long> pruned;
        // Needs both sequences in ascending order, which memory() provides. Alarms fed just now
        // are not in the first one, so only losses among the older alarms are reported.
        std::ranges::set_difference(before, memory(), std::back_inserter(pruned));
        expectConsistentLists();
        // Writes out the pruned alarms, so that a backlog does not build up over repeated calls
        // and slow down the next intake.
        EXPECT_EQ(store(), FM_SUCCESS);
        return pruned;
    }

    /// Leaves so many alarms waiting for the history, and answers how many seconds the next intake then
    /// takes.
    long secondsWaitedBehind(long removed) {
        store();
        feedLive(removed);
        bool unused = false;
        current().delNEAlarms("NE=1", unused);
        const long before = Clock::seconds();
        // An empty batch adds nothing itself, so the time that passes is purely the wait for the
        // alarms which the deletion left unwritten.
        feed({});
        return Clock::seconds() - before;
    }

private:
    long m_serial = 100'000;
};
ON_BOTH_ENGINES(Pruning);

TEST_P(Pruning, OneAlarmAboveTheMaximumCostsTheOldestTenth) {
    restartWithMaximum(20);
    const long third = raise(fault(1, 1, kNow - 10));
    const long oldest = raise(fault(2, 2, kNow - 30));
    const long second = raise(fault(3, 3, kNow - 20));
    // Brings memory to exactly 20, which is still allowed. The next alarm makes 21 and costs two,
    // a tenth of the maximum: those at -30 and -20, while the one at -10 stays.
    feedLive(17);
    EXPECT_THAT(heard().notifications, IsEmpty());

    feedLive(1);

    const Heard told = heard();
    EXPECT_THAT(told.notifications, ElementsAre(Notification::PruningBegins, Notification::PruningEnds));
    EXPECT_THAT(told.codes(), ElementsAre(PostProcess::Reported, PostProcess::Cleared,
                                          PostProcess::Acknowledged, PostProcess::Deleted));
    EXPECT_THAT(logIdsOf(told.records(PostProcess::Deleted)), ElementsAre(oldest, second));
    EXPECT_THAT(told.omcClears, ElementsAre(SizeIs(2)));
    EXPECT_THAT(told.audits, ElementsAre(AuditRecord{FM_SUCCESS, 2, 0, AuditOperation::Pruning, 20}));
    EXPECT_THAT(memory(), Contains(third));
    expectStoredWithHistory({oldest, second});
    EXPECT_THAT(
        database().numbers("select Csn from tbl_alm_log_1 where IsCleared = 1 and IsConfirmed = 1 and "
                           "AlarmClearType = 6 and ClearOperator = -1 and Operator = -1"),
        UnorderedElementsAre(oldest, second));
}

TEST_P(Pruning, TakesWhatIsLeastMissedFirst) {
    restartWithMaximum(
        19);  // A run has to remove one alarm; a stage of whole lists goes on until it has two.
    const auto manualProject = [](AlmRecord_t& alarm) {
        manual(alarm);
        project(alarm);
    };
    const long oldestLive = raise(fault(1, 1, kNow - kDay));
    const auto awaitingClear = raiseList(2, {Active, Acknowledged}, manual);
    const auto cleared = raiseList(3, {Cleared});
    const auto finished = raiseList(4, {Finished});
    const auto ackedRepeat = raiseList(5, {Active, Acknowledged, Active}, manual);
    const auto clearedRepeat = raiseList(6, {Cleared, Active});
    const auto projectList = raiseList(7, {Cleared}, project);
    const auto projectRepeats = raiseList(8, {Acknowledged, Cleared, Active}, manualProject);
    const auto clearedByItsElement = raiseList(9, {Acknowledged, Acknowledged});

    // The order is: cleared and then acknowledged repeats of project alarms, cleared project
    // lists, other cleared repeats, acknowledged repeats that need a manual clear, cleared or
    // finished lists, acknowledged lists that need a manual clear, and finally the oldest live
    // alarm.
    EXPECT_THAT(overflow(), ElementsAre(projectRepeats[1]));
    EXPECT_THAT(overflow(), ElementsAre(projectRepeats[0]));
    EXPECT_THAT(overflow(), ElementsAre(projectList[0]));
    EXPECT_THAT(overflow(), ElementsAre(clearedRepeat[0]));
    EXPECT_THAT(overflow(), ElementsAre(ackedRepeat[1]));
    EXPECT_THAT(overflow(), ElementsAre(cleared[0], finished[0]));
    EXPECT_THAT(overflow(), ElementsAreArray(awaitingClear));
    EXPECT_THAT(overflow(), ElementsAre(oldestLive));
    // These are acknowledged too, but lack the manual clear category, so they are not given up
    // early as awaitingClear was.
    EXPECT_THAT(memory(), testing::IsSupersetOf(clearedByItsElement));
    EXPECT_THAT(historyRows(), SizeIs(10));
}

TEST_P(Pruning, TheOldestListsLoseTheirRepeatsBeforeAnyLosesItsRepresentative) {
    restartWithMaximum(20);
    const long oldest = raise(fault(1, 1, kNow - kDay));
    const auto list = raiseList(2, {Active, Active, Active, Active});

    // Two would be enough at a maximum of 20, but the list loses its three repeats together. The
    // much older single alarm stays, because it has no repeats to give.
    EXPECT_THAT(overflow(), ElementsAre(list[0], list[1], list[2]));
    EXPECT_THAT(memory(), testing::IsSupersetOf({oldest, list[3]}));
}

TEST_P(Pruning, AListWithLiveRepeatsIsNotTakenForFinished) {
    restartWithMaximum(10);
    const long oldest = raise(fault(1, 1, kNow - kDay));
    // The representative is now cleared and acknowledged while the repeat behind it is live.
    // Judged by the representative alone the list would go first; instead the oldest live alarm is
    // taken.
    change(raiseList(2, {Active, Acknowledged})[1], {{"IsCleared", "1"}});

    EXPECT_THAT(overflow(), ElementsAre(oldest));
}

TEST_P(Pruning, AnIntakeThatAnotherHasMadeRoomForPrunesNothing) {
    restartWithMaximum(100);
    feedLive(100);
    // Lets a second intake run to its end while the first has already found memory full. The first
    // must look again afterwards and not prune on its old finding.
    traces().at("addRecords fullprocess", [&] { std::thread([&] { feedLive(1); }).join(); });

    feedLive(1);

    // 100 and the two new alarms less one run of ten make 92. A second run would have taken ten
    // more.
    EXPECT_EQ(current().getCurAlmCntInMem(), 92);
    const Heard told = heard();
    EXPECT_THAT(told.audits, SizeIs(1));
    EXPECT_THAT(told.notifications, SizeIs(2));
}

TEST_P(Pruning, HoldsNewReadersBackWhileItWaitsForAnIntake) {
    restartWithMaximum(100);
    feedLive(100);
    // Both futures are declared outside the hook, so that leaving it does not wait for a pruning
    // that itself waits for the intake in progress.
    std::future<void> pruning;
    std::future<void> laterReader;
    traces().at("AB@22IN@Cur", [&] {
        pruning = std::async(std::launch::async, [&] { feedLive(1); });
        laterReader = heldBack([] { acknowledge({kAbsent}); });
    });

    AlarmHandles none;
    current().addRecords(none, noAlarm());

    pruning.get();
    EXPECT_TRUE(laterReader.valid()) << "every reader overtook the pruning";
    EXPECT_LT(current().getCurAlmCntInMem(), 100);
}

TEST_P(Pruning, ATinyMaximumStillHolds) {
    restartWithMaximum(0);
    // With a maximum of zero the alarm goes straight to the history, and intake must not sleep
    // over it.
    const std::vector<long> atOnce = feedLive(1);
    EXPECT_EQ(clock().sleeps(), 0);
    expectStoredWithHistory(atOnce);

    restartWithMaximum(9);
    // A tenth of 9 is 0 in whole numbers, but one alarm has to go nevertheless, which brings 10
    // back to 9.
    feedLive(10);
    EXPECT_EQ(current().getCurAlmCntInMem(), 9);
}

TEST_P(Pruning, MemoryIsFullAboveOneAndAHalfTimesTheMaximum) {
    restartWithMaximum(10);
    EXPECT_EQ(current().getUpperLimit(), 10);
    // One batch of 16 costs a single alarm, a tenth of 10, so 15 remain. That is exactly one and a
    // half times the maximum and not yet full; two more less one make 16, which is.
    feedLive(16);
    ASSERT_EQ(current().getCurAlmCntInMem(), 15);
    EXPECT_FALSE(current().isCurMemoryFull());
    feedLive(2);
    EXPECT_TRUE(current().isCurMemoryFull());
}

TEST_P(Pruning, IntakeWaitsWhileTheHistoryIsBehind) {
    restartWithMaximum(100);
    // Both limits are inclusive: with a maximum of 100, a backlog of 20 costs ten seconds and one
    // of 50 a full minute, while 19 and 49 still fall under the step below.
    for (const auto& [removed, seconds] : {std::pair(19, 0), {20, 10}, {49, 10}, {50, 60}}) {
        EXPECT_EQ(secondsWaitedBehind(removed), seconds) << removed;
    }
    // The wait is checked again after each second, so a store during the first sleep ends it
    // early. The stop flag below ends it just as soon.
    clock().onSleep = store;
    EXPECT_EQ(secondsWaitedBehind(50), 1);
    clock().onSleep = raiseStopFlag;
    EXPECT_EQ(secondsWaitedBehind(50), 1);
}

TEST_P(Pruning, AStormOfThreeTimesTheMaximumSlowsIntakeAndLosesNothing) {
    constexpr long kMaximum = 500;
    constexpr long kBatch = 25;
    restartWithMaximum(kMaximum);
    clock().onSleep = [&] {
        // Stores on every third second only, which leaves a backlog in between and makes intake
        // wait at most three seconds for a batch.
        if (Clock::seconds() % 3 == 0) {
            EXPECT_EQ(store(), FM_SUCCESS);
        }
    };

    std::vector<long> raised;
    while (std::ssize(raised) < 3 * kMaximum) {
        const long before = Clock::seconds();
        std::ranges::copy(feedLive(kBatch), std::back_inserter(raised));
        EXPECT_LE(Clock::seconds() - before, 3) << "intake goes on with the next store";
        EXPECT_LE(current().getCurAlmCntInMem(), kMaximum);
    }
    const long sleepsInTheStorm = clock().sleeps();
    EXPECT_GT(sleepsInTheStorm, 0);

    // Twenty batches fill memory to 500. From then on one batch makes 525, pruned by 50 to 475,
    // and the next brings it back to 500, so after 60 batches it is full again and the oldest 1000
    // are in the history.
    EXPECT_EQ(current().getCurAlmCntInMem(), kMaximum);
    expectStoredWithHistory({raised.begin(), raised.end() - kMaximum});
    feedLive(kBatch);
    EXPECT_EQ(clock().sleeps(), sleepsInTheStorm);
}

}  // namespace
}  // namespace Kofafm::test
