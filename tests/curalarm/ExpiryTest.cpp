/*
 * Checks when alarm lists move from the current table to the history, and what happens to alarms
 * found in both. A list leaves as a whole, once no member is live, its representative is cleared
 * and acknowledged, and the expiry time has passed. The tests move the clock or restart the
 * library, call expire() or the cross check, and then compare memory, messages and both tables.
 * Whether a pass is the first since the start matters, as only that one tidies up and consults the
 * history.
 */
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "support/LibraryTest.h"

namespace Kofafm::test {
namespace {

using namespace AlarmStatus;

class Expiry : public LibraryTest {
protected:
    void SetUp() override {
        // With a table for each alarm, a second write of one cannot hide by replacing the first.
        configure([](Settings& settings) { settings.recordsPerLogTable = 1; });
        LibraryTest::SetUp();
    }

    static void expire() { EXPECT_EQ(current().autoDelAlmListByTime(), FM_SUCCESS); }

    /// Stores the alarms, and writes these into the history as well.
    void copyToHistory(const std::vector<long>& logIds) {
        ASSERT_EQ(store(), FM_SUCCESS);
        for (const long logId : logIds) {
            AlarmHandles failed;
            ASSERT_EQ(CAlarmLogMgr::instance()->addRecords(handlesOf({inMemory(logId)}), failed), FM_SUCCESS);
        }
        heard();
    }
};
ON_BOTH_ENGINES(Expiry);

TEST_P(Expiry, AListLeavesADayAfterTheLaterOfItsClearAndItsAcknowledgement) {
    const auto clearedFirst = raiseList(1, {Cleared, Cleared});
    const long acknowledgedFirst = raiseAs(Acknowledged, fault(2, 2));
    raiseAs(Cleared, fault(3, 3));
    raiseAs(Acknowledged, fault(4, 4));
    clock().advance(kHour);
    // Each of the first two lists now gets the half it lacked, so its day starts here and not an
    // hour earlier. The alarms 3 and 4 stay half finished and must not leave at all.
    acknowledge({clearedFirst[1]});
    clearByHand({acknowledgedFirst});
    expectStoredWithHistory({});
    heard();

    clock().advance(kDay - 1);
    expire();
    const Heard early = heard();
    EXPECT_THAT(early.messages, IsEmpty());
    EXPECT_THAT(early.notifications, IsEmpty());
    EXPECT_THAT(early.audits, IsEmpty());

    clock().advance(1);
    expire();
    const Heard told = heard();
    EXPECT_THAT(told.notifications, ElementsAre(Notification::ExpiryBegins, Notification::ExpiryEnds));
    // Only the representative was acknowledged by hand, so its repeat is acknowledged when the
    // list leaves.
    EXPECT_THAT(logIdsOf(told.records(PostProcess::Acknowledged)), ElementsAre(clearedFirst[0]));
    EXPECT_THAT(logIdsOf(told.records(PostProcess::Deleted)),
                UnorderedElementsAre(clearedFirst[1], acknowledgedFirst));
    EXPECT_THAT(told.audits, ElementsAre(AuditRecord{FM_SUCCESS, 2, 0, AuditOperation::Expiry, 0}));
    expectStoredWithHistory({clearedFirst[0], clearedFirst[1], acknowledgedFirst});
}

TEST_P(Expiry, WithoutAnExpiryTimeEvenAClearFromTheFutureIsOldEnough) {
    const long logId = raiseAs(Acknowledged, fault(1));
    // The clear lies a day ahead of the clock, so any comparison of ages would keep the alarm;
    // with 0 hours none may be made.
    feed({clearOf(fault(1), kNow + kDay)});
    configure([](Settings& settings) { settings.listExpiryHours = 0; });

    expire();

    expectStoredWithHistory({logId});
}

TEST_P(Expiry, NothingErasesAListThatStillHasLiveRepeats) {
    const auto list = raiseList(1, {Active, Acknowledged});
    // The representative now looks finished by itself, while list[0] is still live.
    change(list[1], {{"IsCleared", "1"}});
    clock().advance(kWeek);
    FilterOf everything([](const AlmRecord_t&) { return true; });
    long acknowledged = 0;
    std::map<long, std::set<long>> forDump = {{listOf(list[1]), {list[1]}}};

    // Each of the following calls could remove a finished alarm, and the live repeat has to hold
    // off every one of them.
    current().setDelHisAlmAtOnce(1);
    acknowledge({list[1]});
    clearByHand({list[1]});
    current().autoAckAlarm(&everything, acknowledged);
    current().deleteAlmForDump(forDump);
    EXPECT_EQ(memory(), list);
    expectStoredWithHistory({});

    clearByHand({list[0]});
    clock().advance(kDay);
    expire();
    expectStoredWithHistory(list);
}

TEST_P(Expiry, OnlyTheFirstPassTidiesFinishedRepeatsAndChecksTheHistory) {
    const auto list = raiseList(1, {Cleared, Cleared, Active});
    change(list[0], {{"IsConfirmed", "1"}});
    const long inBoth = raise(fault(2, 2));
    copyToHistory({inBoth});

    expire();
    // This is not the first pass since the start, so all four alarms stay, including the finished
    // repeat and the one already in the history.
    EXPECT_THAT(memory(), SizeIs(4));

    restart();
    EXPECT_THAT(memory(), ElementsAre(list[1], list[2]));
    expectStoredWithHistory({list[0], inBoth});
}

TEST_P(Expiry, AlarmsThatAKillLeftInBothTablesAreNotWrittenToTheHistoryAgain) {
    const auto list = raiseList(1, {Cleared, Finished});
    ASSERT_EQ(store(), FM_SUCCESS);
    clock().advance(kDay);
    expire();
    // The history is written before the rows are deleted, so failing the delete leaves the alarms
    // in both tables, as a kill between the two steps would.
    database().failOnce(callWith("delete from tbl_cur_alm"));
    ASSERT_EQ(store(), FM_FAIL);
    ASSERT_EQ(currentRows(), list);
    ASSERT_EQ(historyRows(), list);

    restart();

    expectStoredWithHistory(list);
    EXPECT_THAT(currentRows(), IsEmpty());
}

TEST_P(Expiry, TheCrossCheckDropsALoneAlarmWithItsListAndIsNotMisledByTheView) {
    const long shownByTheView = raiseAs(Finished, fault(1, 1));
    const long inBoth = raise(fault(2, 2));
    // Even with two copies in the history, the alarm must be cleared, acknowledged and deleted
    // just once.
    copyToHistory({inBoth, inBoth});

    EXPECT_EQ(current().autoVerifyCurAlmByHisAlm(), FM_SUCCESS);

    const Heard told = heard();
    EXPECT_THAT(told.codes(),
                ElementsAre(PostProcess::Cleared, PostProcess::Acknowledged, PostProcess::Deleted));
    EXPECT_THAT(logIdsOf(told.records(PostProcess::Deleted)), ElementsAre(inBoth));
    EXPECT_THAT(told.omcClears, SizeIs(1));
    EXPECT_THAT(memory(), ElementsAre(shownByTheView));
    expectStoredWithHistory({inBoth, inBoth});
}

TEST_P(Expiry, TheCrossCheckRepairsTheListsThatItTakesAlarmsFrom) {
    const auto losesItsFirst = raiseList(1, {Active, Active, Active});
    const auto hasLiveHeirs = raiseList(2, {Active, Active, Cleared, Active});
    const auto hasAClearedHeir = raiseList(3, {Cleared, Active});
    const long timelessHeir = raise(fault(0, 4, 0));
    const long itsRepresentative = raise(fault(1, 4));
    // The first list loses a mere repeat, the other three lose their representative and need an
    // heir.
    const std::vector<long> inBoth = {losesItsFirst[0], hasLiveHeirs[3], hasAClearedHeir[1],
                                      itsRepresentative};
    copyToHistory(inBoth);

    current().autoVerifyCurAlmByHisAlm();

    std::map<long, int> flags;
    for (const AlmRecord_t& report : heard().records(PostProcess::Reported)) {
        EXPECT_EQ(report.Cat, SubType::ListReport);
        flags[report.Csn] = report.getAlarmEventFlag();
    }
    // A list that keeps its representative is reported as list only, one with a new representative
    // as a whole. In the second list the live alarm at index 1 is chosen over the later but
    // cleared one at index 2; a cleared or timeless alarm takes over only where nothing else is
    // left.
    EXPECT_THAT(flags, ElementsAre(Pair(losesItsFirst[2], ALM_EVENT_LIST_ONLY),
                                   Pair(hasLiveHeirs[1], ALM_EVENT_WHOLE_LIST),
                                   Pair(hasAClearedHeir[0], ALM_EVENT_WHOLE_LIST),
                                   Pair(timelessHeir, ALM_EVENT_WHOLE_LIST)));
    expectStoredWithHistory(inBoth);
}

TEST_P(Expiry, TheCrossCheckPassesOverAnUnreadableTableAndDoesNothingOnTheWayToAStop) {
    const long first = raise(fault(1, 1));
    const long second = raise(fault(2, 2));
    copyToHistory({first, second});

    // Each alarm has a log table of its own, so this hides only the first one's copy: the second
    // alarm is dropped and the first is kept.
    database().failAlways(callWith("tbl_alm_log_1"));
    EXPECT_EQ(current().autoVerifyCurAlmByHisAlm(), FM_SUCCESS);
    EXPECT_THAT(memory(), ElementsAre(first));

    database().heal();
    // The table can be read again and the first alarm would now be found, so only the stop flag
    // keeps it in memory.
    raiseStopFlag();
    EXPECT_EQ(current().autoVerifyCurAlmByHisAlm(), FM_FAIL);
    EXPECT_THAT(memory(), ElementsAre(first));
}

}  // namespace
}  // namespace Kofafm::test
