/*
 * Exercises what operators and the system do to alarms already in memory: acknowledging and taking
 * it back, clearing, locking lists, automatic acknowledgement and deleting an element. The tests
 * build lists with raiseList, whose last alarm represents the list, then compare the refusal
 * codes, the messages heard and the rows stored. Finished repeats leave for the history at once,
 * whereas a finished list stays until setDelHisAlmAtOnce(1) is in force, so several tests switch
 * that on midway.
 */
#include <future>

#include "support/LibraryTest.h"

namespace Kofafm::test {
namespace {

using namespace AlarmStatus;
using testing::FieldsAre;

class OperatorActions : public LibraryTest {
protected:
    static ErrSeq unacknowledge(const std::list<long>& logIds) {
        ErrSeq refused;
        EXPECT_EQ(current().unackAlarmByLogId(kAlice, kNow, logIds, refused), FM_SUCCESS);
        return refused;
    }

    // Bundles the three answers of a lock or unlock call. The order of the fields matters, because
    // FieldsAre in the tests matches them by position.
    struct Locking {
        long status;
        std::vector<long> representatives;
        ErrSeq refused;
    };

    // Takes a member pointer so that locking and unlocking share one body. Its type is that of
    // lockAlmList, so both operations must keep the same signature for this to compile.
    static Locking locking(decltype(&CurAlmMgr::lockAlmList) operation, const std::list<long>& listIds) {
        AlarmHandles representatives;
        ErrSeq refused;
        const long status = (current().*operation)(listIds, representatives, refused);
        return {status, logIdsOf(representatives), refused};
    }
    static Locking lock(const std::list<long>& listIds) { return locking(&CurAlmMgr::lockAlmList, listIds); }
    static Locking unlock(const std::list<long>& listIds) {
        return locking(&CurAlmMgr::unlockAlmList, listIds);
    }

