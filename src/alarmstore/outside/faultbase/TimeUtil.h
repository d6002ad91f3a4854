#pragma once

#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"

namespace Kofafm {

/// Calendar arithmetic. A date is the number YYYYMMDD and a time of day the number HHMMSS; offsets are in
/// seconds. Times that no calendar holds give the date and time 0.
class ALARMSTORE_PLATFORM_API QZFMTimeUtil {
public:
    /// What daylight-saving time adds on the server at that moment.
    static long GetSvrCurrentDstOffset(long utcSeconds);

    /// A time on an element's clock, which is local already.
    static void Seconds2Time(long seconds, long& date, long& time);
    /// A UTC time in the server's zone, with the given daylight-saving offset.
    static void UTCSeconds2Time(long utcSeconds, long dstOffset, long& date, long& time);

    /// The daylight-saving value of an occurrence or a clear holds the element's offset and the server's. A
    /// plain offset is such a value too: the server's alone.
    static long TolmDstOffset(long elementOffset, long serverOffset);
    static void TolmDstOffset(long value, long& elementOffset, long& serverOffset);
};

/// The clocks of the network elements, as the Receiver gives them.
class ALARMSTORE_PLATFORM_API QZFMTimeCondMgr {
public:
    static QZFMTimeCondMgr* instance();

    long NETimeZone(const std::string& neFdn) const;
    void GetNECurrentTime(const std::string& neFdn, long utcSeconds, CMOTimeInfo& info) const;
};

class ALARMSTORE_PLATFORM_API CSysAttr {
public:
    static CSysAttr* Instance();

    /// The server's standard offset from UTC.
    long GetSvrTimeZone() const;
};

/// An offset from UTC as "UTC+08:00".
ALARMSTORE_PLATFORM_API std::string FormatTimeZone(long offset);

}  // namespace Kofafm
