/*
 * Tests the alarm history log from its start to its maintenance, on both database engines. A
 * typical test fills weekly log tables with write(), puts rows into the table of current alarms
 * with insert(), makes chosen statements fail through database(), and then compares return codes,
 * rows and the table data that the log remembers or has registered. Alarms from numbered() fall
 * into the present week by default and those from weeksOld() into earlier ones, so one batch can
 * span several tables. The steps within a test build on one another: a failure set with
 * failAlways() lasts until heal(), and rows written early decide what later calls find.
 */
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "logtables/Logs.h"
#include "support/Rows.h"

namespace Kofafm::test {
namespace {

using AlarmLog = LogsTest;
ON_BOTH_ENGINES(AlarmLog);

// Looks up the number that log rows hold in place of an object name, so that a test can pass it to
// updateFDNID() and compare it with a column. The result is narrowed to int, so the numbers must
// stay within that range.
int numberOf(const std::string& fdn) {
    return static_cast<int>(CFdnManager::instance()->numberOf(fdn));
}

// ---- Life cycle and writing

TEST_P(AlarmLog, ThatCouldNotStartRefusesWorkUntilItIsMadeAnew) {
    // Either failing read is enough to spoil a start, so both get a round of their own, beginning
    // with stop() so that no started log is left over.
    for (const char* call : {"from tbl_alm_log", "from tbl_log_table_info"}) {
        stop();
        EXPECT_FALSE(CAlarmLogMgr::isInitOK());
        database().failAlways(callWith(call));
        // The log is made while the failure is in force and the database is healed right after.
        // The refusals below therefore come from the state the log kept, not from statements that
        // still fail.
        CAlarmLogMgr::instance();
        database().heal();

        AlarmHandles failed;
        EXPECT_EQ(history().addRecords(handlesOf({numbered(1)}), failed), FM_FAIL);
        EXPECT_THAT(logIdsOf(failed), ElementsAre(1));
        EXPECT_FALSE(CAlarmLogMgr::isInitOK());

        ErrSeq errSeq;
        std::deque<long> logIds;
        std::list<long> ids;
        std::list<AlarmAttribute_t> attributes{{{1}, {}}};
        std::list<AlmRecord_t> records;
        std::map<long, AlmRecord_t> byId;
        std::list<TextMap> infos;
        std::set<long> deleted;
        TableNames names;
        long number = 0;
        CAlarmLogMgr& log = history();
        // Calls with nothing to do, such as updateFDNID({}), must fail here as well: the check for
        // a started log comes before the check for empty input.
        EXPECT_THAT(
            (std::vector{
                log.queryIndex(true, {}, {}, 0, logIds, nullptr),
                log.queryByIndex(QueryType::HistoryOnly, {1}, records, errSeq),
                log.queryByIndex({1}, byId, errSeq), log.getLogTableInfos(1, 0, 0, infos),
                log.getAllAlarmLogTableName(names), log.getAlmTime(1, 1, number, number),
                log.getMinCsn(number), log.deleteDumpLogsFromTbl({1}, errSeq, true), log.deleteLink({"L"}),
                log.MODel("NE=1", deleted), log.modifyAlarmIdentifier(1, 1, 1),
                log.batchModifyAlarmIdentifier(failed), log.updateNefdn(1, 2, {3}, 4), log.updateFDNID({}),
                log.getLogIdsByLocation("", {}, {}, "", ids),
                log.getAlarmsByDevCsn("NE=1", {1}, records, ids), log.setAlarmAttribute(attributes, errSeq),
                log.queryHisAlmToFile({}, {}, 0, 1, "file", number, {}, 0)}),
            Each(FM_FAIL));

        // These two calls are judged by their traces alone, one from each, so traces left by the
        // calls above must be cleared first.
        traces().clear();
        log.getAllAlarmLogTableInfos();
        log.setAutoAckFlagForAll(1);
        EXPECT_THAT(traces().containing("m_pLogTableMgr is NULL."), SizeIs(2));
    }
    restart();
    write({numbered(1)});
    history().getAllAlarmLogTableInfos();
    EXPECT_THAT(traces().containing("outPutTableInfo, typeId"), testing::Contains(HasSubstr(alarmTable(1))));
}

// Alarms 1 and 3 share table 1, whose insert fails, while 2 goes to table 2. Only the ids of the
// failing table come back, and its remembered count stays 0, as a count raised for rows that never
// landed would be wrong.
TEST_P(AlarmLog, WritesTheOtherTablesWhenOneFails) {
    AlarmHandles batch = handlesOf({numbered(1), weeksOld(2, 1), numbered(3)});
    // An empty handle is passed over: it neither stops the batch nor shows up among the failed
    // ones.
    batch.emplace_front();
    // Alarm 99 is a leftover that must be gone afterwards, which shows that addRecords() replaces
    // the content of the list instead of adding to it.
    AlarmHandles failed = handlesOf({numbered(99)});
    database().failAlways(insertInto(alarmTable(1)));

    EXPECT_EQ(history().addRecords(batch, failed), FM_FAIL);
    EXPECT_THAT(logIdsOf(failed), ElementsAre(1, 3));
    EXPECT_THAT(historyRows(), ElementsAre(2));
    EXPECT_EQ(remembered(alarmTable(1)).TotalCount, 0);
    EXPECT_EQ(remembered(alarmTable(2)).TotalCount, 1);
}

TEST_P(AlarmLog, WritesOnceWhatWasGivenUpOnAndLandedAllTheSame) {
    limitTablesTo(2);
    AlarmHandles failed;
    // With two rows to a table, alarms 1 and 2 belong to table 1 and fail there, while 3 lands in
    // the next table.
    database().failOnce(insertInto(alarmTable(1)));
    EXPECT_EQ(history().addRecords(handlesOf({numbered(1), numbered(2), numbered(3)}), failed), FM_FAIL);
    AlarmHandles none;
    // Writes the two failed alarms straight into table 1 behind the log's back, as if the insert
    // it had given up on had landed after all.
    ASSERT_EQ(QZFMAlarmLogInputer(Table::AlarmLog).addRecords(failed, alarmTable(1), none), FM_SUCCESS);

    // Before it writes the two again, the log deletes what may be left of them in table 1. If that
    // delete fails, the write has to fail too, since going on could store an alarm twice.
    database().failOnce(callWith("delete from " + alarmTable(1)));
    EXPECT_EQ(tryToWrite({numbered(1), numbered(2)}), FM_FAIL);
    write({numbered(1), numbered(2)});
    // The order is left open because only the number of copies matters here, not which table holds
    // the rewritten alarms.
    EXPECT_THAT(historyRows(), testing::UnorderedElementsAre(1, 2, 3));
    expectAllWithinReach();
}

TEST_P(AlarmLog, StopsBetweenTables) {
    // The flag goes up just before the insert into table 1. That insert still completes, and the
    // flag is obeyed before the next table: 1 is stored, 2 and 3 are handed back, and table 3
    // keeps a count of 0. The query at the end fails because the flag is still up.
    database().before(insertInto(alarmTable(1)), raiseStopFlag);
    AlarmHandles failed;

    EXPECT_EQ(history().addRecords(handlesOf({numbered(1), weeksOld(2, 1), weeksOld(3, 2)}), failed),
              FM_FAIL);
    EXPECT_THAT(logIdsOf(failed), ElementsAre(2, 3));
    EXPECT_THAT(historyRows(), ElementsAre(1));
    EXPECT_EQ(remembered(alarmTable(3)).TotalCount, 0);
    std::deque<long> logIds;
    EXPECT_EQ(history().queryIndex(true, {}, {}, 0, logIds, nullptr), FM_FAIL);
}

// The first 5 carries the location "port 5" and the later one "second", so the location of the
// front record tells which of the two was kept. The survivors also keep their order.
TEST(AlarmLogRecords, KeepTheFirstOfEachLogId) {
    std::list<AlmRecord_t> records{numbered(5), numbered(7), at(numbered(5), "second"), numbered(9),
                                   numbered(7)};
    CAlarmLogMgr::checkAndEraseDuplicateAlmRec(records);
    EXPECT_THAT(logIdsOf(records), ElementsAre(5, 7, 9));
    EXPECT_EQ(records.front().getLocation(), "port 5");
}

// ---- Queries

TEST_P(AlarmLog, FindsAlarmsAcrossTablesInOrderEachOnceAndReadsOnlyTheTablesOfTheTime) {
    // Two rows to a table put 1 in table 1, 2 in table 2, 3 and 4 in table 3, and 5 and 6 in table
    // 4. By time the order is 3, 5, 6, 4, which alternates between tables 3 and 4, so joining
    // sorted results table by table would give a wrong order.
    limitTablesTo(2);
    AlmRecord_t minor = numbered(6);
    minor.setSeverity(Severity::Minor);
    write({weeksOld(1, 2), weeksOld(2, 1), numbered(3, kNow + 1), numbered(4, kNow - 1), numbered(5), minor});
    // Alarm 5 now exists in the history and among the current alarms, yet its id may appear only
    // once in a result.
    insert(Table::CurrentAlarms, {finished(numbered(5))});
    const auto query = [](const TargetConditionCode& condition, long maxCount) {
        std::deque<long> logIds;
        EXPECT_EQ(history().queryIndex(true, {{SortField::OccurTime, SortOrder::Descending}}, condition,
                                       maxCount, logIds, nullptr),
                  FM_SUCCESS);
        return logIds;
    };

    EXPECT_THAT(query({.severities = {Severity::Major}}, 0), ElementsAre(3, 5, 4, 2, 1));
    // The limit applies to the merged order: 3 comes from one table, 5 and 6 from another.
    EXPECT_THAT(query({}, 3), ElementsAre(3, 5, 6));
    // A query that touched table 1 or 3 would now fail, so success shows that the time range ruled
    // them out. Both ends of the range are the same second, and alarm 2 is still found, so the
    // ends are inclusive.
    database().failAlways(callWith(alarmTable(1)));
    database().failAlways(callWith(alarmTable(3)));
    EXPECT_THAT(query({.timeRange = {TimeType::Server, kNow - kWeek, kNow - kWeek}}, 0), ElementsAre(2));
}

TEST_P(AlarmLog, ReadsRecordsByIdFromTheCurrentTableOnlyWhenAsked) {
    write({numbered(1), weeksOld(2, 1)});
    insert(Table::CurrentAlarms, {numbered(3), finished(numbered(4))});
    const auto read = [](char queryType) {
        std::list<AlmRecord_t> records;
        ErrSeq errSeq;
        EXPECT_EQ(history().queryByIndex(queryType, {4, 3, 2, 1}, records, errSeq), FM_SUCCESS);
        return logIdsOf(records);
    };
    EXPECT_THAT(read(QueryType::WithCurrent), ElementsAre(4, 3, 2, 1));
    // Alarm 4 is finished and counts as history although it still lies in the current table; 3 is
    // not finished and needs WithCurrent. Results follow the order of the ids asked for, and type
    // 7 behaves like HistoryOnly.
    EXPECT_THAT(read(QueryType::HistoryOnly), ElementsAre(4, 2, 1));
    EXPECT_THAT(read(7), ElementsAre(4, 2, 1));

    std::map<long, AlmRecord_t> byId;
    ErrSeq errSeq;
    EXPECT_EQ(history().queryByIndex({3, 2, 3, -1, 4}, byId, errSeq), FM_SUCCESS);
    EXPECT_THAT(byId, ElementsAre(testing::Key(2), testing::Key(4)));
    // An id without a history record is listed as often as it was asked for, hence 3 twice, and
    // the call still succeeds.
    EXPECT_EQ(errSeq, (ErrSeq{{FM_LOGID_NOT_FOUND, {3, 3, -1}}}));

    errSeq.clear();
    database().failAlways(callWith(alarmTable(1)));
    EXPECT_EQ(history().queryByIndex({1}, byId, errSeq), FM_FAIL);
    // An id whose table could not be read is filed under FM_FAIL instead of FM_LOGID_NOT_FOUND, so
    // a caller can tell "not there" from "not known".
    EXPECT_EQ(errSeq, (ErrSeq{{FM_FAIL, {1}}}));
}

TEST_P(AlarmLog, FindsTheOtherAlarmsAtALocation) {
    write({at(numbered(5), "roof"), at(numbered(6), "roof"), numbered(7), at(weeksOld(2, 1), "roof")});
    insert(Table::CurrentAlarms, {at(numbered(9), "roof"), at(finished(numbered(8)), "roof")});
    // The 99 must vanish, as the result list is replaced and not extended.
    std::list<long> result{99};

    EXPECT_EQ(history().getLogIdsByLocation("NE=1", {kLinkDown}, {}, "roof", result), FM_SUCCESS);
    EXPECT_THAT(result, ElementsAre(2, 5, 6, 8, 9));
    EXPECT_EQ(history().getLogIdsByLocation("NE=1", {}, {5, 9}, "roof", result), FM_SUCCESS);
    // The alarms named in the third argument are left out of the answer. Alarm 2, which lies in
    // the older table, does not come back either.
    EXPECT_THAT(result, ElementsAre(6, 8));

    database().failAlways(callWith(alarmTable(1)));
    // One unreadable table costs only its own rows: 5 and 6 are missing, while 2, 8 and 9 are
    // still returned. FM_FAIL is kept for the case where nothing can be read.
    EXPECT_EQ(history().getLogIdsByLocation("", {}, {}, "roof", result), FM_PART_SUCCESS);
    EXPECT_THAT(result, ElementsAre(2, 8, 9));
    database().failAlways(anyCall());
    EXPECT_EQ(history().getLogIdsByLocation("", {}, {}, "roof", result), FM_FAIL);
}

TEST_P(AlarmLog, FindsAlarmsBySerialNumberOrTellsNothing) {
    write({numbered(8), weeksOld(3, 1)});
    std::list<AlmRecord_t> alarms;
    std::list<long> missing;
    // Unlike the search by location, this one gives no partial answer: one failing table fails the
    // call although alarm 3 could be read. The same lists are used again below and hold no remains
    // of the failed call.
    database().failOnce(callWith(alarmTable(1)));
    EXPECT_EQ(history().getAlarmsByDevCsn("NE=1", {7, 8, 7, 3}, alarms, missing), FM_FAIL);

    EXPECT_EQ(history().getAlarmsByDevCsn("NE=1", {7, 8, 7, 3}, alarms, missing), FM_SUCCESS);
    EXPECT_THAT(logIdsOf(alarms), ElementsAre(3, 8));
    // A serial number that was asked for twice and not found is reported twice.
    EXPECT_THAT(missing, ElementsAre(7, 7));
}

// ---- Maintenance

TEST_P(AlarmLog, DeletesDumpedAlarmsAndKeepsTheRegistryRight) {
    write({numbered(1), numbered(2, kNow + 5), numbered(3), weeksOld(4, 1), weeksOld(5, 1)});
    insert(Table::CurrentAlarms, {finished(numbered(6))});
    ErrSeq errSeq;

    // The repeated 3 is no error, 0 is reported as not found, and 6 is neither deleted nor
    // reported because it lies in the current table.
    EXPECT_EQ(history().deleteDumpLogsFromTbl({1, 3, 3, 0, 4, 6}, errSeq, true), FM_SUCCESS);
    EXPECT_EQ(errSeq, (ErrSeq{{FM_ALARM_NOT_FOUND, {0}}}));
    EXPECT_THAT(historyRows(), ElementsAre(2, 5));
    EXPECT_THAT(currentRows(), ElementsAre(6));
    // Only alarm 2 is left in table 1, so count, ids and times shrink to that row: one row, both
    // ids 2, both times kNow + 5, and the network element's times an hour later.
    const TableInfo row{
        1, 2, 2, kNow + 5, kNow + 5, kNow + 5 + kHour, kNow + 5 + kHour, 1, 0, alarmTable(1), "NewTable"};
    EXPECT_EQ(remembered(alarmTable(1)), row);
    // The start has to arrive at the same values, which shows that memory and registry agreed.
    restart();
    EXPECT_EQ(remembered(alarmTable(1)), row);

    EXPECT_EQ(history().deleteDumpLogsFromTbl({2}, errSeq, false), FM_SUCCESS);
    EXPECT_THAT(historyRows(), ElementsAre(5));
    // With false as the last argument the row goes but the registry entry stays as it was, still
    // counting one row.
    EXPECT_EQ(registered(alarmTable(1)), row);
}

TEST_P(AlarmLog, LeavesTheRowsOfAnInterruptedDeletionToTheNextStart) {
    write({numbered(1), numbered(2), weeksOld(3, 1)});
    // Alarm 1 is already gone from table 1 when the delete in table 2 fails, so the call fails
    // with half of its work done. Table 1 held two rows, lost one and gained alarm 4, and after
    // the restart the registry must say 2.
    database().failOnce(callWith("delete from " + alarmTable(2)));
    ErrSeq errSeq;
    EXPECT_EQ(history().deleteDumpLogsFromTbl({1, 3}, errSeq, true), FM_FAIL);
    write({numbered(4)});

    restart();
    EXPECT_THAT(historyRows(), ElementsAre(2, 3, 4));
    EXPECT_EQ(registered(alarmTable(1)).TotalCount, 2);
}

TEST_P(AlarmLog, DeletesTheHistoryOfLinksAndObjectsButNoCurrentRow) {
    write({onLink(numbered(1), "L1"), onLink(weeksOld(2, 1), "L1"), onLink(numbered(3), "L2"), weeksOld(4, 1),
           numbered(40)});
    // A current row that matches both the link and the object deleted below. It must survive both
    // calls, and its id 9 must not appear among the deleted ones.
    AlmRecord_t current = onLink(finished(numbered(4)), "L1");
    current.Csn = 9;
    insert(Table::CurrentAlarms, {current});
    std::set<long> deleted;

    EXPECT_EQ(history().deleteLink({"L1"}), FM_SUCCESS);
    // Port=40 begins with the same text as Port=4 but is another object, so a plain prefix match
    // would wrongly take alarm 40 along.
    EXPECT_EQ(history().MODel("NE=1,Port=4", deleted), FM_SUCCESS);
    EXPECT_THAT(deleted, ElementsAre(4));
    EXPECT_THAT(historyRows(), ElementsAre(3, 40));
    EXPECT_THAT(currentRows(), ElementsAre(9));

    database().failAlways(callWith(alarmTable(2)));
    // With table 2 out of reach, the matching rows of table 1 are still deleted and the answer is
    // FM_PART_SUCCESS. Once both tables fail, it is FM_FAIL.
    EXPECT_EQ(history().deleteLink({"L2"}), FM_PART_SUCCESS);
    EXPECT_EQ(history().MODel("NE=1", deleted), FM_PART_SUCCESS);
    EXPECT_THAT(historyRows(), IsEmpty());
    database().failAlways(callWith(alarmTable(1)));
    EXPECT_EQ(history().deleteLink({"L2"}), FM_FAIL);
    EXPECT_EQ(history().MODel("NE=1", deleted), FM_FAIL);
}

TEST_P(AlarmLog, ChangesFlagsInWhicheverTableHasTheAlarm) {
    write({numbered(1), numbered(3), weeksOld(2, 1)});
    insert(Table::CurrentAlarms, {finished(numbered(4))});

    EXPECT_EQ(history().modifyAlarmIdentifier(2, 3, 1), FM_SUCCESS);
    // The second argument is a bit position and the third its new value: bit 3 set to 1 gives
    // 0b1000.
    EXPECT_EQ(column(Column::Flags, 2, alarmTable(2)), 0b1000);
    EXPECT_EQ(history().modifyAlarmIdentifier(5, 3, 1), FM_FAIL);

    // Alarm 1 comes twice, with flags 11 and 13, and the first wins. Alarm 4 gets 12 in the
    // current table, and the empty handle added below is skipped.
    AlarmHandles changes = handlesOf({numbered(1), numbered(4), numbered(1)});
    long flag = 10;
    for (AlarmHandle& change : changes) {
        change->setFlag(++flag);
    }
    changes.emplace_front();
    EXPECT_EQ(history().batchModifyAlarmIdentifier(changes), FM_SUCCESS);
    EXPECT_EQ(column(Column::Flags, 1, alarmTable(1)), 11);
    EXPECT_EQ(column(Column::Flags, 4), 12);
    EXPECT_EQ(history().batchModifyAlarmIdentifier(handlesOf({numbered(0)})), FM_FAIL);
}

TEST_P(AlarmLog, RenumbersEachRowOnceTheCurrentOnesToo) {
    AlmRecord_t current = finished(numbered(1));
    current.Csn = 9;
    AlmRecord_t elsewhere = fault(1, 1, kNow, "NE=2");
    elsewhere.Csn = 4;
    write({numbered(1), numbered(2), numbered(3), elsewhere});
    insert(Table::CurrentAlarms, {current});
    const int one = numberOf("NE=1,Port=1");
    const int two = numberOf("NE=1,Port=2");

    // The pairs form a chain, port 1 to 2 and port 2 to 3, and must act on the old numbers.
    // Applied one after the other, they would carry row 1 on to port 3.
    EXPECT_EQ(history().updateFDNID({{one, two}, {two, numberOf("NE=1,Port=3")}}), FM_SUCCESS);
    // Only rows that now have number two move to NE=2. Row 2 has just left that number for port 3,
    // so it keeps NE=1, which is checked after the loop.
    EXPECT_EQ(history().updateNefdn(numberOf("NE=1"), numberOf("NE=2"), {two}, 5), FM_SUCCESS);
    for (const char* table : {"tbl_alm_log_1", Table::CurrentAlarms}) {
        const AlmRecord_t moved = readTable(table).front();
        EXPECT_EQ(std::tie(moved.FDNId, moved.NEFDNId, moved.NEType), std::tuple("NE=1,Port=2", "NE=2", 5))
            << table;
    }
    EXPECT_EQ(column(Column::NEFDNId, 2, alarmTable(1)), numberOf("NE=1"));

    database().failAlways(callWith(Table::CurrentAlarms));
    // The history tables can still be reached, but a failure in the current table alone fails the
    // whole change.
    EXPECT_EQ(history().updateFDNID({{two, one}}), FM_FAIL);
}

}  // namespace
}  // namespace Kofafm::test
