/*
 * Checks how history tables are chosen, taken out of the logs' care and handed to a dump task. A
 * choice goes by expiry time or by share of the records, and a successful one changes three places
 * together: the tables known in memory, the registry, and the name rows that handedOver() reads.
 * Many tests limit tables to one record, so that log id and table number agree and the expected
 * names can be read off the written records. Others break the database at a chosen call, above all
 * at the commit, and look at what memory and registry say afterwards.
 */
#include <limits>

#include "logtables/Logs.h"

namespace Kofafm::test {
namespace {

class HandOver : public LogsTest {
protected:
    // Zero switches a criterion off, which is how expire() and takeShare() each use one of the
    // two. The list starts with a stale name, so a choice that failed to clear it would show up in
    // the expected names of each caller.
    static TableNames choose(long expireTime, long percent) {
        TableNames names{"stale"};
        EXPECT_EQ(tables().getLogTablesToDrop(TimeType::Server, expireTime, percent, "dump", names),
                  FM_SUCCESS);
        return names;
    }
    static TableNames expire(long time) { return choose(time, 0); }
    static TableNames takeShare(long percent) { return choose(0, percent); }

    /// The next commit is the last call that reaches the database, and its answer is lost.
    void goAwayAtCommit() {
        database().loseAnswerToCommit();
        // From here on the registry cannot be asked whether the commit went through, so the
        // hand-over stays in doubt until the test calls heal().
        database().before(callWith("commit"), [this] { database().failAlways(anyCall()); });
    }

