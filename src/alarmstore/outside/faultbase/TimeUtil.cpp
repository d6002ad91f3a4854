/*
 * Converts between UTC seconds, local times and the digit form of dates, and packs two
 * daylight-saving offsets into one value. Offsets are in seconds and are added to UTC. The
 * server's come from the C library, an element's from the Receiver, with the server's as the
 * fallback. Sums saturate, so an extreme time ends up outside the calendar instead of overflowing.
 */
#include "alarmstore/outside/faultbase/TimeUtil.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/sysutil/Clock.h"
#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {
namespace {

namespace chrono = std::chrono;

constexpr long secondsAtStartOf(chrono::year year) {
    return chrono::sys_seconds(chrono::sys_days(year / chrono::January / 1)).time_since_epoch().count();
}

/// Whether the year of a time has at most four digits.
constexpr bool isInCalendar(long seconds) {
    return seconds >= secondsAtStartOf(chrono::year(1)) && seconds < secondsAtStartOf(chrono::year(10'000));
}

// Limits the left operand first, so that the addition itself cannot overflow: five below the
// maximum plus 10 gives the maximum.
long saturatingSum(long left, long right) {
    using Limits = std::numeric_limits<long>;
    return right > 0 ? std::min(left, Limits::max() - right) + right
                     : std::max(left, Limits::min() - right) + right;
}

/// (2026, 1, 4) as 20260104.
long digitsOf(long first, long second, long third) {
    constexpr long kTwoDigits = 100;
    return (first * kTwoDigits + second) * kTwoDigits + third;
}

std::tm serverTimeAt(std::time_t utcSeconds) {
    std::tm local{};
    localtime_r(&utcSeconds, &local);
    return local;
}

/// The C library does not say what daylight-saving time adds, so this looks back for a month without it.
long standardOffsetAt(long utcSeconds) {
    // An average month is exactly a twelfth of an average year, so the loop makes twelve tries. In
    // July, with a summer offset of 7200, it goes back to a month at 3600. If all twelve have
    // daylight-saving time, the offset at the given time is answered as it is.
    constexpr long kMonth = chrono::seconds(chrono::months(1)).count();
    constexpr long kYear = chrono::seconds(chrono::years(1)).count();
    for (long back = 0; back < kYear; back += kMonth) {
        if (const std::tm local = serverTimeAt(utcSeconds - back); local.tm_isdst <= 0) {
            return local.tm_gmtoff;
        }
    }
    return serverTimeAt(utcSeconds).tm_gmtoff;
}

// A daylight-saving value has the server's offset in its low bits, and the element's above them.
using DstPart = std::int16_t;
// Both parts are signed 16-bit numbers, so each offset must stay within about nine hours either
// way.
constexpr long kElementUnit = 1L << 16;

}  // namespace

long QZFMTimeUtil::GetSvrCurrentDstOffset(long utcSeconds) {
    if (!isInCalendar(utcSeconds)) {
        return 0;
    }
    const std::tm local = serverTimeAt(utcSeconds);
    return local.tm_isdst > 0 ? local.tm_gmtoff - standardOffsetAt(utcSeconds) : 0;
}

void QZFMTimeUtil::Seconds2Time(long seconds, long& date, long& time) {
    if (!isInCalendar(seconds)) {
        date = time = 0;
        return;
    }
    const chrono::sys_seconds moment{chrono::seconds(seconds)};
    // Rounds down before 1970 too: -1 gives 19691231 and 235959. A time has no leading zeros, so
    // 01:01:01 becomes 10101.
    const auto midnight = chrono::floor<chrono::days>(moment);
    const chrono::year_month_day day(midnight);
    const chrono::hh_mm_ss clock(moment - midnight);
    date = digitsOf(static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                    static_cast<unsigned>(day.day()));
    time = digitsOf(clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

void QZFMTimeUtil::UTCSeconds2Time(long utcSeconds, long dstOffset, long& date, long& time) {
    // Takes the standard offset in force now, not the one at utcSeconds; daylight-saving time is
    // up to the caller. A saturated sum yields zeros for date and time.
    const long offset = saturatingSum(CSysAttr::Instance()->GetSvrTimeZone(), dstOffset);
    Seconds2Time(saturatingSum(utcSeconds, offset), date, time);
}

long QZFMTimeUtil::TolmDstOffset(long elementOffset, long serverOffset) {
    return static_cast<DstPart>(elementOffset) * kElementUnit + static_cast<DstPart>(serverOffset);
}

void QZFMTimeUtil::TolmDstOffset(long value, long& elementOffset, long& serverOffset) {
    serverOffset = static_cast<DstPart>(value);
    // The server's part is taken off first because a negative one borrows from the upper bits:
    // 3600 and -1800 are stored as 235927800, which would divide to 3599 rather than 3600.
    elementOffset = saturatingSum(value, -serverOffset) / kElementUnit;
}

QZFMTimeCondMgr* QZFMTimeCondMgr::instance() {
    return &immortal<QZFMTimeCondMgr>();
}

long QZFMTimeCondMgr::NETimeZone(const std::string& neFdn) const {
    const auto zone = Receiver::installed()->elementTimeZone(neFdn);
    return zone ? zone->standardOffset : CSysAttr::Instance()->GetSvrTimeZone();
}

void QZFMTimeCondMgr::GetNECurrentTime(const std::string& neFdn, long utcSeconds, CMOTimeInfo& info) const {
    auto zone = Receiver::installed()->elementTimeZone(neFdn);
    if (!zone) {
        // The server's daylight-saving time is taken at the moment asked for, while its standard
        // offset is the present one.
        zone = {CSysAttr::Instance()->GetSvrTimeZone(), QZFMTimeUtil::GetSvrCurrentDstOffset(utcSeconds)};
    }
    info = {saturatingSum(utcSeconds, saturatingSum(zone->standardOffset, zone->dstOffset)), zone->dstOffset};
}

CSysAttr* CSysAttr::Instance() {
    return &immortal<CSysAttr>();
}

long CSysAttr::GetSvrTimeZone() const {
    return standardOffsetAt(Clock::seconds());
}

std::string FormatTimeZone(long offset) {
    // Cuts off odd seconds towards zero, so -59 prints as UTC+00:00. The parts carry no sign of
    // their own: -12600 gives UTC-03:30.
    const chrono::hh_mm_ss parts(chrono::duration_cast<chrono::minutes>(chrono::seconds(offset)));
    return fmt::format("UTC{}{:02}:{:02}", parts.is_negative() ? '-' : '+', parts.hours().count(),
                       parts.minutes().count());
}

}  // namespace Kofafm
