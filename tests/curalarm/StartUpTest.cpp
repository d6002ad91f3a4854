#include "alarmstore/outside/alarmsql/AlarmLogInputer.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "support/LibraryTest.h"

namespace Kofafm::test {
namespace {

class StartUp : public LibraryTest {
protected:
    static AlmRecord_t row(long logId, long listId, long time, long serial = 1, bool cleared = false) {
        AlmRecord_t record = fault(serial, listId, time);
        record.Csn = logId;
        record.setListId(listId);
        record.IsCleared = cleared;
        return record;
    }

    static void putInTable(const std::vector<AlmRecord_t>& rows) {
        AlarmHandles failed;
        const QZFMAlarmLogInputer inserter(Table::AlarmLog);
        ASSERT_EQ(inserter.addRecords(handlesOf(rows), Table::CurrentAlarms, failed), FM_SUCCESS);
    }

    static std::vector<long> representatives() {
        AlarmHandles alarms = handlesOf({numbered(kAbsent)});
        current().getAlarmMergerTable(alarms);
        return logIdsOf(alarms);
    }

    static void verifyAndStore() {
        current().setNeedVerifyFlag(true);
        EXPECT_EQ(current().autoVerifyCurAlmTableByMem(), FM_SUCCESS);
        EXPECT_EQ(store(), FM_SUCCESS);
    }
};
ON_BOTH_ENGINES(StartUp);

TEST_P(StartUp, AListIsRepresentedByItsNewestLiveAlarm) {
    constexpr bool kCleared = true;
    putInTable({row(11, 1, 100, 1), row(12, 1, 300, 2), row(13, 1, 200, 3),  // by time
                row(21, 2, 500, 4, kCleared), row(22, 2, 100, 5), row(23, 2, 600, 6, kCleared),
                row(31, 3, 100, 7), row(32, 3, 100, 9), row(33, 3, 100, 8),  // by serial number
                row(41, 4, 100, 10), row(42, 4, 100, 10),                    // the first met
                row(51, 5, 100, 11, kCleared), row(52, 5, 200, 12, kCleared)});
    database().execute("insert into tbl_alm_corr (Csn, CorrId) values (12, '&11&12&')");

    restart();

    EXPECT_THAT(representatives(), ElementsAre(12, 22, 32, 41, 52));
    expectConsistentLists();
    EXPECT_EQ(inMemory(12).getFirstOccurNeTime(), 100 + kHour);
    EXPECT_EQ(inMemory(12).getAlmCorrId(), "&11&12&");
    EXPECT_EQ(inMemory(13).getAlmCorrId(), "&13&");
    EXPECT_THAT(traces().containing("init current alm,list size 5, alm size 13"), SizeIs(1));
    AlarmHandles uncleared = handlesOf({numbered(kAbsent)});
    current().getAlarmClearTable(uncleared);
    EXPECT_THAT(logIdsOf(uncleared), ElementsAre(11, 12, 13, 22, 31, 32, 33, 41, 42));
}

TEST_P(StartUp, ARestartRebuildsTheSameListsAndALaterClearFindsItsFault) {
    using namespace AlarmStatus;
    raiseList(1, {Active, Cleared, Acknowledged});
    raiseList(2, {Active, Cleared});
    const long single = raise(fault(7, 3));
    const std::vector<long> before = representatives();
    ASSERT_EQ(store(), FM_SUCCESS);

    restart();

    EXPECT_EQ(representatives(), before);
    EXPECT_THAT(logIdsOf(feed({clearOf(fault(7, 3))})), ElementsAre(single));
    EXPECT_EQ(listOf(raise(fault(8, 3))), listOf(single));
    expectStoredWithHistory({});
    EXPECT_EQ(column("IsCleared", single), 1);
}

TEST_P(StartUp, RowsWithANegativeIdAreTracedAndLeftInTheTable) {
    putInTable({row(-5, 1, kNow), row(6, -1, kNow), row(7, 2, kNow)});

    restart();
    verifyAndStore();

    EXPECT_THAT(memory(), ElementsAre(7));
    EXPECT_THAT(traces().containing("row with a negative id"), SizeIs(2));
    EXPECT_THAT(currentRows(), ElementsAre(-5, 6, 7));
}

TEST_P(StartUp, RowsThatABrokenLoadMissedAreNotTakenForSurplus) {
    putInTable({row(1, 1, 100), row(2, 1, 200), row(3, 1, 300), row(4, 1, 400)});
    stopLibrary();
    database().failAfterRows(callWith("from tbl_cur_alm"), 2);

    EXPECT_FALSE(current().isLoadComplete());
    EXPECT_THAT(memory(), SizeIs(2));
    expectConsistentLists();
    verifyAndStore();

    EXPECT_THAT(currentRows(), ElementsAre(1, 2, 3, 4));
}

TEST_P(StartUp, WithoutAnExpiryTimeFinishedAlarmsLeaveAtOnce) {
    for (const auto& [hours, atOnce] : {std::pair(1, 0), {0, 1}, {-1, 1}}) {
        restartWith([hours = hours](Settings& settings) { settings.listExpiryHours = hours; });
        EXPECT_EQ(current().getDelHisAlmAtOnce(), atOnce) << hours;
    }
}

TEST_P(StartUp, SwitchingToDeleteAtOnceRunsAnExpiryPass) {
    raiseAs(AlarmStatus::Finished, fault(1));
    clock().advance(kDay);

    current().setDelHisAlmAtOnce(0);
    EXPECT_THAT(memory(), SizeIs(1));
    current().setDelHisAlmAtOnce(2);
    EXPECT_THAT(memory(), IsEmpty());
}

}  // namespace
}  // namespace Kofafm::test