    static long autoAcknowledge(AlarmFilter* filter) {
        // Starts at -1 so that a call which never sets the count cannot be mistaken for one that
        // acknowledged nothing.
        long count = -1;
        EXPECT_EQ(current().autoAckAlarm(filter, count), FM_SUCCESS);
        return count;
    }
};
ON_BOTH_ENGINES(OperatorActions);

TEST_P(OperatorActions, AnAcknowledgementIsReportedAndStoredAndCanBeTakenBack) {
    const auto list = raiseList(1, {Active, Active});
    const long operations = inMemory(list[1]).getAlmOperateTimes();
    store();
    heard();

    ErrSeq refused;
    // The ids come out of order and one of them twice. The reports still follow the order of the
    // list, each alarm is acknowledged once, and the second mention of list[1] is not refused as
    // already acknowledged.
    EXPECT_EQ(current().ackAlarmByLogId(kAlice, kNow - 5, {list[1], list[0], list[1]}, refused), FM_SUCCESS);

    EXPECT_THAT(refused, IsEmpty());
    const std::vector<AlmRecord_t> reports = heard().records(PostProcess::Acknowledged);
    ASSERT_EQ(logIdsOf(reports), list);
    EXPECT_EQ(reports[0].getAlarmEventFlag(), ALM_EVENT_REPEAT);
    EXPECT_EQ(reports[1].getAlarmEventFlag(), ALM_EVENT_REPRESENTATIVE);
    EXPECT_EQ(reports[1].getAlmOperateTimes(), operations + 1);
    store();
    EXPECT_EQ(database().numbers("select Csn from tbl_cur_alm where IsConfirmed = 1 and Operator = 42 and "
                                 "AckUtc = " +
                                 std::to_string(kNow - 5) + " order by Csn"),
              list);

    // Only the repeat is taken back, so its row must lose the acknowledgement while the
    // representative keeps its own.
    EXPECT_THAT(unacknowledge({list[0]}), IsEmpty());
    EXPECT_THAT(logIdsOf(heard().records(PostProcess::Unacknowledged)), ElementsAre(list[0]));
    expectStoredWithHistory({});
    EXPECT_EQ(column("IsConfirmed", list[0]), 0);
}

TEST_P(OperatorActions, EachRefusalHasItsCodeAndSendsNothing) {
    const long active = raise(fault(1, 1));
    const long done = raiseAs(Finished, fault(2, 2));
    const long clearedRepeat = raiseList(3, {Cleared, Active})[0];
    heard();

    // An unknown id is listed as often as it was asked for, here twice.
    EXPECT_EQ(acknowledge({kAbsent, done, kAbsent}),
              (ErrSeq{{FM_ALARM_NOT_FOUND, {kAbsent, kAbsent}}, {FM_ALREADY_ACKED, {done}}}));
    // One code covers both an alarm that was never acknowledged and one that is already finished.
    // A finished alarm cannot be reopened by taking back its acknowledgement.
    EXPECT_EQ(unacknowledge({done, active, kAbsent}),
              (ErrSeq{{FM_ALARM_NOT_FOUND, {kAbsent}}, {FM_CANNOT_UNACK, {active, done}}}));
    // A cleared repeat is answered as not found, whereas the finished alarm, which represents its
    // own list, is answered as already cleared.
    EXPECT_EQ(clearByHand({done, clearedRepeat, kAbsent}),
              (ErrSeq{{FM_ALARM_NOT_FOUND, {kAbsent, clearedRepeat}}, {FM_ALREADY_CLEARED, {done}}}));
    EXPECT_THAT(heard().messages, IsEmpty());
}

TEST_P(OperatorActions, AClearByHandHandsTheListToItsNewestLiveRepeat) {
    const auto list = raiseList(1, {Active, Active, Active});
    store();
    heard();

    // The output list starts with a stale entry. The call has to drop it, since only the alarm
    // cleared here may be in the result.
    AlarmHandles cleared = handlesOf({numbered(kAbsent)});
    ErrSeq refused;
    EXPECT_EQ(current().clearAlarmByLogId(kAlice, kNow - 5, {list[2]}, noAlarm(), cleared, refused, 4),
              FM_SUCCESS);

    ASSERT_THAT(logIdsOf(cleared), ElementsAre(list[2]));
    const AlmRecord_t& alarm = cleared.front().read();
    EXPECT_EQ(std::tuple(alarm.isCleared(), alarm.ClearOperator, alarm.getClearUtcTime(),
                         alarm.getClearType(), alarm.para2),
              std::tuple(true, kAlice, kNow - 5, 4, kNow));
    EXPECT_NEAR(alarm.getClearNeTime(), kNow, kDay) << "read off the element's clock";
    const Heard told = heard();
    EXPECT_THAT(told.codes(), ElementsAre(PostProcess::Cleared, PostProcess::Reported));
    EXPECT_THAT(told.omcClears, ElementsAre(SizeIs(1)));
    // list[1] is the newest live repeat once list[2] is cleared, so it is the one reported as the
    // new representative.
    EXPECT_THAT(logIdsOf(told.records(PostProcess::Reported)), ElementsAre(list[1]));
    expectStoredWithHistory({});
}

TEST_P(OperatorActions, AFinishedRepeatLeavesAtOnceAndAFinishedListOnlyWhenSoSwitched) {
    const auto list = raiseList(1, {Cleared, Acknowledged, Cleared, Active});
    acknowledge({list[0]});
    // list[1] was acknowledged before, so the clear finishes it and it leaves. list[3] has no live
    // repeat to hand over to, since list[2] is cleared, and therefore goes on representing the
    // list.
    clearByHand({list[1], list[3]});
    acknowledge({list[3]});
    expectStoredWithHistory({list[0], list[1]});

    current().setDelHisAlmAtOnce(1);
    // The request is refused because list[3] is acknowledged already, yet it makes the finished
    // list leave now that the switch is on. The cleared but unacknowledged repeat list[2] goes
    // along with it.
    EXPECT_EQ(acknowledge({list[3]}), (ErrSeq{{FM_ALREADY_ACKED, {list[3]}}}));
    expectStoredWithHistory(list);

    const long logId = raise(fault(2, 2));
    heard();
    AlarmHandles cleared;
    ErrSeq refused;
    // The filter acknowledges the alarm in the same call that clears it, so a single request takes
    // a live alarm through clearing, acknowledgement and deletion.
    current().clearAlarmByLogId(kAlice, kNow, {logId}, everyUnacknowledged(), cleared, refused, 1);
    EXPECT_THAT(heard().codes(),
                ElementsAre(PostProcess::Cleared, PostProcess::Acknowledged, PostProcess::Deleted));
    EXPECT_THAT(memory(), IsEmpty());
}

TEST_P(OperatorActions, IdsBehindARepresentativeThatLeftWithItsListGetNoCode) {
    const long representative = raise(fault(1, 1, kNow));
    const long repeat = raiseAs(Cleared, fault(2, 1, kNow - 1));
    clearByHand({representative});
    current().setDelHisAlmAtOnce(1);

    // The finished representative takes its whole list out of memory although the same request
    // also names the repeat. That id must not come back as not found, because it was there when
    // the request was made.
    EXPECT_THAT(acknowledge({repeat, representative}), IsEmpty());

    expectStoredWithHistory({representative, repeat});
}

TEST_P(OperatorActions, ALockProtectsTheRepresentativeUntilItIsLiftedOrTheProcessEnds) {
    const auto list = raiseList(1, {Active, Active});
    // Stored as well as raised, so that it can be loaded again after the restart below.
    const long other = raiseAndStore(fault(2, 2));
    EXPECT_THAT(lock({listOf(list[1]), listOf(other)}),
                FieldsAre(FM_SUCCESS, ElementsAre(list[1], other), IsEmpty()));

    // The lock covers the representative only: list[0] is acknowledged as usual, and list[1] alone
    // is refused.
    EXPECT_EQ(acknowledge({list[0], list[1]}), (ErrSeq{{FM_LIST_LOCKED, {list[1]}}}));
    EXPECT_TRUE(inMemory(list[0]).isAcknowledged());

    EXPECT_THAT(unlock({listOf(list[1])}), FieldsAre(FM_SUCCESS, ElementsAre(list[1]), IsEmpty()));
    EXPECT_THAT(acknowledge({list[1]}), IsEmpty());
    // Locks do not outlive the process. The lock on the other list was never lifted, and still its
    // alarm can be acknowledged afterwards.
    restart();
    EXPECT_THAT(acknowledge({other}), IsEmpty());
}

TEST_P(OperatorActions, LockingAnswersForEachListAndForAllTogether) {
    const long active = listOf(raise(fault(1, 1)));
    const long acknowledged = listOf(raiseAs(Acknowledged, fault(2, 2)));

    // One list locked and one unknown make a partial success. If the single list asked for is
    // refused, as the acknowledged one below, the status is FM_FAIL; an empty request succeeds.
    EXPECT_THAT(lock({active, kAbsent}),
                FieldsAre(FM_PART_SUCCESS, SizeIs(1), ErrSeq{{FM_ALARM_NOT_FOUND, {kAbsent}}}));
    // Repeating a lock counts as a success and returns the representative, but the list also
    // appears under a code of its own. Unlocking a list that was not locked behaves in the same
    // way.
    EXPECT_THAT(lock({active}), FieldsAre(FM_SUCCESS, SizeIs(1), ErrSeq{{FM_LIST_ALREADY_LOCKED, {active}}}));
    EXPECT_THAT(lock({acknowledged}),
                FieldsAre(FM_FAIL, IsEmpty(), ErrSeq{{FM_ACKED_LIST_NOT_LOCKABLE, {acknowledged}}}));
    EXPECT_THAT(unlock({acknowledged}),
                FieldsAre(FM_SUCCESS, SizeIs(1), ErrSeq{{FM_LIST_ALREADY_UNLOCKED, {acknowledged}}}));
    EXPECT_THAT(lock({}), FieldsAre(FM_SUCCESS, IsEmpty(), IsEmpty()));
}

TEST_P(OperatorActions, AutomaticAcknowledgementLeavesLiveRepeatsAlone) {
    const auto live = raiseList(1, {Cleared, Active, Active});
    const long cleared = raiseAs(Cleared, fault(2, 2));
    const long notSelected = raiseAs(Cleared, fault(3, 3));
    current().setDelHisAlmAtOnce(1);
    FilterOf filter([&](const AlmRecord_t& alarm) { return alarm.Csn != notSelected; });
    heard();

    EXPECT_EQ(autoAcknowledge(nullptr), 0);
    // The three are the cleared repeat live[0], the representative live[2] and the single cleared
    // alarm. The live repeat live[1] is passed over even though the filter would accept it.
    EXPECT_EQ(autoAcknowledge(&filter), 3);

    EXPECT_THAT(logIdsOf(heard().records(PostProcess::Acknowledged)),
                UnorderedElementsAre(live[0], live[2], cleared));
    // live[2] is acknowledged but not cleared, so it stays in memory; the other two are finished
    // and leave.
    expectStoredWithHistory({live[0], cleared});
    EXPECT_EQ(column("IsConfirmed", live[1]), 0);
    EXPECT_EQ(column("Operator", live[2]), Operators::System);
}

// Two walks that each kept one alarm while they looked up the next would wait for each other.
TEST_P(OperatorActions, AutomaticAcknowledgementHoldsOnlyTheAlarmThatItIsAskingAbout) {
    restartWith([](Settings& settings) { settings.maxCurrentAlarms = 100; });  // a stripe for each alarm
    const auto list = raiseList(1, {Cleared, Cleared, Active});
    // Lives outside the filter because the destructor of a future from std::async waits for its
    // task. If a look-up were blocked by the alarm being shown, a local future would hang inside
    // the filter instead of failing after 20 seconds.
    std::vector<std::future<AlmRecord_t>> lookUps;
    FilterOf filter([&](const AlmRecord_t& shown) {
        for (const long other : list) {
            if (other != shown.Csn) {
                lookUps.push_back(std::async(std::launch::async, inMemory, other));
                EXPECT_EQ(lookUps.back().wait_for(std::chrono::seconds(20)), std::future_status::ready);
            }
        }
        // Answering false leaves the alarms unacknowledged, so the walk goes through all three.
        // Two look-ups for each give the six futures expected below.
        return false;
    });

    autoAcknowledge(&filter);

    EXPECT_THAT(lookUps, SizeIs(6));
}

TEST_P(OperatorActions, DeletingAnElementSendsAllItsAlarmsFinishedToTheHistory) {
    const auto list = raiseList(1, {Cleared, Acknowledged, Active, Active});
    // Has the same serial and port as the list above, and an element name that begins with the
    // deleted one. It survives only if the whole name is compared.
    const long bystander = raiseAndStore(fault(1, 1, kNow, "NE=10"));
    heard();

    bool unused = false;
    current().delNEAlarms("NE=1", unused);

    const Heard told = heard();
    // Only what is missing gets reported: list[0] was cleared and list[1] acknowledged before, so
    // each is absent from one of the two messages. The representative list[3] comes first, and it
    // alone stands for the list in the deletion.
    EXPECT_THAT(logIdsOf(told.records(PostProcess::Cleared)), ElementsAre(list[3], list[1], list[2]));
    EXPECT_THAT(logIdsOf(told.records(PostProcess::Acknowledged)), ElementsAre(list[3], list[0], list[2]));
    EXPECT_THAT(logIdsOf(told.records(PostProcess::Deleted)), ElementsAre(list[3]));
    EXPECT_THAT(told.omcClears, IsEmpty());
    EXPECT_THAT(memory(), ElementsAre(bystander));
    expectStoredWithHistory(list);
    EXPECT_EQ(database().number("select count(*) from tbl_alm_log_1 where IsCleared = 1 and IsConfirmed = 1 "
                                "and AlarmClearType = 1"),
              4);
}

}  // namespace
}  // namespace Kofafm::test
