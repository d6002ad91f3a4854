#pragma once

/// The tables with fixed names.
namespace Kofafm::Table {

inline constexpr char CurrentAlarms[] = "tbl_cur_alm";
/// Shows the finished alarms of the current table: history that has not moved yet.
inline constexpr char CurrentAlarmView[] = "tbl_alm_log_2000000000";
inline constexpr char CurrentAlarmViewCondition[] = "IsCleared = 1 and IsConfirmed = 1";
/// The layout tables of the two log families. They stay empty; the records lie in PREFIX_1, PREFIX_2 ...
inline constexpr char AlarmLog[] = "tbl_alm_log";
inline constexpr char EventLog[] = "tbl_event_log";
inline constexpr char Registry[] = "tbl_log_table_info";
inline constexpr char NameValues[] = "tbl_fm_name_value";
inline constexpr char FdnDirectory[] = "tbl_fdn";         ///< Id (key), Fdn
inline constexpr char ReservedIds[] = "tbl_reserved_id";  ///< IdType (key), LastId
/// Filled by other parts of the service.
inline constexpr char Correlations[] = "tbl_alm_corr";                  ///< Csn (key), CorrId
inline constexpr char IntermittentCounts[] = "tbl_intermittent_count";  ///< Csn, TableName, OccurCount

}  // namespace Kofafm::Table
