/*
 * Common ground for the tests of the alarm and event logs: builders for records of a given age or
 * place, and a fixture that starts both logs, writes through them or behind their back, and reads
 * their state. That state exists twice, in memory and in the registry, and the helpers come in
 * pairs to compare the two, such as known() with registry() and remembered() with registered().
 * Rows put in by insert() or inherit() bypass the logs, and inherited tables are taken up at the
 * next start().
 */
#pragma once

#include <algorithm>

#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/logtables/EventLogMgr.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "support/PlatformTest.h"

namespace Kofafm::test {

// The division drops the remainder, so weeks are counted in whole steps from time 0 and need not
// begin on a calendar's first weekday.
inline constexpr long kThisWeek = kNow / kWeek * kWeek;  ///< Its first second.
inline const std::string kView = Table::CurrentAlarmView;

inline std::string alarmTable(long id) {
    return "tbl_alm_log_" + std::to_string(id);
}

inline std::string eventTable(long id) {
    return "tbl_event_log_" + std::to_string(id);
}

// Going back by whole weeks keeps the place within the week, so equal weeks share a week and
// different ones do not. Negative weeks lie in the future.
inline AlmRecord_t weeksOld(long logId, long weeks) {
    return numbered(logId, kNow - weeks * kWeek);
}

inline AlmRecord_t onLink(AlmRecord_t record, const std::string& linkFdn) {
    record.LinkFDNId = linkFdn;
    return record;
}

inline AlmRecord_t at(AlmRecord_t record, const std::string& location) {
    record.setLocation(location);
    return record;
}

/// Both logs, running, without the current alarms' manager.
class LogsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        start();
    }
    void TearDown() override { stop(); }

    static CAlarmLogMgr& history() { return *CAlarmLogMgr::instance(); }
    static CEventLogMgr& events() { return *CEventLogMgr::instance(); }
    /// The alarm log's.
    static CLogTableStrategy& tables() { return *history().getLogTableStrategy(); }

    static void start() {
        // The first call creates the alarm log, and its success shows in isInitOK(); the event log
        // has to be initialised by hand.
        CAlarmLogMgr::instance();
        ASSERT_TRUE(CAlarmLogMgr::isInitOK());
        ASSERT_EQ(events().init(Table::EventLog, 0), FM_SUCCESS);
    }
    static void stop() {
        CAlarmLogMgr::destroy();
        CEventLogMgr::destroy();
    }
    static void restart() {
        stop();
        start();
    }
    /// Ends the logs without letting them write anything.
    void kill() {
        // The failures must be in place before stop(), as the logs would write on their way out,
        // and lifted afterwards so that the next start can read.
        database().failAlways(anyCall());
        stop();
        database().heal();
    }

    // Returns the status for tests that expect a refusal; write() is the variant that insists on
    // success.
    static long tryToWrite(const std::vector<AlmRecord_t>& alarms) {
        AlarmHandles failed;
        return history().addRecords(handlesOf(alarms), failed);
    }
    // An ASSERT leaves just the function it stands in, so the test goes on after a failed write
    // and may report follow-up failures.
    static void write(const std::vector<AlmRecord_t>& alarms) { ASSERT_EQ(tryToWrite(alarms), FM_SUCCESS); }
    static void writeEvents(const std::vector<AlmRecord_t>& records) {
        ASSERT_EQ(events().addRecords(handlesOf(records)), FM_SUCCESS);
    }
    /// Writes rows behind the logs' back.
    static void insert(const std::string& table, const std::vector<AlmRecord_t>& records) {
        AlarmHandles failed;
        ASSERT_EQ(QZFMAlarmLogInputer(Table::AlarmLog).addRecords(handlesOf(records), table, failed),
                  FM_SUCCESS);
    }
    static void createTable(const std::string& table) {
        ASSERT_EQ(CFMDBUtil::createAlarmTable({table, QZFMAlarmFieldPropManager::instance()}), FM_SUCCESS);
    }
    /// Leaves a chained table for the next start, with a row that is yet to be rebuilt.
    static void inherit(const std::string& table, const std::vector<AlmRecord_t>& records) {
        createTable(table);
        insert(table, records);
        // The row carries neither times nor counts, and its link is a placeholder, so the next
        // start has to work them out from the table. Call restart() before relying on them.
        ASSERT_EQ(CFMDBUtil::addTableInfoToDB(Table::Registry, LogType::Alarms,
                                              {.TableName = table, .PreTableName = "?"}),
                  FM_SUCCESS);
    }
    /// Drops the empty tables of a log, as a host may at any time, just before a statement next reads
    /// `table`.
    void dropEmptyTablesBeforeReading(const std::string& table, CLogMgrBase& log = history()) {
        // The space after the name keeps tbl_alm_log_1 from matching tbl_alm_log_10. The table
        // must already be empty, or the drop passes it over.
        database().before(callWith("from " + table + " "), [&log] {
            TableNames dropped;
            EXPECT_EQ(log.getLogTableStrategy()->dropAllEmptyTable("LogTableMgr_init", dropped), FM_SUCCESS);
        });
    }
    static void limitTablesTo(long records) {
        // With 1, records of the same week get a table each, which makes table numbers
        // predictable.
        ASSERT_EQ(tables().setParams({{"logTableCount", std::to_string(records)}}), FM_SUCCESS);
    }

    /// The alarm log's tables in memory, oldest first.
    static TableNames known() {
        TableNames names;
        history().getAllAlarmLogTableName(names);
        return names;
    }
    // Times are in UTC seconds for TimeType::Server and in the element's local time for
    // TimeType::Element.
    static TableNames covering(long start, long end, long timeType = TimeType::Server) {
        TableNames names;
        EXPECT_EQ(tables().getLogTableNames(timeType, start, end, names), FM_SUCCESS);
        return names;
    }
    static TableInfo remembered(const std::string& table, const CLogMgrBase& log = history()) {
        std::list<TableInfo> rows;
        log.getLogTableStrategy()->getLogTableInfos(rows);
        return rowOf(table, rows);
    }
    static TableInfo registered(const std::string& table, long logType = LogType::Alarms) {
        std::list<TableInfo> rows;
        CFMDBUtil::getTableInfoByType(Table::Registry, logType, rows);
        return rowOf(table, rows);
    }
    std::vector<std::string> registry() {
        return database().texts(
            "select TableName from tbl_log_table_info order by length(TableName), TableName");
    }

    /// Every row of every history table is found through the registry: by its log id, and by either time.
    void expectAllWithinReach() {
        for (const std::string& table : database().logTables(Table::AlarmLog)) {
            for (const long logId : rowsOf(table)) {
                SCOPED_TRACE(table + ", log id " + std::to_string(logId));
                LogIdsByTable byTable;
                ErrSeq errSeq;
                tables().getTableByLogIds({logId}, byTable, errSeq);
                // Tables may overlap in their log ids, so more than one may be offered; what
                // counts is that the right one is among them.
                EXPECT_TRUE(byTable.contains(table));
                const long utc = column(Column::OccurUtc, logId, table);
                EXPECT_THAT(covering(utc, utc), Contains(table));
                const long local = column(Column::OccurTime, logId, table);
                EXPECT_THAT(covering(local, local, TimeType::Element), Contains(table));
            }
        }
    }

private:
    static TableInfo rowOf(const std::string& table, const std::list<TableInfo>& rows) {
        const auto row = std::ranges::find(rows, table, &TableInfo::TableName);
        if (row == rows.end()) {
            // Adds a failure without ending the test, and the empty row returned then fails the
            // caller's comparison as well.
            ADD_FAILURE() << table << " has no row";
            return {};
        }
        return *row;
    }
};

}  // namespace Kofafm::test
