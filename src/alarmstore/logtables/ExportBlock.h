#pragma once

#include <string>

#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// Replaces `block` with the key=value lines of one alarm in an export file. A product's transfer library may
/// change the record. FM_FAIL when the service has no user management.
long formatNBAlarmString(AlmRecord_t& alarm, std::string& block, long timeMode);

}  // namespace Kofafm