    // A row's name is the task, an underscore and the table, as in
    // dump_tbl_alm_log_1=tbl_alm_log_1. The same database table also keeps rows ending in
    // MaxTableId, which are no hand-overs and are filtered out.
    std::vector<std::string> handedOver() {
        return database().texts(
            "select name || '=' || value from tbl_fm_name_value where name not like '%MaxTableId' order by name");
    }
};
ON_BOTH_ENGINES(HandOver);

TEST_P(HandOver, TakesTheWeeksThatAreOverButNeverTheLastTable) {
    limitTablesTo(1);
    write({weeksOld(1, 1), weeksOld(2, 2), weeksOld(3, 2), numbered(4), numbered(5)});

    // Last week ends at kThisWeek - 1. One second earlier, table 1 of that week has to stay and
    // just the two tables from the week before are over; at kThisWeek - 1 it goes as well.
    EXPECT_THAT(expire(kThisWeek - 2), ElementsAre(alarmTable(2), alarmTable(3)));
    EXPECT_THAT(expire(kThisWeek - 1), ElementsAre(alarmTable(1)));
    // Even without any limit in time the newest table stays, so that table 5 is left and the next
    // call finds nothing to take.
    EXPECT_THAT(expire(std::numeric_limits<long>::max()), ElementsAre(alarmTable(4)));
    EXPECT_THAT(expire(std::numeric_limits<long>::max()), IsEmpty());

    EXPECT_THAT(known(), ElementsAre(kView, alarmTable(5)));
    EXPECT_THAT(registry(), ElementsAre(alarmTable(5), kView));
    EXPECT_THAT(handedOver(), testing::AllOf(SizeIs(4), Contains("dump_tbl_alm_log_1=tbl_alm_log_1")));
    EXPECT_THAT(historyRows(), SizeIs(5)) << "the tables stay for the dump task";
}

TEST_P(HandOver, KeepsOnlyThoseTablesOfAnExpiredWeekThatHoldALaterRecord) {
    limitTablesTo(1);
    write({weeksOld(1, 3), weeksOld(2, 3), weeksOld(3, 3), weeksOld(4, 3), weeksOld(5, 2), numbered(6)});
    // The UTC time moves forward to this week while the local time drops to 1970, so the table's
    // two time ranges grow in opposite directions.
    const NameValues moves{{Column::OccurUtc, std::to_string(kNow)}, {Column::OccurTime, "5"}};
    ErrSeq errSeq;
    EXPECT_EQ(history().setAlmAttr({{1}, moves}, errSeq), FM_SUCCESS);
    // Record 3 itself can be changed, but reading its table again to rebuild the registry row
    // fails. The table must still be found by the new times.
    database().failAlways(callWith("from " + alarmTable(3)));
    EXPECT_EQ(history().setAlmAttr({{3}, moves}, errSeq), FM_SUCCESS) << "only the rebuilding fails";
    database().heal();
    expectAllWithinReach();

    // Tables 1 and 3 now hold a record of this week and stay; tables 2 and 4 from the same old
    // week go, and so does table 5.
    EXPECT_THAT(expire(kThisWeek), ElementsAre(alarmTable(2), alarmTable(4), alarmTable(5)));

    restart();
    EXPECT_THAT(covering(kNow, kNow), Contains(alarmTable(3)));
}

TEST_P(HandOver, TakesATableWithItsWeekThoughAStartFoundOneOfItsRecordsMovedLater) {
    write({weeksOld(1, 3), weeksOld(2, 3)});
    ErrSeq errSeq;
    ASSERT_EQ(history().setAlmAttr({{1}, {{Column::OccurUtc, std::to_string(kNow)}}}, errSeq), FM_SUCCESS);
    restart();
    write({numbered(3)});
    EXPECT_THAT(rowsOf(alarmTable(1)), ElementsAre(1, 2)) << "this week's record went into an old table";

    // With the moved record gone, what is left is three weeks old. That week ended one second
    // before kThisWeek - 2 * kWeek, so the table is due.
    ASSERT_EQ(history().deleteDumpLogsFromTbl({1}, errSeq, true), FM_SUCCESS);
    EXPECT_THAT(expire(kThisWeek - 2 * kWeek), ElementsAre(alarmTable(1)));
}

TEST_P(HandOver, TakesTheOldestRecordsFirstThoughAStartFoundTablesRedatedToSpanWeeks) {
    limitTablesTo(2);
    // Two records to a table: 1 and 2 get tables of their own because their weeks differ, 3 and 4
    // share table 3, and 5 and 6 share table 4.
    write({weeksOld(1, 10), weeksOld(2, 5), numbered(3), numbered(4), numbered(5), numbered(6)});
    ErrSeq errSeq;
    const auto redate = [&](long logId, long weeks) {
        const NameValues moves{{Column::OccurUtc, std::to_string(kNow - weeks * kWeek)}};
        ASSERT_EQ(history().setAlmAttr({{logId}, moves}, errSeq), FM_SUCCESS);
    };
    redate(3, 2);
    // The start finds this one's row telling the times from before.
    database().failAlways(callWith("from " + alarmTable(4)));
    redate(5, 7);
    database().heal();
    restart();

    write({numbered(7)});
    EXPECT_THAT(rowsOf(alarmTable(3)), ElementsAre(3, 4));
    EXPECT_THAT(rowsOf(alarmTable(4)), ElementsAre(5, 6)) << "this week's record went into an older table";
    EXPECT_THAT(takeShare(1), ElementsAre(alarmTable(1)));
    // The order follows the oldest record in each table and not the table number: seven weeks in
    // table 4, five in table 2, two in table 3. Table 5 with record 7 is the last one and stays.
    EXPECT_THAT(takeShare(100), ElementsAre(alarmTable(4), alarmTable(2), alarmTable(3)));
}

TEST_P(HandOver, TakesTheOldestTablesUntilTheyHoldMoreThanAShareOfTheRecords) {
    limitTablesTo(1);
    // Negative weeks lie ahead of the clock, so records 5 and 6 are dated five weeks from now.
    write({numbered(1), weeksOld(2, 1), weeksOld(3, 2), weeksOld(4, 3), weeksOld(5, -5), weeksOld(6, -5)});

    EXPECT_THAT(takeShare(std::numeric_limits<long>::min()), IsEmpty());
    // 20 percent of six records is 1.2. One table with one record does not exceed that, two do.
    EXPECT_THAT(takeShare(20), ElementsAre(alarmTable(5), alarmTable(4)));
    // No number of tables can hold more than all the records, so 100 percent takes what there is
    // except the last table.
    EXPECT_THAT(takeShare(100), ElementsAre(alarmTable(3), alarmTable(2), alarmTable(6)));
    EXPECT_THAT(known(), ElementsAre(kView, alarmTable(1)));
}

TEST_P(HandOver, TakesTheChainFirstAndEndsItAnew) {
    inherit("old_a", {weeksOld(1, 60)});
    inherit("old_b", {weeksOld(2, 50)});
    restart();
    write({weeksOld(3, 1), numbered(4)});

    // The inherited tables are linked through PreTableName. Once old_a is gone, old_b must no
    // longer name it, in the registry as in memory; after old_b has gone too, the view's own link
    // is empty.
    EXPECT_THAT(expire(kNow - 55 * kWeek), ElementsAre("old_a"));
    EXPECT_EQ(registered("old_b").PreTableName, "");
    EXPECT_EQ(registered("old_b"), remembered("old_b"));
    EXPECT_THAT(takeShare(100), ElementsAre("old_b", alarmTable(1)));
    EXPECT_EQ(registered(kView).PreTableName, "");
}

TEST_P(HandOver, InStepsOfTheHostsOwnKeepsMemoryAndRegistryAlike) {
    inherit("old_a", {weeksOld(1, 60)});
    inherit("old_b", {weeksOld(2, 50)});
    restart();
    write({weeksOld(3, 1), numbered(4)});

    TableNames names;
    TableInfo* relinked = nullptr;
    EXPECT_EQ(tables().getOldestTablesByThreshold(100, names, &relinked), FM_SUCCESS);
    // Choosing alone changes nothing, as the five known tables below show. The names are emptied
    // here so that the next choice starts from a clean list.
    EXPECT_THAT(std::exchange(names, {}), ElementsAre("old_a", "old_b", alarmTable(1)));
    EXPECT_EQ(tables().getOldestTableByExpireTime(kNow - 55 * kWeek, names, &relinked), FM_SUCCESS);
    EXPECT_THAT(known(), SizeIs(5));
    ASSERT_NE(relinked, nullptr);
    const TableInfo chainEnd = *relinked;
    // The host hands the row back with a changed MaxLogId. The registry must end up with the row
    // as it was before that change.
    relinked->MaxLogId = 0;
    EXPECT_EQ(tables().updateSaveAndDropTableInfo("dump", {*relinked}, names), FM_SUCCESS);
    EXPECT_EQ(registered("old_b"), chainEnd);

    // Refused are a table that has already been handed over, the view of the current alarms, and a
    // list that names one table twice. None of them may leave a name row behind.
    for (const TableNames& wrong : std::vector<TableNames>{{"old_a"}, {kView}, {"old_b", "old_b"}}) {
        EXPECT_EQ(tables().updateSaveAndDropTableInfo("dump", {}, wrong), FM_FAIL) << wrong.front();
    }
    EXPECT_THAT(handedOver(), ElementsAre("dump_old_a=old_a"));

    // Table 1 exists and still holds record 3, so it is neither empty nor missing. After the
    // record is deleted, the same call succeeds and drops the table at once.
    for (const long mode : {CLogTableStrategy::EmptyTables, CLogTableStrategy::MissingTables}) {
        EXPECT_EQ(tables().updateAndDropEmptyTableInfo(mode, {}, {alarmTable(1)}), FM_FAIL) << mode;
    }
    ErrSeq errSeq;
    history().deleteDumpLogsFromTbl({3}, errSeq, true);
    EXPECT_EQ(tables().updateAndDropEmptyTableInfo(CLogTableStrategy::EmptyTables, {}, {alarmTable(1)}),
              FM_SUCCESS);
    EXPECT_FALSE(database().tableExists(alarmTable(1)));
    EXPECT_THAT(known(), ElementsAre(kView, "old_b", alarmTable(2)));
    EXPECT_THAT(registry(), testing::UnorderedElementsAreArray(known()));
}

TEST_P(HandOver, ChangesNothingUnlessOneOfFourAttemptsCommits) {
    write({weeksOld(1, 1), numbered(2)});
    // The quote and the dashes in the task name have to arrive in the name row unchanged instead
    // of ending the SQL text.
    const NameValues conditions{{"timeType", "1"}, {"wantDumpPercent", "10"}, {"szTaskName", "it's'; --"}};
    TableNames names;
    database().failAlways(insertInto(Table::NameValues));
    EXPECT_EQ(tables().getLogTablesToDrop(conditions, names), FM_FAIL);
    // Three pauses lie between four attempts. After the last one the view and both tables are
    // still known and registered.
    EXPECT_EQ(clock().sleeps(), 3);
    EXPECT_THAT(known(), SizeIs(3));
    EXPECT_THAT(registry(), SizeIs(3));

    database().heal();
    // The first attempt is undone at its commit and the second succeeds, so there is one name row
    // and not two.
    database().failOnce(callWith("commit"));
    EXPECT_EQ(tables().getLogTablesToDrop(conditions, names), FM_SUCCESS);
    EXPECT_THAT(handedOver(), ElementsAre("it's'; --_tbl_alm_log_1=tbl_alm_log_1"));
}

TEST_P(HandOver, IsNotRepeatedWhenOnlyTheAnswerToItsCommitWasLost) {
    write({weeksOld(1, 2), weeksOld(2, 1), numbered(3)});
    // The commit takes effect but is reported as failed. A blind repetition would take a second
    // table or write a second row, so the outcome has to be looked up first.
    database().loseAnswerToCommit();
    EXPECT_THAT(takeShare(10), ElementsAre(alarmTable(1)));
    EXPECT_THAT(handedOver(), SizeIs(1));

    ErrSeq errSeq;
    history().deleteDumpLogsFromTbl({2}, errSeq, true);
    database().loseAnswerToCommit();
    TableNames names;
    EXPECT_EQ(tables().dropAllEmptyTable("LogTableMgr_init", names), FM_SUCCESS);
    EXPECT_THAT(known(), ElementsAre(kView, alarmTable(3)));
}

TEST_P(HandOver, InDoubtLetsNoRecordIntoTheTableUntilTheRegistryHasAnswered) {
    write({weeksOld(1, 1), numbered(2)});
    goAwayAtCommit();
    TableNames names;
    EXPECT_EQ(tables().getLogTablesToDrop(TimeType::Server, kThisWeek, 0, "dump", names), FM_FAIL);

    database().heal();
    // Record 3 belongs to the week of table 1, which may or may not have been handed over. As long
    // as the registry cannot tell, the write is refused rather than risked in a table that the
    // dump task may own.
    database().failAlways(callWith(Table::Registry));
    EXPECT_EQ(tryToWrite({weeksOld(3, 1)}), FM_FAIL);
    database().heal();
    write({weeksOld(3, 1)});
    // The registry has confirmed the hand-over, so record 3 went into a new table 3, and table 1
    // keeps just its old row.
    EXPECT_THAT(rowsOf(alarmTable(1)), ElementsAre(1));
    EXPECT_THAT(known(), ElementsAre(kView, alarmTable(3), alarmTable(2)));
    EXPECT_THAT(takeShare(100), ElementsAre(alarmTable(3))) << "the last table stays";
}

TEST_P(HandOver, InDoubtIsSettledByTheNextLookUpOrChoice) {
    write({weeksOld(1, 3), weeksOld(2, 2), weeksOld(3, 1), numbered(4)});
    ErrSeq errSeq;
    history().deleteDumpLogsFromTbl({1}, errSeq, true);
    TableNames names;
    goAwayAtCommit();
    EXPECT_EQ(tables().dropAllEmptyTable("LogTableMgr_init", names), FM_FAIL);
    database().heal();
    EXPECT_THAT(covering(0, 0), Not(Contains(alarmTable(1))));

    goAwayAtCommit();
    EXPECT_EQ(tables().getLogTablesToDrop(TimeType::Server, 0, 10, "dump", names), FM_FAIL);
    database().heal();
    // The choice in doubt had taken table 2, as 10 percent of three records is less than one. Once
    // that is settled, table 3 is the oldest left, and the two name rows belong to these two
    // hand-overs.
    EXPECT_THAT(takeShare(10), ElementsAre(alarmTable(3)));
    EXPECT_THAT(handedOver(), SizeIs(2));
}

TEST_P(HandOver, InDoubtIsSettledBeforeTheFamilyIsMeasured) {
    // Each round loses the oldest table, so each measure has to change: the count from 4 to 3,
    // then the smallest log id from 2 to 3, then the earliest date from that of record 3 to that
    // of record 4. An unchanged value would mean that the lost table was still counted.
    const std::function<long()> measures[] = {
        [] { return events().getLogTableStrategy()->getTotalLogCount(); },
        [] {
            long logId = 0;
            events().getLogTableStrategy()->getMinCsn(logId);
            return logId;
        },
        [] {
            long date = 0;
            long time = 0;
            events().getAlmTime(kEarliestTime, TimeType::Server, date, time);
            return date;
        }};
    writeEvents({weeksOld(1, 3), weeksOld(2, 2), weeksOld(3, 1), numbered(4)});
    for (const auto& measure : measures) {
        const long withTheTable = measure();
        goAwayAtCommit();
        TableNames names;
        EXPECT_EQ(events().getLogTableStrategy()->getLogTablesToDrop(TimeType::Server, 0, 10, "dump", names),
                  FM_FAIL);
        database().heal();
        EXPECT_NE(measure(), withTheTable) << "measure " << &measure - measures;
    }
}

TEST_P(HandOver, DropOfATableThatAQueryIsAboutToReadHidesNoOtherRecord) {
    for (const auto& writeTwo : {write, writeEvents}) {
        writeTwo({at(numbered(2), "roof"), at(weeksOld(3, 1), "roof")});
    }
    using Found = std::function<std::vector<long>(long gone)>;
    // Generic because both logs offer this call. The returned function keeps a reference to the
    // log, so it must not be run after the logs are stopped.
    const auto byIdIntoAMap = [](const auto& log) -> Found {
        return [&log](long gone) {
            std::map<long, AlmRecord_t> records;
            ErrSeq errSeq;
            EXPECT_EQ(log.queryByIndex({2, 3, gone}, records, errSeq), FM_SUCCESS);
            // The record that is gone has to be reported as not found, while the call as a whole
            // still succeeds.
            EXPECT_EQ(errSeq, (ErrSeq{{FM_LOGID_NOT_FOUND, {gone}}}));
            std::vector<long> logIds;
            std::ranges::copy(records | std::views::keys, std::back_inserter(logIds));
            return logIds;
        };
    };
    const auto byLocation = [](const auto& log) -> Found {
        return [&log](long) {
            std::list<long> logIds;
            EXPECT_EQ(log.getLogIdsByLocation("", {}, {}, "roof", logIds), FM_SUCCESS);
            // Sorted here, so this check does not depend on the order in which the tables are
            // searched.
            logIds.sort();
            return std::vector<long>(logIds.begin(), logIds.end());
        };
    };
    const struct {
        const char* query;
        bool ofEvents;
        Found run;
    } queries[] = {
        {"alarms by condition", false,
         [](long) {
             std::deque<long> logIds;
             EXPECT_EQ(history().queryIndex(true, {}, {}, 0, logIds, nullptr), FM_SUCCESS);
             return std::vector<long>(logIds.begin(), logIds.end());
         }},
        {"alarms by id", false,
         [](long gone) {
             std::list<AlmRecord_t> records;
             ErrSeq errSeq;
             EXPECT_EQ(history().queryByIndex(QueryType::HistoryOnly, {2, 3, gone}, records, errSeq),
                       FM_SUCCESS);
             EXPECT_EQ(errSeq, (ErrSeq{{FM_LOGID_NOT_FOUND, {gone}}}));
             return logIdsOf(records);
         }},
        {"alarms by id, into a map", false, byIdIntoAMap(history())},
        {"alarms by location", false, byLocation(history())},
        {"alarms by serial number", false,
         [](long gone) {
             std::list<AlmRecord_t> alarms;
             std::list<long> missing;
             EXPECT_EQ(history().getAlarmsByDevCsn("NE=1", {2, 3, gone}, alarms, missing), FM_SUCCESS);
             EXPECT_THAT(missing, ElementsAre(gone));
             return logIdsOf(alarms);
         }},
        {"events by condition", true,
         [](long) {
             std::deque<long> logIds;
             EXPECT_EQ(events().queryIndex({}, {}, 0, logIds, nullptr), FM_SUCCESS);
             return std::vector<long>(logIds.begin(), logIds.end());
         }},
        {"events by id", true,
         [](long gone) {
             std::list<AlmRecord_t> records;
             ErrSeq errSeq;
             EXPECT_EQ(events().queryByIndex({2, 3, gone}, records, errSeq), FM_SUCCESS);
             EXPECT_EQ(errSeq, (ErrSeq{{FM_LOGID_NOT_FOUND, {gone}}}));
             return logIdsOf(records);
         }},
        {"events by id, into a map", true, byIdIntoAMap(events())},
        {"events by location", true, byLocation(events())},
    };
    // Tables 1 and 2 of each log hold records 2 and 3, so new tables start at number 3. The flag
    // ofEvents serves as the index, 0 for alarms and 1 for events.
    long lastTable[] = {2, 2};
    for (const auto& [query, ofEvents, run] : queries) {
        SCOPED_TRACE(query);
        // Each query meets a table of its own, that has just lost its one record.
        const long table = ++lastTable[ofEvents];
        // The first query gets table 3 with record 30, three weeks old, the next one table 4 with
        // record 40, four weeks old. A week of its own gives each record a new table, whose number
        // the hook relies on.
        const long gone = 10 * table;
        ErrSeq errSeq;
        if (ofEvents) {
            writeEvents({weeksOld(gone, table)});
            ASSERT_EQ(events().deleteDumpLogsFromTbl({gone}, errSeq, true), FM_SUCCESS);
            dropEmptyTablesBeforeReading(eventTable(table), events());
        } else {
            write({weeksOld(gone, table)});
            ASSERT_EQ(history().deleteDumpLogsFromTbl({gone}, errSeq, true), FM_SUCCESS);
            dropEmptyTablesBeforeReading(alarmTable(table));
        }

        EXPECT_THAT(run(gone), ElementsAre(2, 3));
        EXPECT_FALSE(database().tableExists(ofEvents ? eventTable(table) : alarmTable(table)));
        database().heal();
    }
}

TEST_P(HandOver, RefusesBadConditions) {
    write({weeksOld(1, 1), numbered(2)});
    // A share without a time type, time type 2 on its own, a share above 100 and an unknown name
    // are all refused, and no table is taken.
    for (const NameValues& conditions :
         std::vector<NameValues>{{{"wantDumpPercent", "50"}},
                                 {{"timeType", "2"}},
                                 {{"timeType", "1"}, {"wantDumpPercent", "101"}},
                                 {{"timeType", "1"}, {"colour", "red"}}}) {
        TableNames names;
        EXPECT_EQ(tables().getLogTablesToDrop(conditions, names), FM_FAIL) << conditions.back().name;
    }
    EXPECT_THAT(known(), SizeIs(3));
}

TEST_P(HandOver, OfEmptyTablesTakesNoOthers) {
    write({numbered(1), weeksOld(2, 1), weeksOld(3, 2)});
    ErrSeq errSeq;
    history().deleteDumpLogsFromTbl({2}, errSeq, true);
    // Table 3 still has its row although one is taken off its count. The choice has to look at the
    // rows themselves, or it would hand over a record.
    tables().rollbackLogCount({{alarmTable(3), 1}});
    tables().updateLogTableInfo({kView});

    // This call adds to the list it is given, unlike getLogTablesToDrop(), which replaces it. The
    // failed first call must add nothing, or table 2 would appear twice.
    TableNames names{alarmTable(1)};
    database().failOnce(callWith("from " + alarmTable(2)));
    EXPECT_EQ(tables().dropAllEmptyTable("dump", names), FM_FAIL);
    EXPECT_EQ(tables().dropAllEmptyTable("dump", names), FM_SUCCESS);
    EXPECT_THAT(names, ElementsAre(alarmTable(1), alarmTable(2)));
    EXPECT_THAT(handedOver(), ElementsAre("dump_tbl_alm_log_2=tbl_alm_log_2"));
    EXPECT_THAT(registry(), ElementsAre(alarmTable(1), alarmTable(3), kView));
}

}  // namespace
}  // namespace Kofafm::test
