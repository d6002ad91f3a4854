#include "logtables/AlarmLogMgr.h"
#include "outside/faultbase/ServiceFronts.h"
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

TEST_P(LiveAlarms, ShowInTheHistoryOnlyOnRequestOnceFinishedAlarmsMoveAtOnce) {
    const long live = raiseAndStore(fault(1));
    EXPECT_THAT(byCondition(false), ElementsAre(live));
    EXPECT_THAT(byId(live), ElementsAre(live));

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

    struct Service : Receiver {
        bool isLoggedIn(const ClientOPInfo_t&) override { return true; }
    };
    Receiver::install(std::make_shared<Service>());
    const TempFolder folder;
    const std::string file = folder.path() / "history.txt";
    long size = 0;
    logId = moving();
    EXPECT_EQ(log.queryHisAlmToFile({}, {}, 0, TimeType::Server, file, size, {}, 0), FM_SUCCESS);
    EXPECT_THAT(contentOf(file), testing::HasSubstr("\nCsn=" + std::to_string(logId) + "\n"));
}

}  // namespace
}  // namespace Kofafm::test
