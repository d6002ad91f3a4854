#pragma once

#include <atomic>
#include <list>
#include <map>
#include <ranges>
#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/common/ErrSeq.h"
#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/alarmsql/AlarmLogQuery.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"
#include "alarmstore/outside/sysutil/FairLock.h"

namespace Kofafm {

/// The families of log tables, as the registry numbers them.
namespace LogType {
inline constexpr int Alarms = 1;
inline constexpr int Events = 2;
}  // namespace LogType

/// The first argument of getAlmTime that asks for the earliest time; any other asks for the latest.
inline constexpr long kEarliestTime = 1;

using AlarmsByTable = std::map<std::string, AlarmHandles>;
using TableNames = std::list<std::string>;
using TextMap = std::map<std::string, std::string>;

/// One family of rotating log tables: its rows of the registry, the table that each record goes to, the
/// tables that a query must read, and those that may leave. Thread-safe once init() has answered.
///
/// No record gets out of reach, wherever the process is killed: before a record is inserted, its table's row
/// in the registry is marked as out of date, and the next start rebuilds every marked row from its table.
///
/// The alarm log also has a row for the current-alarm view. Look-ups take it to cover every time and every
/// positive log id; it is never written to, rebuilt, dropped or handed over.
class ALARMSTORE_API CLogTableStrategy {
public:
    CLogTableStrategy(int logType, const std::string& prefix);
    CLogTableStrategy(const CLogTableStrategy&) = delete;
    CLogTableStrategy& operator=(const CLogTableStrategy&) = delete;

    // ---- Start-up, repair and shutdown.

    /// Reads and repairs the registry, and drops empty tables. After FM_FAIL, which is also the answer to
    /// a `recordsPerLogTable` below 1, the object is of no use.
    long init();
    /// Writes the out-of-date rows back, which spares the next start their rebuilding. Always FM_SUCCESS.
    long finalize();
    /// To be called before a table's records are deleted or get `changes`, in one batch with that. Until it
    /// is rebuilt the row stays marked, also across finalize(), and covers the occurrence times in `changes`
    /// too.
    long markForRebuild(const std::string& table, const NameValues& changes = {});
    /// Rebuilds the rows of these tables. Always FM_SUCCESS: what fails is left to the next start.
    long updateLogTableInfo(const TableNames& tables);
    void outPutTableInfo() const;

    // ---- Allocation.

    /// Whoever writes a batch holds this from before allocateLogTables until after rollbackLogCount.
    /// Meanwhile no row is rebuilt and no table leaves; other batches and look-ups go on. A call that waits
    /// to do either holds new batches back, so a thread begins one batch at a time.
    [[nodiscard]] ReadGuard beginBatch() { return m_batchLock.read(); }
    /// Gives each record its table, creating tables as needed, and counts it there. Empty handles are passed
    /// over. On FM_FAIL `byTable` is empty and no count stays raised.
    long allocateLogTables(const AlarmHandles& alarms, AlarmsByTable& byTable);
    /// Takes back the counts of records that were allocated and not written.
    long rollbackLogCount(const std::map<std::string, long>& failed);
    /// Lets the users named in the settings read a table. Failures are only traced.
    static void grantSelect(const std::string& table);

    // ---- Look-ups. An end of a time range that is 0 is open.

