#pragma once

#include <list>

#include "alarmstore/common/FMSmartPoint.h"
#include "alarmstore/common/LockPool.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// The handle in which every record travels, and the unit of work of every manager.
using AlarmHandle = FMSmartPoint<AlmRecord_t, FMSmartPointPoolLockStrategy<10>>;
using AlarmHandles = std::list<AlarmHandle>;

/// A handle on a record of its own.
inline AlarmHandle makeAlarm(AlmRecord_t record) {
    return AlarmHandle(std::make_unique<AlmRecord_t>(std::move(record)));
}

}  // namespace Kofafm
