/*
 * Checks that a pg_dump in progress does not hold up the alarm store and only delays the drop of
 * an emptied log table. HeldDump starts the dump and leaves it stuck on a full pipe while the test
 * raises, changes, clears and stores alarms. Dropping the table has to fail until finish() has let
 * the dump end, and then succeed.
 */
#include <cstdio>

#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "support/OwnServer.h"
#include "support/Rows.h"
#include "system/SystemTest.h"

namespace Kofafm::test {
namespace {

/// A pg_dump that stands still, with all its locks, as soon as it has filled its pipe.
class HeldDump {
public:
    // Blocks until the dump has written its first byte. Nothing more is read before finish(), so
    // the pipe fills and the dump stops in the middle of its writing.
    explicit HeldDump(const OwnServer& server)
        : m_output(popen(server.command("dump").c_str(), "re"), pclose) {
        EXPECT_NE(std::fgetc(m_output.get()), EOF) << "it writes nothing before it has its locks";
    }

    /// Lets it run to its end, and answers its status.
    int finish() {
        while (std::fgetc(m_output.get()) != EOF) {
        }
        // release() gives up the pointer first, so the destructor of m_output does not close the
        // same stream again.
        return pclose(m_output.release());
    }

private:
    std::unique_ptr<FILE, int (*)(FILE*)> m_output;
};

using Backup = SystemTest;

TEST_P(Backup, HoldsUpNoStoreAndOnlyPutsOffTheDropOfATable) {
    constexpr long kAlarms = 3000;  // far more than a pipe holds
    configure([](Settings& settings) {
        settings.recordsPerLogTable = kAlarms / 2;
        settings.listExpiryHours = 0;
    });
    const OwnServer server;
    // Whatever waited for the dump would otherwise wait for ever.
    startService(server.connectionString() + "&options=-clock_timeout%3D30s");
    CAlarmLogMgr& history = *CAlarmLogMgr::instance();
    CLogTableStrategy& tables = *history.getLogTableStrategy();
    const auto expectTables = [&](long count) {
        TableNames known;
        tables.getAllLogTables(known);
        std::list<TableInfo> registered;
        CFMDBUtil::getTableInfoByType(Table::Registry, LogType::Alarms, registered);
        EXPECT_THAT(known, SizeIs(count + 1)) << "with the view";
        EXPECT_THAT(registered, SizeIs(count + 1));
    };

    const long old = raiseAndStore(fault(kAlarms + 1, 0, kNow - kWeek));
    finish(old);
    std::vector<AlmRecord_t> faults;
    for (long serial = 1; serial <= kAlarms; ++serial) {
        faults.push_back(fault(serial, serial));
    }
    feed(faults);
    ASSERT_EQ(store(), FM_SUCCESS);
    const std::vector<long> stored = memory();
    const std::list<long> logIds(stored.begin(), stored.end());

    HeldDump dump(server);
    ErrSeq errSeq;
    ASSERT_EQ(history.deleteDumpLogsFromTbl({old}, errSeq, true), FM_SUCCESS);
    TableNames dropped;
    // An unchanged count shows that the failed drop did not sleep between tries.
    const long sleeps = clock().sleeps();
    EXPECT_EQ(tables.dropAllEmptyTable("LogTableMgr_init", dropped), FM_FAIL);
    EXPECT_EQ(clock().sleeps(), sleeps) << "the writers wait for as long as it tries";
    expectTables(1);

    faults[0].Cat = SubType::Change;
    faults[0].AlmLevel = Severity::Critical;
    // The new fault comes after logIds was copied, so the clearing and acknowledging below pass it
    // by. It is the one alarm still in memory after expiry.
    feed({faults[0], fault(kAlarms + 2, 0)});
    change(logIds.back(), {{Column::AlmLevel, "1"}});
    clearByHand(logIds);
    acknowledge(logIds);
    ASSERT_EQ(store(), FM_SUCCESS);
    expectTableEqualsMemory();

    current().autoDelAlmListByTime();
    ASSERT_EQ(store(), FM_SUCCESS);
    expectTableEqualsMemory();
    EXPECT_THAT(memory(), SizeIs(1));
    // The 3000 finished alarms fill two tables of 3000 / 2 = 1500 rows.
    for (const char* table : {"tbl_alm_log_2", "tbl_alm_log_3"}) {
        EXPECT_THAT(readTable(table), SizeIs(kAlarms / 2));
    }
    EXPECT_EQ(tables.dropAllEmptyTable("LogTableMgr_init", dropped), FM_FAIL) << "the dump is still there";
    // The emptied table that cannot be dropped yet, and the two just filled.
    expectTables(3);

    EXPECT_EQ(dump.finish(), 0);
    EXPECT_EQ(tables.dropAllEmptyTable("LogTableMgr_init", dropped), FM_SUCCESS);
    expectTables(2);
    endService();
}

INSTANTIATE_TEST_SUITE_P(, Backup, testing::Values(db::Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace Kofafm::test
