#pragma once

#include <map>
#include <string>

#include "alarmstore/outside/almrecs/AlarmConstants.h"
#include "alarmstore/outside/faultbase/TimeUtil.h"
#include "alarmstore/outside/sysutil/Clock.h"

namespace Kofafm {

/// Who acts on alarms, and when by the server's clock.
struct Actor {
    long operatorId;
    long time;
    long dst;

    static Actor at(long operatorId, long time) {
        return {operatorId, time, QZFMTimeUtil::GetSvrCurrentDstOffset(time)};
    }
    static Actor systemNow() { return at(Operators::System, Clock::seconds()); }
};

/// The clocks of the elements that one operation has asked about, by NE FDN.
using TimeInfoCache = std::map<std::string, CMOTimeInfo>;

/// What a clear writes into an alarm.
struct Clearing {
    long operatorId;
    long utcTime;
    long neTime;  ///< 0, with a cache: read it off the element's clock.
    long dst;
    long type;
    Actor system;  ///< The library at the time of processing; it also gives automatic acknowledgements.
    TimeInfoCache* cache;

    /// A clear that the library gives by itself, now.
    static Clearing bySystem(long type, TimeInfoCache& cache) {
        const Actor system = Actor::systemNow();
        return {system.operatorId, system.time, 0, system.dst, type, system, &cache};
    }
};

}  // namespace Kofafm
