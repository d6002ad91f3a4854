#pragma once

#include <set>
#include <string>

#include "outside/alarmsql/Sql.h"
#include "outside/faultbase/TargetConditionCode.h"

/// Conditions on the rows of an alarm table. Those that take a connection look FDNs up in the directory's
/// table, where an FDN may have several numbers, and throw SAException.
namespace Kofafm::sql {

/// The column of the occurrence time on the clock of a TimeType.
const char* occurrenceColumn(long timeType);

Sql isOneOfFdns(db::Connection& connection, const char* column, const std::set<std::string>& fdns);

/// Selects what `condition` selects in memory.
Sql matches(db::Connection& connection, const TargetConditionCode& condition);

}  // namespace Kofafm::sql
