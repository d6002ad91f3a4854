/*
 * Tests how alarms are spread over numbered tables by week and row limit, and how the registry
 * that describes these tables keeps pace with them through failures and restarts. Most tests write
 * batches and then compare the rows of a table with what is remembered in memory and registered in
 * the database, since a table whose registered range is too narrow could be passed over by a
 * query. The last tests cover the read rights given on new tables; those that need real roles run
 * on PostgreSQL only.
 */
#include <unistd.h>

#include <limits>

#include "alarmstore/outside/database/Access.h"
#include "logtables/Logs.h"

namespace Kofafm::test {
namespace {

using Allocation = LogsTest;
ON_BOTH_ENGINES(Allocation);

constexpr long kLast32Bit = 2'147'483'647;

TEST_P(Allocation, FilesAlarmsByWeekAndRotatesFullTables) {
    limitTablesTo(2);
    // Alarms 1 and 3 sit on the first and last second of the week and share table 1, while 2 is
    // one second too early and gets table 2. Table 1 is then full, so 4 opens table 3, which 5
    // fills, and 6 opens table 4.
    write({numbered(1, kThisWeek), numbered(2, kThisWeek - 1), numbered(3, kThisWeek + kWeek - 1),
           numbered(4)});
    write({numbered(5), numbered(6)});

    EXPECT_THAT(rowsOf(alarmTable(1)), ElementsAre(1, 3));
    EXPECT_THAT(rowsOf(alarmTable(2)), ElementsAre(2));
    EXPECT_THAT(rowsOf(alarmTable(3)), ElementsAre(4, 5));
    EXPECT_THAT(rowsOf(alarmTable(4)), ElementsAre(6));
    // The ranges cover whole weeks. Alarm 3 has its network element time an hour after its
    // occurrence, which falls into the next week, so that range ends a week later than the other.
    EXPECT_EQ(remembered(alarmTable(1)), (TableInfo{.TotalCount = 2,
                                                    .MinLogId = 1,
                                                    .MaxLogId = 3,
                                                    .MinOccurTime = kThisWeek,
                                                    .MaxOccurTime = kThisWeek + kWeek - 1,
                                                    .MinNEOccurTime = kThisWeek,
                                                    .MaxNEOccurTime = kThisWeek + 2 * kWeek - 1,
                                                    .TableName = alarmTable(1),
                                                    .PreTableName = "NewTable"}));
}

TEST_P(Allocation, KeepsWrongClocksFromMakingTablesOfTheirOwn) {
    // Exactly one week ahead still counts as a regular time; one second more does not. Alarms 2
    // and 3 share one table for times too far ahead, and 4 and 5 another for times too far back,
    // however far apart they are.
    write({numbered(1, kNow + kWeek), numbered(2, kNow + kWeek + 1), numbered(3, kNow + 90 * kWeek),
           numbered(4, kNow - 180 * kDay), numbered(5, kNow - 900 * kDay)});

    EXPECT_THAT(rowsOf(alarmTable(1)), ElementsAre(1));
    EXPECT_THAT(rowsOf(alarmTable(2)), ElementsAre(2, 3));
    EXPECT_EQ(registered(alarmTable(2)).PreTableName, "AbnomalTable");
    EXPECT_THAT(rowsOf(alarmTable(3)), ElementsAre(4, 5));
    expectAllWithinReach();
}

TEST_P(Allocation, RangesHoldAnyTimeAndId) {
    using Limits = std::numeric_limits<long>;
    std::vector<AlmRecord_t> alarms;
    for (const long extreme :
         {2'147'040'000L, kLast32Bit + 1, Limits::max(), -1L, -kWeek - 1, Limits::min(), 0L}) {
        alarms.push_back(numbered(1));
        // The same extreme value serves as id and as both times, so all three ranges are stretched
        // at once.
        alarms.back().Csn = extreme;
        alarms.back().setOccurUtcTime(extreme);
        alarms.back().setOccurNeTime(extreme);
    }
    write(alarms);
    expectAllWithinReach();

    limitTablesTo(1);
    write(alarms);
    // The registered time stops at the largest signed 32-bit value although an alarm with the
    // largest long was written.
    EXPECT_EQ(registered(alarmTable(3)).MaxOccurTime, kLast32Bit);
    expectAllWithinReach();

    // A week before 1970 must not be taken for the key of the chain or of the abnormal tables.
    restart();
    // Two weeks ahead is beyond the regular limit, so this alarm has to join the far-future row
    // already in table 5, which must be recognised again after the restart.
    write({numbered(1, kNow + 2 * kWeek)});
    expectAllWithinReach();
    EXPECT_THAT(rowsOf(alarmTable(5)), ElementsAre(1, Limits::max()));
}

TEST_P(Allocation, TellsTheRegistryOnceThatARowIsOutOfDate) {
    write({numbered(1)});
    restart();
    EXPECT_EQ(registered(alarmTable(1)).UpdateFlag, TableInfo::kUpToDate);

    // Updates made before this point must not be counted below.
    database().forgetCalls();
    write({numbered(2), numbered(3)});
    write({numbered(4)});
    EXPECT_EQ(registered(alarmTable(1)).UpdateFlag, TableInfo::kOutOfDate);
    // The first batch marks the registry row as out of date. The second finds it marked already
    // and saves the statement.
    EXPECT_THAT(database().calls(callWith("update tbl_log_table_info")), SizeIs(1));
}

TEST_P(Allocation, ARetryTellsTheRegistryWhatTheFailedAttemptCouldNot) {
    // Alarm 2 only makes the count out of date, while this one also widens a time range, which
    // takes a different update.
    AlmRecord_t widening = numbered(3);
    widening.setOccurNeTime(kNow - 5 * kWeek);
    write({numbered(1)});
    restart();

    for (const AlmRecord_t& alarm : {numbered(2), widening}) {
        const TableInfo before = remembered(alarmTable(1));
        database().failAlways(callWith("update tbl_log_table_info"));
        EXPECT_EQ(tryToWrite({alarm}), FM_FAIL);
        // Memory must not run ahead of the registry: if it kept the change, the retry would take
        // the registry as told and skip the update.
        EXPECT_EQ(remembered(alarmTable(1)), before);

        database().heal();
        write({alarm});
        kill();
        start();
        expectAllWithinReach();
    }
    // Three tries have two waits between them, and the plain out-of-date mark adds none.
    EXPECT_EQ(clock().sleeps(), 2) << "only a change of the ranges has three tries";
}

TEST_P(Allocation, AnAbortedBatchLeavesNoCountAndNoRowWithoutATable) {
    write({numbered(1)});
    // Table 2 is made before table 3 fails, and that ends the whole batch: even 2 and 5, whose
    // table exists, are handed back, and the counts return to 1 and 0.
    database().failOnce(callWith("create table " + alarmTable(3)));
    AlarmHandles batch = handlesOf({numbered(2), weeksOld(3, 1), weeksOld(4, 2), numbered(5)});
    batch.emplace_front();
    AlarmHandles failed;

    EXPECT_EQ(history().addRecords(batch, failed), FM_FAIL);
    EXPECT_THAT(logIdsOf(failed), ElementsAre(2, 3, 4, 5));
    EXPECT_EQ(remembered(alarmTable(1)).TotalCount, 1);
    EXPECT_EQ(remembered(alarmTable(2)).TotalCount, 0);
    EXPECT_THAT(registry(), ElementsAre(alarmTable(1), alarmTable(2), kView));

    restart();
    // The start clears away table 2, which was left empty, together with its registry entry.
    EXPECT_THAT(database().logTables(Table::AlarmLog), ElementsAre(alarmTable(1)));
    EXPECT_THAT(registry(), ElementsAre(alarmTable(1), kView));
}

TEST_P(Allocation, PassesOverTableIdsThatAreInUse) {
    write({numbered(1), weeksOld(2, 1)});
    // Id 2 is now known only to the registry and id 3 only to the database. Both count as taken,
    // so the next table gets 4, whatever the stored maximum says.
    database().execute("drop table " + alarmTable(2));
    createTable(alarmTable(3));
    database().execute(
        "update tbl_fm_name_value set value = '1999999999' where name = 'tbl_alm_log_MaxTableId'");

    write({weeksOld(3, 2)});
    EXPECT_THAT(rowsOf(alarmTable(4)), ElementsAre(3));
    EXPECT_THAT(registry(), ElementsAre(alarmTable(1), alarmTable(2), alarmTable(4), kView));
}

TEST_P(Allocation, GrantsOnlyToPlainNamesAndCarriesOnWhenRefused) {
    configure([](Settings& settings) {
        // A name becomes part of the statement text, so one that is not a plain identifier is left
        // out. The refused grant for reader is issued twice, and the write succeeds regardless.
        settings.grantSelectUsers = {"x; drop table tbl_cur_alm", "reader"};
    });
    database().failAlways(callWith("grant"));
    write({numbered(1)});

    const std::string grant = "grant select on tbl_alm_log_1 to reader";
    EXPECT_THAT(database().calls(callWith("grant")), ElementsAre(grant, grant));
}

using Grants = LogsTest;
INSTANTIATE_TEST_SUITE_P(, Grants, testing::Values(db::Engine::PostgreSQL), engineName);

TEST_P(Grants, LetAUserOfTheSettingsReadNewTablesAndTheView) {
    // PostgreSQL roles belong to the whole server and not to one database, so the process id keeps
    // parallel runs apart.
    const std::string reader = "reader_" + std::to_string(getpid());
    database().execute("create role " + reader);
    // Without usage on the schema, a select right on a table in it would have no effect.
    database().execute("grant usage on schema " + database().texts("select current_schema()").at(0) + " to " +
                       reader);
    // Table 1 is made before the user is configured and gets no grant later, so reading it as that
    // user throws below.
    write({numbered(1)});
    configure([&](Settings& settings) { settings.grantSelectUsers = {reader}; });
    restart();
    write({weeksOld(2, 1)});

    database().execute("set role " + reader);
    EXPECT_THAT(rowsOf(alarmTable(2)), ElementsAre(2));
    EXPECT_THAT(rowsOf(kView), IsEmpty());
    EXPECT_THROW(rowsOf(alarmTable(1)), SAException);
    // The order matters: the session must leave the role first, and PostgreSQL refuses to drop a
    // role that still holds rights, which "drop owned" removes.
    database().execute("reset role");
    database().execute("drop owned by " + reader);
    database().execute("drop role " + reader);
}

}  // namespace
}  // namespace Kofafm::test
