#pragma once

#include "alarmstore/outside/alarmsql/Sql.h"
#include "alarmstore/outside/faultbase/TargetConditionCode.h"

/// Conditions on the rows of an alarm table.
namespace Kofafm::sql {

/// The column of the occurrence time on the clock of a TimeType.
const char* occurrenceColumn(long timeType);

/// Selects what `condition` selects in memory.
Sql matches(const TargetConditionCode& condition);

}  // namespace Kofafm::sql
