/*
 * Checks that alarms are ordered by a list of sort keys, where a later key counts only if the
 * earlier ones tie and the log id settles the rest.
 */
#include <gmock/gmock.h>

#include "alarmstore/common/SortKeyLess.h"
#include "support/Alarms.h"

namespace Kofafm::test {
namespace {

using testing::ElementsAre;

std::vector<long> sortedBy(const std::vector<FieldSortItem_t>& items) {
    const struct {
        long logId;
        signed char severity;
        long time;
    } alarms[] = {{4, Severity::Major, 20},
                  {2, Severity::Major, 20},
                  {5, Severity::Critical, 10},
                  {1, Severity::Major, 10},
                  {3, Severity::Minor, 30}};
    AlarmSorter sorter(items);
    for (const auto& [logId, severity, time] : alarms) {
        AlmRecord_t alarm = numbered(logId, time);
        alarm.AlmLevel = severity;
        sorter.add(alarm);
    }
    return sorter.sortedLogIds();
}

TEST(Sorter, TheFirstKeyThatDiffersDecidesAndThenTheLogId) {
    const FieldSortItem_t worstFirst{SortField::Severity, SortOrder::Ascending};
    const FieldSortItem_t newestFirst{SortField::OccurTime, SortOrder::Descending};
    // Alarm 5 is the only critical one. Of the major ones, 2 and 4 at time 20 go before 1 at time
    // 10, and their ids put 2 before 4. The minor alarm 3 ends the list.
    EXPECT_THAT(sortedBy({worstFirst, newestFirst}), ElementsAre(5, 2, 4, 1, 3));
    EXPECT_THAT(sortedBy({newestFirst, worstFirst}), ElementsAre(3, 2, 4, 5, 1));
    EXPECT_THAT(sortedBy({}), ElementsAre(1, 2, 3, 4, 5));
}

}  // namespace
}  // namespace Kofafm::test