    /// The rows whose range of UTC times meets [start, end]. An open end is set to the family's own.
    long getLogTblInfosByTimeRange(long& start, long& end, std::list<TableInfo>& rows) const;
    /// Appends the tables that cover a range, newest first. FM_FAIL for an unknown TimeType.
    long getLogTableNames(long timeType, long start, long end, TableNames& names) const;
    /// The rows, as texts, that the conditions "timeType", "startTime" and "endTime" select; FM_FAIL for
    /// others.
    long getLogTableInfos(const NameValues& conditions, std::list<TextMap>& infos) const;
    /// Every row, newest first.
    long getLogTableInfos(std::list<TableInfo>& rows) const;
    /// Every table, oldest first; FM_NO_LOG_TABLE when there is none.
    long getAllLogTables(TableNames& names) const;
    /// Adds each id to every table whose range holds it, or else to `errSeq` under FM_ALARM_NOT_FOUND.
    long getTableByLogIds(const std::list<long>& logIds, LogIdsByTable& byTable, ErrSeq& errSeq) const;
    /// Where the family's time ranges begin (kEarliestTime) or end; 0 and 0 without a table.
    long getAlmTime(long which, long timeType, long& date, long& time) const;
    /// FM_FAIL without a table.
    long getMinCsn(long& minCsn) const;
    long getTotalLogCount() const;

    /// The one parameter is "logTableCount", the most records of a table. FM_PARAM_ERROR for a value below 1.
    long setParams(const TextMap& params);
    long getParams(TextMap& params) const;

    // ---- Tables that leave. One that is handed over stays in the database, named by the name/value row
    // TASK_TABLE, for the host's dump task. On FM_FAIL the tables in `names` may or may not have left: the
    // next call that needs to know asks the registry, and no record is allocated until that has answered.

    enum DropMode : long { EmptyTables = 0, MissingTables = 1 };

    /// The next form, with the conditions "timeType", "expireTime", "wantDumpPercent" and "szTaskName".
    long getLogTablesToDrop(const NameValues& conditions, TableNames& names);
    /// Hands over the tables that end at or before `expireTime` or, when that is 0, the oldest ones until
    /// they hold more than `percent` of the records. The time type must be TimeType::Server.
    long getLogTablesToDrop(long timeType, long expireTime, long percent, const std::string& task,
                            TableNames& names);
    /// Hands over the empty tables, and appends their names. The task "LogTableMgr_init" drops them instead,
    /// which fails at once beside a backup.
    long dropAllEmptyTable(const std::string& task, TableNames& names);

    /// These two append what getLogTablesToDrop would choose, and change nothing; but the first also names a
    /// chained table that is the family's only one. `*relinked` is null, or a copy of the row that would then
    /// end the chain, good until this thread's next choice. Always FM_SUCCESS.
    long getOldestTableByExpireTime(long expireTime, TableNames& names, TableInfo** relinked);
    long getOldestTablesByThreshold(long percent, TableNames& names, TableInfo** relinked);
    /// These two hand over or drop the named tables, in the registry and in memory. FM_FAIL, with no change,
    /// unless each is a table of the family and, for a drop, is as its DropMode says. Even the last table may
    /// go. The chain is relinked from memory and not from `relinked`, whose rows may be stale by now.
    long updateSaveAndDropTableInfo(const std::string& task, const std::list<TableInfo>& relinked,
                                    const TableNames& names);
    long updateAndDropEmptyTableInfo(long mode, const std::list<TableInfo>& relinked,
                                     const TableNames& names);

protected:
    /// dropAllEmptyTable for either DropMode. Takes the locks itself.
    long doDropAllEmptyTable(long mode, const std::string& task, TableNames& names);
    long getLogTableInfos(long timeType, long& start, long& end, std::list<TableInfo>& rows) const;
    long getAllTableInfos(std::list<TextMap>& infos) const;
    long getTableInfoByName(const std::string& table, TableInfo& row) const;

private:
    /// The rows by key: the index of a week, or one of the two below. Each list is newest first, and never
    /// empty.
    using Rows = std::map<long, std::list<TableInfo>>;
    /// Tables for records that are dated far in the future.
    static constexpr long kAbnormalKey = -1;
    /// The view, and older tables that take no more records; each row names the next as its PreTableName.
    static constexpr long kChainKey = -2;

    // The PreTableName of the rows that are not chained.
    static constexpr char kWeekTable[] = "NewTable";
    static constexpr char kAbnormalTable[] = "AbnomalTable";

