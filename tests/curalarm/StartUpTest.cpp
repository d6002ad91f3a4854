#include "alarmstore/clearmatch/ClearMatchMgr.h"
#include "alarmstore/outside/alarmsql/AlarmLogInputer.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "support/Keys.h"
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

    EXPECT_THAT(representatives(), ElementsAre(52, 41, 32, 22, 12));
    expectConsistentLists();
    EXPECT_EQ(inMemory(12).getFirstOccurNeTime(), 100 + kHour);
    EXPECT_EQ(inMemory(12).getAlmCorrId(), "&11&12&");
    EXPECT_EQ(inMemory(13).getAlmCorrId(), "&13&");
    EXPECT_THAT(traces().containing("init current alm,list size 5, alm size 13"), SizeIs(1));
    AlarmHandles uncleared = handlesOf({numbered(kAbsent)});
    current().getAlarmClearTable(uncleared);
    EXPECT_THAT(logIdsOf(uncleared), ElementsAre(42, 41, 33, 32, 31, 22, 13, 12, 11));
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

TEST_P(StartUp, AKillWhileTheHistoryCannotBeWrittenUndoesNoEndAndTheNewestFaultKeepsItsKeys) {
    struct Way {
        const char* name;
        long maximum;
        std::function<void(long, const std::string&)> leave;
    };
    const Way ways[] = {
        {"pruned", 10,
         [](long, const std::string& element) {
             // The alarm is the oldest, and the first alarm above the maximum costs it.
             std::vector<AlmRecord_t> others;
             for (long port = 100; port <= 100 + current().getUpperLimit(); ++port) {
                 others.push_back(fault(port, port, kNow - 10, element));
             }
             EXPECT_THAT(feed(others), SizeIs(others.size()));
         }},
        {"ended by an operator", 50'000,
         [](long logId, const std::string&) {
             current().setDelHisAlmAtOnce(1);
             EXPECT_THAT(clearByHand({logId}), IsEmpty());
             EXPECT_THAT(acknowledge({logId}), IsEmpty());
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string element = "NE=" + std::to_string(&way - ways + 1);
        restartWith([&](Settings& settings) { settings.maxCurrentAlarms = way.maximum; });
        const long old = raiseAndStore(fault(1, 1, kNow - kHour, element));
        way.leave(old, element);
        ASSERT_THAT(memory(), Not(Contains(old)));
        // The host frees the key of a fault that its element did not clear.
        CFMClearMatchMgr::instance()->processEvent(KeyEvent::DeleteMatchKeys,
                                                   {{matchKey(fault(1, 1, kNow, element))}});
        const long renewed = raise(fault(1, 1, kNow, element));
        database().failOnce(insertInto("tbl_alm_log_"));
        EXPECT_EQ(store(), FM_FAIL);
        EXPECT_EQ(column("IsCleared", old), 1);
        EXPECT_EQ(column("IsConfirmed", old), 1);

        restartWith([](Settings& settings) { settings.maxCurrentAlarms = 50'000; });

        EXPECT_TRUE(inMemory(old).isFinished());
        EXPECT_EQ(listOf(raise(fault(2, 1, kNow, element))), listOf(renewed));
        EXPECT_THAT(logIdsOf(feed({clearOf(fault(1, 1, kNow, element))})), ElementsAre(renewed));
        EXPECT_EQ(store(), FM_SUCCESS);
        expectConsistentLists();
        expectTableEqualsMemory();
    }
}

TEST_P(StartUp, OfTwoLiveAlarmsOfOneKeyTheNewerTakesTheNextRepeatAndTheClear) {
    // As a kill can leave them: the newer fault came after the older had left memory, whose end was not
    // written.
    const auto live = [](long logId, long listId, long time, const std::string& element) {
        AlmRecord_t record = fault(1, 1, time, element);
        record.Csn = logId;
        record.setListId(listId);
        return record;
    };
    // Element, then the older and the newer alarm's log id and list id. Ids are handed out in order.
    const std::tuple<std::string, long, long, long, long> cases[] = {
        {"NE=1", 11, 1, 12, 2},
        {"NE=2", 1021, 3, 2021, 1003},
        {"NE=3", 35, 5, 36, 9},
    };
    std::vector<AlmRecord_t> rows;
    for (const auto& [element, older, olderList, newer, newerList] : cases) {
        rows.push_back(live(newer, newerList, kNow, element));
        rows.push_back(live(older, olderList, kNow - kHour, element));
    }
    putInTable(rows);

    restart();

    for (const auto& [element, older, olderList, newer, newerList] : cases) {
        SCOPED_TRACE(element);
        EXPECT_EQ(listOf(raise(fault(2, 1, kNow, element))), newerList);
        EXPECT_THAT(logIdsOf(feed({clearOf(fault(1, 1, kNow, element))})), ElementsAre(newer));
    }
    expectConsistentLists();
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
