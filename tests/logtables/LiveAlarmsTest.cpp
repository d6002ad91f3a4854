/*
 * Lets alarms move from the current table to the history at the very moment when another call
 * changes or looks for them. A hook on a chosen database call finishes the alarm and stores it, so
 * the move falls between two steps of the call under test. History tables are limited to one
 * record in these tests, so that each move also opens a new table which the call cannot have known
 * beforehand.
 */
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/outside/faultbase/ServiceFronts.h"
#include "support/LibraryTest.h"
#include "support/TempFolder.h"

namespace Kofafm::test {
namespace {

using LiveAlarms = LibraryTest;
ON_BOTH_ENGINES(LiveAlarms);

std::deque<long> byCondition(bool withCurrent) {
    std::deque<long> logIds;
    EXPECT_EQ(CAlarmLogMgr::instance()->queryIndex(withCurrent, {}, {}, 0, logIds, nullptr), FM_SUCCESS);
    return logIds;
}

std::vector<long> byId(long logId) {
    std::list<AlmRecord_t> records;
    ErrSeq errSeq;
    EXPECT_EQ(CAlarmLogMgr::instance()->queryByIndex(QueryType::WithLingering, {logId}, records, errSeq),
              FM_SUCCESS);
    return logIdsOf(records);
}

TEST_P(LiveAlarms, TakeAChangeWhileTheyMoveToTheHistory) {
    CAlarmLogMgr& log = *CAlarmLogMgr::instance();
    ASSERT_EQ(log.getLogTableStrategy()->setParams({{"logTableCount", "1"}}), FM_SUCCESS);
    ErrSeq errSeq;
    // Three ways to the same result: value 1 for bit 2 is 1 << 2 = 4, which the other two set
    // directly as the flags' value.
    const std::function<long(long)> changes[] = {
        [&](long logId) { return log.modifyAlarmIdentifier(logId, 2, 1); },
        [&](long logId) {
            return log.setAlarmAttribute({{{logId}, {{Column::Flags, "4"}}}}, errSeq);
        },
        [&](long logId) {
            AlmRecord_t alarm = numbered(logId);
            alarm.setFlag(4);
            return log.batchModifyAlarmIdentifier(handlesOf({alarm}));
        }};
    // The hook fires at the first begin or update, when the change is under way but has not
    // written yet.
    const auto startsChange = [](const std::string& call) {
        return call == "begin" || call.starts_with("update");
    };
    long port = 0;
    // The nth alarm to reach the history lands in table n, so port serves as the table's number
    // too. It is captured by reference and must be raised before the alarm moves.
    const auto flagsInNewestTable = [&](long logId) {
        return column(Column::Flags, logId, "tbl_alm_log_" + std::to_string(port));
    };
    for (const auto& change : changes) {
        ++port;
        const long logId = raiseAndStore(fault(port, port));
        database().before(startsChange, [&] {
            finish(logId);
            store();
        });
        EXPECT_EQ(change(logId), FM_SUCCESS) << port;
        EXPECT_EQ(flagsInNewestTable(logId), 4) << port;
    }

    // Half-way the alarm is in both, and it is the history's row that lasts.
    ++port;
    const long logId = raiseAs(AlarmStatus::Finished, fault(port, port));
    ASSERT_EQ(store(), FM_SUCCESS);
    finish(logId);
    // The copy into the history succeeds and the deletion from the current table fails, which
    // leaves a row in each. A change made to the current row alone would be lost with it.
    database().failOnce(callWith("delete from tbl_cur_alm"));
    ASSERT_EQ(store(), FM_FAIL);
    EXPECT_EQ(changes[0](logId), FM_SUCCESS);
    EXPECT_EQ(flagsInNewestTable(logId), 4);
}

TEST_P(LiveAlarms, ShowInTheHistoryOnlyOnRequestOnceFinishedAlarmsMoveAtOnce) {
    const long live = raiseAndStore(fault(1));
    EXPECT_THAT(byCondition(false), ElementsAre(live));
    EXPECT_THAT(byId(live), ElementsAre(live));

    // While finished alarms linger in the current table, queries count that table as history and
    // show the live alarm too. Once they move at once, it takes withCurrent to see it.
    current().setDelHisAlmAtOnce(1);
    EXPECT_THAT(byCondition(false), IsEmpty());
    EXPECT_THAT(byId(live), IsEmpty());
    EXPECT_THAT(byCondition(true), ElementsAre(live));
}

TEST_P(LiveAlarms, AreFoundOnceWhileTheyMoveToANewHistoryTable) {
    CAlarmLogMgr& log = *CAlarmLogMgr::instance();
    ASSERT_EQ(log.getLogTableStrategy()->setParams({{"logTableCount", "1"}}), FM_SUCCESS);
    long port = 0;
    AlmRecord_t alarm;
    // The table has to be one that the query under test names, or the hook would not fire during
    // it; some queries read the view and others the table itself. The alarm is copied before it
    // moves, since its names and serial number serve as search terms below. The hook runs after
    // this lambda has returned, so it holds the log id by value.
    const auto moving = [&](const char* table = Table::CurrentAlarmView) {
        ++port;
        const long logId = raiseAndStore(fault(port, port));
        alarm = inMemory(logId);
        database().before(callWith(table), [this, logId] {
            finish(logId);
            store();
        });
        return logId;
    };

    long logId = moving(Table::CurrentAlarms);
    EXPECT_THAT(byCondition(false), ElementsAre(logId));
    logId = moving(Table::CurrentAlarms);
    EXPECT_THAT(byId(logId), ElementsAre(logId));

    std::map<long, AlmRecord_t> records;
    ErrSeq errSeq;
    EXPECT_EQ(log.queryByIndex({moving()}, records, errSeq), FM_SUCCESS);
    // Found in the current table or in the new one, the alarm must be neither missing nor reported
    // as not found.
    EXPECT_THAT(records, SizeIs(1));
    EXPECT_THAT(errSeq, IsEmpty());

    std::list<long> ids;
    logId = moving(Table::CurrentAlarms);
    EXPECT_EQ(log.getLogIdsByLocation(alarm.FDNId, {}, {}, alarm.getLocation(), ids), FM_SUCCESS);
    EXPECT_THAT(ids, ElementsAre(logId));

    std::list<AlmRecord_t> alarms;
    logId = moving();
    EXPECT_EQ(log.getAlarmsByDevCsn(alarm.NEFDNId, {alarm.DevCsn}, alarms, ids), FM_SUCCESS);
    EXPECT_THAT(logIdsOf(alarms), ElementsAre(logId));

    // The export refuses users who are not logged in, so this receiver accepts anyone.
    struct Service : Receiver {
        bool isLoggedIn(const ClientOPInfo_t&) override { return true; }
    };
    Receiver::install(std::make_shared<Service>());
    const TempFolder folder;
    const std::string file = folder.path() / "history.txt";
    long size = 0;
    logId = moving();
    EXPECT_EQ(log.queryHisAlmToFile({}, {}, 0, TimeType::Server, file, size, {}, 0), FM_SUCCESS);
    // The line break in front keeps the DevCsn line from matching.
    EXPECT_THAT(contentOf(file), testing::HasSubstr("\nCsn=" + std::to_string(logId) + "\n"));
}

}  // namespace
}  // namespace Kofafm::test
