#include <atomic>
#include <thread>

#include "Logs.h"

namespace Kofafm::test {
namespace {

class BesideADrop : public LogsTest {};
ON_BOTH_ENGINES(BesideADrop);

// Operations that reach every table of a log: a table that an empty-table drop takes away while they run
// held nothing that they had to change.
TEST_P(BesideADrop, AChangeOfEveryTableIsWhole) {
    write(
        {onLink(numbered(1), "Link=1"), onLink(weeksOld(2, 1), "Link=1"), onLink(weeksOld(3, 2), "Link=1")});
    ErrSeq errSeq;
    ASSERT_EQ(history().deleteDumpLogsFromTbl({3}, errSeq, true), FM_SUCCESS);

    const struct {
        const char* operation;
        bool inOneTransaction;
        std::function<long()> run;
    } operations[] = {
        {"deleteLink", false, [] { return history().deleteLink({"Link=1"}); }},
        {"updateNefdn", true, [] { return history().updateNefdn(1, 2, {3}, 4); }},
        {"updateFDNID", true,
         [] {
             return history().updateFDNID({{1, 2}});
         }},
        {"MODel", false,
         [] {
             std::set<long> deleted;
             return history().MODel("NE=1", deleted);
         }},
    };
    for (const auto& [operation, inOneTransaction, run] : operations) {
        SCOPED_TRACE(operation);
        if (!database().tableExists(alarmTable(3))) {
            write({weeksOld(30, 2)});
            ASSERT_EQ(history().deleteDumpLogsFromTbl({30}, errSeq, true), FM_SUCCESS);
        }
        const std::vector<std::string> before = database().logTables("tbl_alm_log");
        const std::string emptied = before.back();
        // After the tables are chosen; within a transaction the drop would wait for it.
        const CallMatcher next =
            inOneTransaction ? callWith("begin") : CallMatcher([&](const std::string& call) {
                return call.find(emptied) != std::string::npos;
            });
        database().before(next, [] {
            TableNames dropped;
            EXPECT_EQ(tables().dropAllEmptyTable("LogTableMgr_init", dropped), FM_SUCCESS);
        });
        EXPECT_EQ(run(), FM_SUCCESS);
        EXPECT_FALSE(database().tableExists(emptied));
        database().heal();
    }
}

// A commit whose answer was lost may have landed: making the change once more over the tables that stay,
// because another table left meanwhile, would undo a swap.
TEST_P(BesideADrop, AChangeWhoseCommitMayHaveLandedIsAFailureAndIsNotMadeAgain) {
    for (const auto& writeTwo : {write, writeEvents}) {
        writeTwo({numbered(1), numbered(2)});
    }
    const auto swap = [this](CLogMgrBase& log, const std::string& table) {
        const long one = column(Column::FDNId, 1, table);
        const long two = column(Column::FDNId, 2, table);
        EXPECT_EQ(log.updateFDNID({{one, two}, {two, one}}), FM_FAIL);
        EXPECT_EQ(column(Column::FDNId, 1, table), two);
        EXPECT_EQ(column(Column::FDNId, 2, table), one);
    };
    const auto move = [this](CLogMgrBase& log, const std::string& table) {
        const long element = column(Column::NEFDNId, 1, table);
        EXPECT_EQ(log.updateNefdn(element, element + 100, {static_cast<int>(column(Column::FDNId, 1, table))},
                                  kRouter),
                  FM_FAIL);
        EXPECT_EQ(column(Column::NEFDNId, 1, table), element + 100);
    };
    const struct {
        const char* change;
        bool ofEvents;
        std::function<void(CLogMgrBase&, const std::string&)> run;
    } changes[] = {
        {"alarms, swapped", false, swap},
        {"alarms, moved", false, move},
        {"events, swapped", true, swap},
        {"events, moved", true, move},
    };
    long logId = 10;
    for (const auto& [change, ofEvents, run] : changes) {
        SCOPED_TRACE(change);
        CLogMgrBase& log = ofEvents ? static_cast<CLogMgrBase&>(events()) : history();
        // Each change meets an old table of its own, that a dump task takes over.
        ofEvents ? writeEvents({weeksOld(++logId, 2)}) : write({weeksOld(++logId, 2)});
        database().before(callWith("begin"), [&] {
            TableNames names;
            EXPECT_EQ(log.getLogTableStrategy()->getLogTablesToDrop(TimeType::Server, kThisWeek - kWeek, 0,
                                                                    "dump", names),
                      FM_SUCCESS);
            EXPECT_THAT(names, SizeIs(1));
            database().loseAnswerToCommit();
        });
        run(log, ofEvents ? eventTable(1) : alarmTable(1));
        database().heal();
    }
}

// A table that stays and cannot be read is a failure of the query, however its neighbours fare.
TEST_P(BesideADrop, ATableThatStaysAndFailsFailsTheQuery) {
    write({numbered(1), weeksOld(2, 1), weeksOld(3, 2)});
    database().failAlways(callWith("from " + alarmTable(2) + " "));
    std::deque<long> logIds;
    EXPECT_EQ(history().queryIndex(false, {}, {}, 0, logIds, nullptr), FM_FAIL);
    std::list<AlmRecord_t> records;
    ErrSeq errSeq;
    EXPECT_EQ(history().queryByIndex(QueryType::HistoryOnly, {1, 2, 3}, records, errSeq), FM_FAIL);
    EXPECT_EQ(errSeq, (ErrSeq{{FM_FAIL, {2}}}));
    std::list<AlmRecord_t> alarms;
    std::list<long> missing;
    EXPECT_NE(history().getAlarmsByDevCsn("NE=1", {1, 2, 3}, alarms, missing), FM_SUCCESS);
    database().heal();
}

// Another connection creates and drops a table over and over, faster than a statement is prepared; the tables
// that these reads reach stay.
TEST_P(BesideADrop, ReadsOfTablesThatStaySucceedWhileOthersComeAndGo) {
    write({numbered(1), weeksOld(2, 1), weeksOld(3, 2)});
    std::atomic<int> failedReads = 0;
    std::vector<std::jthread> readers;
    for (int reader = 0; reader < 8; ++reader) {
        readers.emplace_back([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                std::list<AlmRecord_t> records;
                ErrSeq errSeq;
                if (history().queryByIndex(QueryType::HistoryOnly, {1, 2, 3}, records, errSeq) !=
                        FM_SUCCESS ||
                    records.size() != 3) {
                    ++failedReads;
                }
            }
        });
    }
    for (int round = 0; round < 2000; ++round) {
        database().execute("create table tbl_passing (Csn bigint)");
        database().execute("drop table tbl_passing");
    }
    readers.clear();
    EXPECT_EQ(failedReads, 0);
}

}  // namespace
}  // namespace Kofafm::test