    /// The task whose tables are dropped at once instead of being handed over.
    static constexpr char kStartUpTask[] = "LogTableMgr_init";

    /// Waits for the batches that are being written, without holding up look-ups, and then has the rows
    /// alone.
    struct BetweenBatches {
        explicit BetweenBatches(CLogTableStrategy& strategy)
            : noBatch(strategy.m_batchLock.write()), rows(strategy.m_tblInfoLock.write()) {}

        WriteGuard noBatch;
        WriteGuard rows;
    };

    /// Every row of a range of keys with their lists.
    template <class Keys>
    static auto rowsOf(Keys&& keys) {
        return std::forward<Keys>(keys) | std::views::values | std::views::join;
    }
    static bool isView(const TableInfo& row) { return row.TableName == Table::CurrentAlarmView; }
    static long countRegistryRows(const std::string& table, long& count);
    /// Locks the rows for a look-up, without those that have left unnoticed.
    [[nodiscard]] ReadGuard readSettledRows() const;
    long previewChoice(void (CLogTableStrategy::*take)(long, TableNames&), long limit, TableNames& names,
                       TableInfo** relinked);

    // The callers of all that follows hold m_tblInfoLock, or are init().

    const TableInfo* findRow(const std::string& table) const;
    TableInfo* findRow(const std::string& table);
    long getTotalLogCountImpl() const;
    long writeFlag(TableInfo& row, long flag) const;
    bool writeRow(const TableInfo& row) const;

    long insertCurAlmTableView();
    long sortTableInfosToMem(const std::list<TableInfo>& rows);
    long linkChain(std::list<TableInfo> rows);
    long refreshTableInfoFromLog();
    long reBuildTableInfo(TableInfo& row, bool exactTimes) const;
    long getTableId(const std::string& table) const;

    static long keyOf(const AlmRecord_t& alarm, long now);
    bool isFull(const TableInfo& row) const { return row.TotalCount >= m_lMaxRecordNum; }
    long allocateLogTable(const AlmRecord_t& alarm, long key);
    long updateTableInfoByAlarm(const AlmRecord_t& alarm, TableInfo& row) const;
    long createNewTableInfo(const AlmRecord_t& alarm, long key);
    long getNewLogTableName(std::string& name);
    long getNewTableIdFromDB(long& id);
    long createNewLogTable(const std::string& name) const;
    void decreaseLogCountByAlarms(const AlarmsByTable& byTable);

    long tablesLeft(const TableNames& chosen) const;
    const TableInfo* oldestOf(long key) const;
    long takeOldest(long key, TableNames& names);
    std::list<TableInfo> endChain();
    void takeByExpireTime(long expireTime, TableNames& names);
    void takeByThreshold(long percent, TableNames& names);
    long findTablesToDrop(long mode, TableNames& names);
    void removeRow(const std::string& table, std::list<TableInfo>& relinked);
    std::list<TableInfo> removeRows(const TableNames& tables);

    long commitDrop(long mode, const std::list<TableInfo>& relinked, const TableNames& names) const;
    long commitHandOver(const std::string& task, const std::list<TableInfo>& relinked,
                        const TableNames& names) const;
    long concludeRemoval(long status, const TableNames& names, Rows& before);
    long settleDoubt();

    const std::string m_strTblPrefix;
    const long m_lLogType;

    // The locks are taken in the order in which they stand here.
    FairLock m_batchLock;

    mutable FairLock m_tblInfoLock;
    /// A row that is not up to date here is never up to date in the registry, so it need not be marked again.
    Rows m_logTblInfos;
    long m_lCurTableCount = 0;
    long m_lMaxRecordNum = 0;
    /// The tables of the last removal, if it failed: its commit may have happened all the same.
    TableNames m_doubtfulTables;
    std::atomic<bool> m_isInDoubt = false;  ///< Whether there are any; read without the lock.

    ACE_RW_Thread_Mutex m_tblIdLock;
};

}  // namespace Kofafm
