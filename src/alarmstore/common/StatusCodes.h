#pragma once

namespace Kofafm {

// Operations that can fail answer one of these; batch operations also file ids under them (see ErrSeq).
inline constexpr long FM_SUCCESS = 33000;
inline constexpr long FM_PART_SUCCESS = 33001;       ///< Done for some of the items only.
inline constexpr long FM_FAIL = 33002;               ///< Database error, stopping service, refused input.
inline constexpr long FM_QUERY_MAX_REACHED = 33003;  ///< A query stopped at the caller's maximum.
inline constexpr long FM_PARAM_ERROR = 33021;
inline constexpr long FM_OPEN_FILE_ERROR = 33025;
inline constexpr long FM_ALARM_NOT_FOUND = 33051;  ///< Not in memory, or in no log table's id range.
inline constexpr long FM_ALREADY_ACKED = 33052;
inline constexpr long FM_ALREADY_CLEARED = 33053;
inline constexpr long FM_CANNOT_UNACK = 33054;  ///< Not acknowledged, or cleared already.
inline constexpr long FM_LIST_ALREADY_LOCKED = 33060;
inline constexpr long FM_LIST_ALREADY_UNLOCKED = 33061;
inline constexpr long FM_ACKED_LIST_NOT_LOCKABLE = 33062;
inline constexpr long FM_LIST_LOCKED = 33063;  ///< The alarm represents a locked list.
inline constexpr long FM_NO_MO_RIGHT = 33101;
inline constexpr long FM_LOGID_NOT_FOUND = 33405;  ///< Missing from a result, or no source alarm.
inline constexpr long FM_OVER_LIMIT_OR_BUSY = 33911;
inline constexpr long FM_NO_LOG_TABLE = 33912;          ///< The log family has no table yet.
inline constexpr long FM_MATCH_REPEATED_FAULT = 34004;  ///< The stored fault must be cleared first.
inline constexpr long FM_MATCH_BUFFERED_CLEAR = 34005;  ///< A clear was already waiting for this fault.
inline constexpr long FM_DB_OPERATE_ERROR = 35910;      ///< The table-id counter could not be read.

/// No id could be allocated. As a match strategy: let the record choose.
inline constexpr long FM_INVALID_ID = -99999;

}  // namespace Kofafm
