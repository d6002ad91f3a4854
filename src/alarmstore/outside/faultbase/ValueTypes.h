#pragma once

#include <compare>
#include <list>
#include <string>
#include <vector>

namespace Kofasm {

/// Who is asking, for the rights check. Only the host knows what its value means.
struct SecurityToken {
    std::string value;
};

}  // namespace Kofasm

namespace Kofafm {

struct FMNameValue_t {
    std::string name;
    std::string value;

    bool operator==(const FMNameValue_t&) const = default;
};

using NameValues = std::list<FMNameValue_t>;

/// An attribute change: these columns of these alarms take these values.
struct AlarmAttribute_t {
    std::list<long> logIds;
    NameValues changes;
};

/// What clear matching remembers of an uncleared fault.
struct FaultMatchInfo_t {
    std::string key;
    long alarmId = 0;
    long preLogId = 0;
    long logId = 0;
    long occurUtcTime = 0;
    long strategy = 0;
};

/// The registry's row for one log table. The fields are named by their columns.
struct TableInfo {
    // Values of UpdateFlag.
    static constexpr long kOutOfDate = 0;  ///< The table has gained records since the row was written.
    static constexpr long kUpToDate = 1;
    static constexpr long kMustRebuild = 2;  ///< Records are being deleted from the table.

    long TotalCount = 0;
    long MinLogId = 0;
    long MaxLogId = 0;
    long MinOccurTime = 0;
    long MaxOccurTime = 0;
    long MinNEOccurTime = 0;
    long MaxNEOccurTime = 0;
    long UpdateFlag = kOutOfDate;
    long AutoAckFlag = 0;
    std::string TableName;
    std::string PreTableName;

    bool operator==(const TableInfo&) const = default;
};

/// A kind of alarm.
struct AlarmInfo_t {
    long groupId = 0;
    long alarmId = 0;

    auto operator<=>(const AlarmInfo_t&) const = default;
};

struct Explanation {
    std::string cause;
    std::string advice;
};

/// A client's login.
struct ClientOPInfo_t {
    std::string userName;
    std::string loginId;
};

/// Offsets from UTC, in seconds.
struct TimeZone {
    long standardOffset = 0;
    long dstOffset = 0;  ///< What daylight-saving time adds at present.
};

/// The time on a network element's clock.
struct CMOTimeInfo {
    long time = 0;
    long dstOffset = 0;
};

/// What the statistics hold about one alarm list.
struct StatusAlm_t {
    long logId = 0;
    signed char severity = 0;
    long status = 0;  ///< An AlarmStatus.
    long operateTimes = 0;
    std::string neFdn;
    std::string fdn;
    std::string linkFdn;
};

/// The alarms of one board, counted at (status - 1) * number of severities + (severity - 1).
struct boardStatInfo_t {
    std::string fdn;
    std::vector<long> counters;
};

}  // namespace Kofafm
