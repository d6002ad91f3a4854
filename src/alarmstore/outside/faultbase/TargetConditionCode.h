#pragma once

#include <set>
#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// Which clock a time is read on. 1 to 5 are valid, and all but Element mean the server's.
namespace TimeType {
inline constexpr long Server = 1;
inline constexpr long Element = 2;
inline constexpr long Utc = 4;

constexpr bool isValid(long timeType) {
    return timeType >= 1 && timeType <= 5;
}
}  // namespace TimeType

/// A range of occurrence times, both ends included; an end that is 0 is open.
struct timeRange_t {
    long timeType = TimeType::Server;
    long startTime = 0;
    long endTime = 0;
};

/// A query condition; it selects the same alarms in memory and in the database. An alarm must pass every
/// member, and an empty member lets all pass.
struct ALARMSTORE_PLATFORM_API TargetConditionCode {
    timeRange_t timeRange;
    std::set<long> severities;
    std::set<long> statuses;  ///< AlarmStatus values.
    std::set<long> alarmIds;
    std::string fdnSubtree;  ///< The managed object is this one or lies under it.

    timeRange_t getTimeRange() const { return timeRange; }
    bool getResultWithoutRightCheck(const AlmRecord_t& alarm) const;
};

}  // namespace Kofafm
