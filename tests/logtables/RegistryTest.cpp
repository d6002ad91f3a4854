#include <future>

#include "logtables/Logs.h"
#include "support/HeldBack.h"

namespace Kofafm::test {
namespace {

using Registry = LogsTest;
ON_BOTH_ENGINES(Registry);

// ---- Start-up and shutdown

TEST_P(Registry, StartsWithTheViewAloneForAlarmsAndWithNothingForEvents) {
    restart();
    EXPECT_THAT(registry(), ElementsAre(kView));
    EXPECT_EQ(registered(kView),
              (TableInfo{50000, 1, 2147483647, 1, 2147483647, 1, 2147483647, 1, 0, kView, ""}));

    TableNames names{"stale"};
    EXPECT_EQ(events().getLogTableStrategy()->getAllLogTables(names), FM_NO_LOG_TABLE);
    EXPECT_THAT(names, IsEmpty());
}

TEST_P(Registry, ComesBackAsItWasAfterAShutdownOrAKill) {
    database().execute("insert into tbl_fm_name_value values ('tbl_alm_log_MaxTableId', '8')");
    limitTablesTo(2);
    write({numbered(5), numbered(2), numbered(9), numbered(7, kNow + 3 * kWeek), weeksOld(4, 1)});
    const TableNames order{kView, alarmTable(11), alarmTable(12), alarmTable(10), alarmTable(9)};
    EXPECT_EQ(known(), order);
    TableInfo row = remembered(alarmTable(9));
    row.UpdateFlag = TableInfo::kUpToDate;

    kill();
    start();
    EXPECT_EQ(known(), order);
    EXPECT_EQ(registered(alarmTable(9)), row);

    write({numbered(1)});
    database().forgetCalls();
    restart();
    EXPECT_THAT(rowsOf(alarmTable(10)), ElementsAre(1, 9));
    EXPECT_EQ(remembered(alarmTable(10)).MinLogId, 1);
    EXPECT_THAT(database().calls(callWith("from " + alarmTable(10))), IsEmpty()) << "nothing to rebuild";
}

TEST_P(Registry, ChainsOlderTablesByTimeAndForgetsThoseThatAreGone) {
    inherit("old_a", {weeksOld(2, 50)});
    inherit("old_b", {weeksOld(1, 60)});
    inherit("old_empty", {});
    inherit("old_gone", {});
    inherit("old_late", {numbered(3, 3'000'000'000)});
    database().execute("drop table old_gone");
    database().execute("update tbl_log_table_info set MaxOccurTime = " + std::to_string(kNow - 55 * kWeek) +
                       " where TableName in ('old_gone', 'old_empty')");
    restart();

    EXPECT_THAT(known(), ElementsAre(kView, "old_late", "old_a", "old_b"));
    EXPECT_THAT(database().texts("select PreTableName from tbl_log_table_info order by MaxOccurTime"),
                ElementsAre("", "old_b", "old_late", "old_a"));
    EXPECT_FALSE(database().tableExists("old_empty"));
}

TEST_P(Registry, AsksATableBeforeDroppingItAsEmpty) {
    write({numbered(1)});
    stop();
    database().execute("update tbl_log_table_info set TotalCount = 0");
    database().failOnce(callWith("from " + alarmTable(1)));
    start();
    EXPECT_THAT(known(), ElementsAre(kView, alarmTable(1)));

    restart();
    EXPECT_THAT(historyRows(), ElementsAre(1));
    EXPECT_EQ(registered(alarmTable(1)).TotalCount, 1);
    EXPECT_THAT(known(), ElementsAre(kView, alarmTable(1)));
}

TEST_P(Registry, AStartFailsWhenARowCannotBeRebuiltOrTheServiceStops) {
    write({numbered(1)});
    kill();
    database().failAlways(callWith("from " + alarmTable(1)));
    EXPECT_EQ(CLogTableStrategy(LogType::Alarms, Table::AlarmLog).init(), FM_FAIL);
    EXPECT_EQ(clock().sleeps(), 2);

    database().heal();
    raiseStopFlag();
    EXPECT_EQ(CLogTableStrategy(LogType::Alarms, Table::AlarmLog).init(), FM_FAIL);
}

TEST_P(Registry, ARowWhoseRebuildingFailedIsRebuiltAtTheNextStart) {
    long logId = 0;
    for (const std::string& call : {"from " + alarmTable(1), std::string("update tbl_log_table_info")}) {
        write({numbered(++logId), numbered(++logId)});
        database().execute("delete from tbl_alm_log_1 where Csn < " + std::to_string(logId));
        database().failAlways(callWith(call));
        tables().updateLogTableInfo({alarmTable(1)});
        database().heal();

        restart();
        EXPECT_EQ(registered(alarmTable(1)).TotalCount, 1) << call;
    }
}

TEST_P(Registry, AStartOutlastsAPassingFailureToMeasureAWeeksTableThatAwaitsRebuilding) {
    write({weeksOld(1, 5), weeksOld(2, 5)});
    ErrSeq errSeq;
    database().failAlways(callWith("from " + alarmTable(1)));
    ASSERT_EQ(history().setAlmAttr({{1}, {{Column::OccurUtc, std::to_string(kNow)}}}, errSeq), FM_SUCCESS);
    database().heal();
    stop();

    database().failOnce(callWith("from " + alarmTable(1)));
    start();
    EXPECT_EQ(registered(alarmTable(1)).MaxOccurTime, kNow);
}

TEST_P(Registry, ARowIsNotRebuiltBetweenItsMarkAndTheChangeOfItsTable) {
    write({numbered(1)});
    writeEvents({numbered(1)});
    const auto expectRebuildingWaits = [&](CLogMgrBase& log, const std::string& verb,
                                           const std::string& table, const std::function<long()>& change) {
        std::future<void> rebuilding;
        database().before(callWith(verb + table), [&] {
            rebuilding = heldBack([&] { log.getLogTableStrategy()->updateLogTableInfo({table}); });
        });
        EXPECT_EQ(change(), FM_SUCCESS);
        EXPECT_TRUE(rebuilding.valid()) << verb << table;
    };
    ErrSeq errSeq;
    expectRebuildingWaits(history(), "update ", alarmTable(1), [&] {
        return history().setAlmAttr({{1}, {{Column::OccurUtc, "5"}}}, errSeq);
    });
    expectRebuildingWaits(history(), "delete from ", alarmTable(1),
                          [&] { return history().deleteDumpLogsFromTbl({1}, errSeq, true); });
    expectRebuildingWaits(events(), "delete from ", eventTable(1),
                          [&] { return events().deleteDumpLogsFromTbl({1}, errSeq, true); });
}

/// Makes a table, widens a range, rebuilds, restarts and writes again, whatever fails on the way.
class EveryFailure : public LogsTest {
protected:
    static void live() {
        AlmRecord_t widening = numbered(3);
        widening.setOccurNeTime(kNow - 9 * kWeek);
        tryToWrite({numbered(2), widening, weeksOld(4, 30), weeksOld(5, 40)});
        ErrSeq errSeq;
        history().deleteDumpLogsFromTbl({4}, errSeq, true);
        tryToWrite({weeksOld(6, 28)});
        CAlarmLogMgr::destroy();
        tryToWrite({numbered(1), numbered(7)});
    }

    void startAfresh() {
        kill();
        for (const std::string& table : database().logTables(Table::AlarmLog)) {
            database().execute("drop table " + table);
        }
        database().execute("delete from tbl_log_table_info where TableName <> '" + kView + "'");
        start();
    }

    void failEachCall(void (TestDatabase::*fail)(CallMatcher, int)) {
        live();
        startAfresh();
        database().forgetCalls();
        live();
        ASSERT_THAT(historyRows(), ElementsAre(1, 2, 3, 5, 6, 7));
        const auto calls = database().calls();
        for (int passing = 0; passing < std::ssize(calls) && !HasFailure(); ++passing) {
            SCOPED_TRACE("call " + std::to_string(passing) + ": " + calls[passing]);
            startAfresh();
            (database().*fail)(anyCall(), passing);
            live();
            kill();
            start();
            expectAllWithinReach();
            EXPECT_THAT(known(), SizeIs(database().logTables(Table::AlarmLog).size() + 1));
        }
    }
};
ON_BOTH_ENGINES(EveryFailure);

TEST_P(EveryFailure, OfOneCallLeavesAllRowsWithinReach) {
    failEachCall(&TestDatabase::failOnce);
}

TEST_P(EveryFailure, ThatLastsLikeAKillLeavesAllRowsWithinReach) {
    failEachCall(&TestDatabase::failAlways);
}

TEST_P(Registry, NothingIsRebuiltOrHandedOverWhileABatchIsBeingInsertedButLookUpsGoOn) {
    write({numbered(1)});
    std::future<long> rebuilding;
    std::future<long> handingOver;
    database().before(insertInto(alarmTable(1)), [&] {
        rebuilding =
            std::async(std::launch::async, [] { return tables().updateLogTableInfo({alarmTable(1)}); });
        handingOver = std::async(std::launch::async, [] {
            TableNames names;
            return tables().getLogTablesToDrop(TimeType::Server, kNow, 0, "dump", names);
        });
        EXPECT_EQ(rebuilding.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        EXPECT_EQ(handingOver.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        EXPECT_THAT(std::async(std::launch::async, known).get(), SizeIs(3));
    });
    write({numbered(2), weeksOld(3, 1)});

    EXPECT_EQ(rebuilding.get(), FM_SUCCESS);
    EXPECT_EQ(handingOver.get(), FM_SUCCESS);
    EXPECT_EQ(registered(alarmTable(1)).MaxLogId, 2);
    EXPECT_THAT(known(), ElementsAre(kView, alarmTable(1)));
}

// ---- Look-ups

TEST_P(Registry, FindsTheTablesOfATimeRangeOnEitherClock) {
    AlmRecord_t slowClock = numbered(2);
    slowClock.setOccurNeTime(kNow - 3 * kWeek);
    write({weeksOld(1, 1), slowClock});

    EXPECT_THAT(covering(0, 0), ElementsAre(alarmTable(2), alarmTable(1), kView));
    EXPECT_THAT(covering(kThisWeek, 0), ElementsAre(alarmTable(2), kView));
    EXPECT_THAT(covering(0, kThisWeek - 1), ElementsAre(alarmTable(1), kView));
    EXPECT_THAT(covering(kThisWeek - 1, kThisWeek), ElementsAre(alarmTable(2), alarmTable(1), kView));
    EXPECT_THAT(covering(0, kNow - 2 * kWeek, TimeType::Element), ElementsAre(alarmTable(2), kView));
    EXPECT_THAT(covering(5'000'000'000, 6'000'000'000), ElementsAre(kView));
    TableNames names;
    EXPECT_EQ(tables().getLogTableNames(6, 0, 0, names), FM_FAIL);
}

TEST_P(Registry, ARecordOfTimeZeroHidesNoTable) {
    writeEvents({numbered(1, 0), numbered(2)});
    const CLogTableStrategy& strategy = *events().getLogTableStrategy();

    long start = 0;
    long end = 0;
    std::list<TableInfo> rows;
    EXPECT_EQ(strategy.getLogTblInfosByTimeRange(start, end, rows), FM_SUCCESS);
    EXPECT_THAT(rows, SizeIs(2));
    EXPECT_EQ(std::pair(start, end), std::pair(0L, kThisWeek + kWeek - 1));

    long date = 0;
    long time = 0;
    EXPECT_EQ(strategy.getAlmTime(kEarliestTime, TimeType::Element, date, time), FM_SUCCESS);
    EXPECT_EQ(date, 19700101);
}

TEST_P(Registry, ListsAnIdUnderEveryTableWhoseRangeHoldsIt) {
    write({numbered(1), numbered(5), weeksOld(4, 1), weeksOld(8, 1)});
    LogIdsByTable byTable;
    ErrSeq errSeq;
    tables().getTableByLogIds({8, 0, 5, 1, 5'000'000'000}, byTable, errSeq);

    EXPECT_EQ(
        byTable,
        (LogIdsByTable{{alarmTable(1), {5, 1}}, {alarmTable(2), {8, 5}}, {kView, {8, 5, 1, 5'000'000'000}}}));
    EXPECT_EQ(errSeq, (ErrSeq{{FM_ALARM_NOT_FOUND, {0}}}));
}

TEST_P(Registry, ShowsItsRowsAsTexts) {
    writeEvents({numbered(3, kThisWeek - 1), numbered(7, kThisWeek - 2), numbered(9)});
    std::list<TextMap> infos;
    EXPECT_EQ(events().getLogTableInfos(TimeType::Server, 0, kThisWeek - 1, infos), FM_SUCCESS);
    EXPECT_THAT(infos, ElementsAre(TextMap{{"tableName", eventTable(1)},
                                           {"preTableName", "NewTable"},
                                           {"curCount", "2"},
                                           {"minLogId", "3"},
                                           {"maxLogId", "7"},
                                           {"minUTCTime", "1766620800"},
                                           {"maxUTCTime", "1767225599"},
                                           {"minNETime", "1767225600"},
                                           {"maxNETime", "1767830399"},
                                           {"updateFlag", "0"}}));

    EXPECT_EQ(events().getLogTableInfos(0, 0, 0, infos), FM_PARAM_ERROR);
    const CLogTableStrategy& strategy = *events().getLogTableStrategy();
    EXPECT_EQ(strategy.getLogTableInfos({{"colour", "red"}}, infos), FM_FAIL);
    EXPECT_EQ(strategy.getLogTableInfos({}, infos), FM_SUCCESS);
    EXPECT_THAT(infos, SizeIs(2));

    struct OwnStrategy : CLogTableStrategy {
        using CLogTableStrategy::getTableInfoByName;
    };
    constexpr auto byName = &OwnStrategy::getTableInfoByName;
    TableInfo row;
    EXPECT_EQ((strategy.*byName)(eventTable(1), row), FM_SUCCESS);
    EXPECT_EQ(row.TotalCount, 2);
    EXPECT_EQ((strategy.*byName)(eventTable(3), row), FM_FAIL);

    long minCsn = 0;
    EXPECT_EQ(strategy.getMinCsn(minCsn), FM_SUCCESS);
    EXPECT_EQ(minCsn, 3);
    EXPECT_EQ(strategy.getTotalLogCount(), 3);
}

TEST_P(Registry, RefusesTablesOfLessThanOneRecord) {
    limitTablesTo(7);
    for (const char* value : {"0", "-3", "many"}) {
        EXPECT_EQ(tables().setParams({{"logTableCount", value}}), FM_PARAM_ERROR) << value;
    }
    EXPECT_EQ(tables().setParams({{"other", "0"}}), FM_SUCCESS);
    TextMap params;
    tables().getParams(params);
    EXPECT_THAT(params, ElementsAre(Pair("logTableCount", "7")));

    for (const long records : {0, -3}) {
        configure([&](Settings& settings) { settings.recordsPerLogTable = records; });
        EXPECT_EQ(CLogTableStrategy(LogType::Events, Table::EventLog).init(), FM_FAIL) << records;
    }
}

}  // namespace
}  // namespace Kofafm::test
