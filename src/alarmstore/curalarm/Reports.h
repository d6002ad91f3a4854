#pragma once

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "alarmstore/common/AlarmHandle.h"

/// How a stored alarm is marked for the messages that report it.
namespace Kofafm {

/// An alarm's place in its list.
enum class Role { Representative, Repeat };

inline signed char eventFlagOf(Role role) {
    return role == Role::Representative ? ALM_EVENT_REPRESENTATIVE : ALM_EVENT_REPEAT;
}

/// The count may have come from outside, and so be at its limit.
inline void countOperation(AlmRecord_t& alarm) {
    alarm.setAlmOperateTimes(std::min(alarm.getAlmOperateTimes(), std::numeric_limits<long>::max() - 1) + 1);
}

/// Counts one more operation on the alarm, to be reported with this event flag.
inline void markOperation(AlmRecord_t& alarm, signed char eventFlag) {
    countOperation(alarm);
    alarm.setAlarmEventFlag(eventFlag);
}

/// A clear or an acknowledgement counts as an operation only on a representative.
inline void markStatusChange(AlmRecord_t& alarm, Role role) {
    if (role == Role::Representative) {
        countOperation(alarm);
    }
    alarm.setAlarmEventFlag(eventFlagOf(role));
}

/// A copy of the alarm to report under this sub-type, while the stored alarm remains a fault.
AlarmHandle snapshotForReport(AlarmHandle& stored, signed char subType);

/// The same with an event flag for the report; the stored alarm's flag goes back to rest.
AlarmHandle snapshotForReport(AlarmHandle& stored, signed char subType, signed char eventFlag);

/// The change flag that names these columns, "para8" with its former value; names that do not fit are left
/// out.
std::string changeFlagOf(const std::vector<std::string_view>& columns, long oldPara8);

}  // namespace Kofafm
