#include "logtables/AlarmLogMgr.h"
#include "support/LibraryTest.h"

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

}  // namespace
}  // namespace Kofafm::test
