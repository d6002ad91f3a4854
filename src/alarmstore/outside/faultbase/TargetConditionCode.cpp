/*
 * Tests one alarm against a query condition in memory, member by member, and stops at the first
 * that fails.
 */
#include "alarmstore/outside/faultbase/TargetConditionCode.h"

#include "alarmstore/outside/faultbase/AlarmChecks.h"

namespace Kofafm {
namespace {

bool passes(const std::set<long>& allowed, long value) {
    return allowed.empty() || allowed.contains(value);
}

// Start 100 and end 0 let through 100 and everything later. The element's own time is compared
// only for TimeType::Element; the other types use the UTC time.
bool passes(const timeRange_t& range, const AlmRecord_t& alarm) {
    const long time = range.timeType == TimeType::Element ? alarm.getOccurNeTime() : alarm.getOccurUtcTime();
    return (range.startTime == 0 || time >= range.startTime) && (range.endTime == 0 || time <= range.endTime);
}

}  // namespace

// The same in SQL is sql::matches (alarmsql/Conditions.h); the two change together.
bool TargetConditionCode::getResultWithoutRightCheck(const AlmRecord_t& alarm) const {
    return passes(timeRange, alarm) && passes(severities, alarm.AlmLevel) &&
           passes(statuses, AlmRecord_t::getStatus(alarm.IsConfirmed, alarm.IsCleared)) &&
           passes(alarmIds, alarm.Id) &&
           (fdnSubtree.empty() || CAlmValidCheck::isFdnParent(fdnSubtree, alarm.FDNId, true));
}

}  // namespace Kofafm
