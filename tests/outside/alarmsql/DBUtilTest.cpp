#include "alarmstore/outside/alarmsql/AlarmLogQuery.h"
#include "alarmstore/outside/alarmsql/AlarmLogTableSelector.h"
#include "alarmstore/outside/alarmsql/AlarmLogUpdater.h"
#include "alarmstore/outside/alarmsql/TempTables.h"
#include "alarmstore/outside/dbbase/ConnectionGuard.h"
#include "outside/alarmsql/AlarmTablesTest.h"

namespace Kofafm::test {
namespace {

class DBUtil : public AlarmTablesTest {
protected:
    static std::list<TableInfo> registered(long logType) {
        std::list<TableInfo> rows;
        EXPECT_EQ(CFMDBUtil::getTableInfoByType(Table::Registry, logType, rows), FM_SUCCESS);
        return rows;
    }
};
ON_BOTH_ENGINES(DBUtil);

TEST_P(DBUtil, LetsNoHostileNameReachTheDatabase) {
    const std::string bad = kHostileName;
    long number = 0;
    std::set<long> ids;
    std::deque<long> index;
    AlarmHandles failed;
    ErrSeq errors;
    TableInfo row;
    const AlarmHandles alarms = handlesOf({numbered(1)});

    const long answers[] = {
        QZFMAlarmLogInputer(Table::AlarmLog).addRecords(alarms, bad, failed),
        QZFMAlarmLogQuery(Table::AlarmLog).queryIndex({}, {}, 0, {bad}, index, nullptr),
        QZFMAlarmLogUpdater().setAlarmAttribute({{1}, {{"para1", "1"}}}, errors, bad),
        createTable(bad),
        CFMDBUtil::getMaxFieldValue(kHistory, bad, number),
        CFMDBUtil::getSameCsnBetweenTwoTbl(kHistory, bad, ids),
        CFMDBUtil::deleteSpecialRecordByCsnSeq({1}, bad, number, "Csn"),
        CFMDBUtil::deleteSpecialRecordByCsnSeq({1}, kHistory, number, bad),
        CFMDBUtil::insertAckAlmTempTable(bad, alarms),
        CFMDBUtil::batchInsertListKeyToTempTable(bad, {1}),
        CFMDBUtil::addTableInfoToDB(bad, 1, row),
        CFMDBUtil::setUpdatedFlagToDB(kHistory, bad, 1, 0),
        CFMDBUtil::getDBCountByCond(bad, "", number),
        CFMDBUtil::getTableInfoByTableName(bad, row, true),
        CFMDBUtil::setNewTableId(bad, "counter", 1),
    };
    { const CFMTempTableGuard emptied(bad); }
    const ConnectionGuard guard;
    SABulkReaderHelper reader(guard.connection());
    EXPECT_THROW(QZFMAlarmLogTableSelector(reader, bad, Table::AlarmLog), SAException);

    EXPECT_THAT(answers, Each(FM_FAIL));
    EXPECT_THAT(database().calls(callWith(bad)), IsEmpty());
}

TEST_P(DBUtil, ReadsCountsAndIds) {
    long number = -1;
    EXPECT_EQ(CFMDBUtil::getMaxFieldValue(kHistory, "Csn", number), FM_SUCCESS);
    EXPECT_EQ(number, 0);

    insert({numbered(1), numbered(2), numbered(3), numbered(kHighest)});
    insert({numbered(3), numbered(4)}, Table::CurrentAlarms);
    EXPECT_EQ(CFMDBUtil::getMaxFieldValue(kHistory, "Csn", number), FM_SUCCESS);
    EXPECT_EQ(number, kHighest);
    EXPECT_EQ(CFMDBUtil::getCurrentCount(kHistory, number), FM_SUCCESS);
    EXPECT_EQ(number, 4);
    EXPECT_EQ(CFMDBUtil::getDBCountByCond(kHistory, " where Csn < 3 ", number), FM_SUCCESS);
    EXPECT_EQ(number, 2);

    std::set<long> ids;
    EXPECT_EQ(CFMDBUtil::getSameCsnBetweenTwoTbl(Table::CurrentAlarms, kHistory, ids), FM_SUCCESS);
    EXPECT_THAT(ids, ElementsAre(3));
    database().failAfterRows(callWith(kHistory), 2);
    EXPECT_EQ(CFMDBUtil::getAllCsnOrderByAsc(kHistory, ids), FM_FAIL);
    EXPECT_THAT(ids, ElementsAre(3));
    EXPECT_EQ(CFMDBUtil::getAllCsnByCsnRang(1, 2, kHistory, ids), FM_SUCCESS);
    EXPECT_THAT(ids, ElementsAre(1, 2, 3));

    database().execute("insert into tbl_alm_corr values (3, 'storm')");
    std::map<long, std::string> correlations;
    EXPECT_EQ(CFMDBUtil::getCorrIdFromDB(correlations), FM_SUCCESS);
    EXPECT_THAT(correlations, ElementsAre(Pair(3, "storm")));
}

TEST_P(DBUtil, NeverCreatesOverAnExistingTable) {
    insert({numbered(1)});
    EXPECT_EQ(createTable(kHistory), FM_FAIL);
    EXPECT_THAT(rowsOf(kHistory), ElementsAre(1));
}

TEST_P(DBUtil, KeepsRegistryRowsByNameAndLogType) {
    const TableInfo first{1, 2, 3, 4, 5, 6, kHighest, 8, 9, "a", "NewTable"};
    TableInfo second{.TableName = "b"};
    ASSERT_EQ(CFMDBUtil::addTableInfoToDB(Table::Registry, 1, first), FM_SUCCESS);
    ASSERT_EQ(CFMDBUtil::addTableInfoToDB(Table::Registry, 1, second), FM_SUCCESS);
    ASSERT_EQ(CFMDBUtil::addTableInfoToDB(Table::Registry, 2, first), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::addTableInfoToDB(Table::Registry, 1, second), FM_FAIL);

    second = {11, 12, 13, 14, 15, 16, 17, 18, 19, "b", "a"};
    EXPECT_EQ(CFMDBUtil::updateTableInfosToDB(Table::Registry, 1, {second}), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::setUpdatedFlagToDB("b", "UpdateFlag", 1, TableInfo::kMustRebuild), FM_SUCCESS);
    second.UpdateFlag = TableInfo::kMustRebuild;
    EXPECT_THAT(registered(1), ElementsAre(first, second));

    EXPECT_EQ(CFMDBUtil::deleteTableInfoByLogType(Table::Registry, 1, {"a", "unknown"}), FM_SUCCESS);
    EXPECT_THAT(registered(1), ElementsAre(second));
    EXPECT_THAT(registered(2), ElementsAre(first));
}

TEST_P(DBUtil, RecomputesARegistryRowFromItsTable) {
    const TableInfo stale{50, 1, 99, 0, 150, 9000, 9000, TableInfo::kMustRebuild, 1, kHistory, "NewTable"};
    const auto recomputed = [&](const char* table, bool exactTimes, long status = FM_SUCCESS) {
        TableInfo row = stale;
        EXPECT_EQ(CFMDBUtil::getTableInfoByTableName(table, row, exactTimes), status);
        return row;
    };
    TableInfo expected = stale;
    expected.TotalCount = 0;
    EXPECT_EQ(recomputed(kHistory, true), expected);
    EXPECT_EQ(recomputed(Table::CurrentAlarmView, true), stale);
    EXPECT_EQ(recomputed("tbl_alm_log_404", true, FM_FAIL), stale);

    insert({numbered(5, 200), numbered(7, 100)});
    expected = {2, 5, 7, 0, 200, 100 + kHour, 9000, TableInfo::kMustRebuild, 1, kHistory, "NewTable"};
    EXPECT_EQ(recomputed(kHistory, false), expected);
    expected.MinOccurTime = 100;
    expected.MaxNEOccurTime = 200 + kHour;
    EXPECT_EQ(recomputed(kHistory, true), expected);
}

TEST_P(DBUtil, TellsAMissingTableIdFromAFailure) {
    long id = 0;
    ASSERT_EQ(CFMDBUtil::setNewTableId(Table::NameValues, "events", 7), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::getNewTableIdFromDB(Table::NameValues, "alarms", id), FM_FAIL);
    ASSERT_EQ(CFMDBUtil::setNewTableId(Table::NameValues, "alarms", 1), FM_SUCCESS);
    ASSERT_EQ(CFMDBUtil::updateTableId(Table::NameValues, "alarms", 2), FM_SUCCESS);

    database().failOnce(callWith(Table::NameValues));
    EXPECT_EQ(CFMDBUtil::getNewTableIdFromDB(Table::NameValues, "alarms", id), FM_DB_OPERATE_ERROR);
    EXPECT_EQ(CFMDBUtil::getNewTableIdFromDB(Table::NameValues, "alarms", id), FM_SUCCESS);
    EXPECT_EQ(id, 2);
    EXPECT_THAT(database().texts("select value from tbl_fm_name_value"), UnorderedElementsAre("2", "7"));
}

TEST_P(DBUtil, RefillsATemporaryTableWithEachAlarmsLastValues) {
    const std::string table = CFMTempTableNames::getAlmLogTmpTableForClear();
    AlmRecord_t cleared = numbered(2);
    cleared.para2 = kNow;
    {
        const CFMTempTableGuard guard(table);
        ASSERT_EQ(CFMDBUtil::insertClearAlarmsTempTable(table, handlesOf({numbered(1)})), FM_SUCCESS);
        ASSERT_EQ(CFMDBUtil::insertClearAlarmsTempTable(
                      table, {makeAlarm(numbered(2)), AlarmHandle(), makeAlarm(cleared)}),
                  FM_SUCCESS);
        EXPECT_THAT(database().numbers("select ReleateLogId from " + table), ElementsAre(2));
        EXPECT_EQ(database().number("select AlarmClearedTime from " + table), kNow);
    }
    EXPECT_EQ(database().number("select count(*) from " + table), 0);
}

TEST_P(DBUtil, FindsTheSchemaInPlaceAndTheTemporaryTablesEmptyAfterAKill) {
    const std::string table = CFMTempTableNames::getCurAlmTmpTableForDel();
    insert({numbered(1)}, Table::CurrentAlarms);
    ASSERT_EQ(CFMDBUtil::batchInsertListKeyToTempTable(table, {1, 2}), FM_SUCCESS);
    ASSERT_THAT(rowsOf(table), ElementsAre(1, 2));

    database().failAlways(callWith("create "));
    restartPlatform();

    EXPECT_THAT(rowsOf(table), IsEmpty());
    EXPECT_THAT(currentRows(), ElementsAre(1));
}

}  // namespace
}  // namespace Kofafm::test
