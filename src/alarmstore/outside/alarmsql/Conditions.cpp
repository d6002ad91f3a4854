/*
 * Turns a target condition into SQL that selects the same rows: the occurrence range always comes
 * first, and each filter that is not empty adds one more "and" term.
 */
#include "alarmstore/outside/alarmsql/Conditions.h"

#include <limits>

#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/faultbase/FdnManager.h"

namespace Kofafm::sql {
namespace {

/// AlmRecord_t::getStatus of a row.
constexpr char kStatus[] =
    "(1 + case when IsConfirmed = 1 then 1 else 0 end + case when IsCleared = 1 then 2 else 0 end)";

Sql occursIn(const timeRange_t& range) {
    using Limits = std::numeric_limits<long>;
    // A bound of 0 means an open end, so a range of 0 to 500 runs from the smallest long up to
    // 500.
    return isBetween(occurrenceColumn(range.timeType), range.startTime != 0 ? range.startTime : Limits::min(),
                     range.endTime != 0 ? range.endTime : Limits::max());
}

}  // namespace

// Every type other than Element falls to the UTC column.
const char* occurrenceColumn(long timeType) {
    return timeType == TimeType::Element ? Column::OccurTime : Column::OccurUtc;
}

Sql matches(const TargetConditionCode& condition) {
    Sql all = occursIn(condition.timeRange);
    const auto allowOnly = [&](const char* column, const std::set<long>& allowed) {
        // An empty set places no limit on its column, so it must add no term.
        if (!allowed.empty()) {
            all += " and " + isOneOf(column, allowed);
        }
    };
    allowOnly(Column::AlmLevel, condition.severities);
    allowOnly(kStatus, condition.statuses);
    allowOnly(Column::Id, condition.alarmIds);
    if (!condition.fdnSubtree.empty()) {
        all +=
            " and " + isOneOf(Column::FDNId, CFdnManager::instance()->numbersOfSubtree(condition.fdnSubtree));
    }
    return all;
}

}  // namespace Kofafm::sql
