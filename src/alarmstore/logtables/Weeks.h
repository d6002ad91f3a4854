#pragma once

#include <algorithm>
#include <limits>

/// The weeks of the log tables, counted from 1970. Every function takes any time, and stops at the limits of
/// `long` where a week reaches beyond them.
namespace Kofafm::Week {

inline constexpr long kSecondsPerDay = 86'400;
inline constexpr long kSeconds = 7 * kSecondsPerDay;

/// The last second that 32 bits hold, and the start of the week that it cuts short.
inline constexpr long kLast32BitTime = 2'147'483'647;
inline constexpr long kLast32BitWeek = 2'147'040'000;

/// Times before 1970 count as week 0: negative keys have other meanings.
constexpr long indexOf(long time) {
    return std::max(time, 0L) / kSeconds;
}

constexpr long secondsInto(long time) {
    return (time % kSeconds + kSeconds) % kSeconds;
}

constexpr long startOf(long time) {
    const long passed = secondsInto(time);
    return std::max(time, std::numeric_limits<long>::min() + passed) - passed;
}

/// A time that fits in 32 bits gets an end that does too.
constexpr long endOf(long time) {
    if (time >= kLast32BitWeek && time <= kLast32BitTime) {
        return kLast32BitTime;
    }
    const long left = kSeconds - 1 - secondsInto(time);
    return std::min(time, std::numeric_limits<long>::max() - left) + left;
}

}  // namespace Kofafm::Week
