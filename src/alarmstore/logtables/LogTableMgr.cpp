// CLogTableStrategy: start-up, repair and shutdown.
#include "alarmstore/logtables/LogTableMgr.h"

#include <algorithm>
#include <utility>

#include "alarmstore/logtables/Tries.h"
#include "alarmstore/logtables/Weeks.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/dbbase/DBTools.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

// Brings the registry rows into memory at start-up, repairs them from their tables and writes them
// back at shutdown. init registers the view, reads and sorts the rows, drops missing tables,
// rebuilds marked rows and then drops empty tables. UpdateFlag carries the state between these
// steps and from one run to the next: markForRebuild sets it before records change,
// reBuildTableInfo clears it, and finalize clears it where the row in memory can be relied on.
// After start-up, rebuilding waits until no batch is being written.
TableInfo viewRow() {
    constexpr long kNominalCount = 50'000;
    constexpr long kLast32BitId = 2'147'483'647;
    // PreTableName is neither kWeekTable nor kAbnormalTable, so sortTableInfosToMem puts this row
    // into the chain, where linkChain replaces the name with that of the next older table.
    return {.TotalCount = kNominalCount,
            .MinLogId = 1,
            .MaxLogId = kLast32BitId,
            .MinOccurTime = 1,
            .MaxOccurTime = Week::kLast32BitTime,
            .MinNEOccurTime = 1,
            .MaxNEOccurTime = Week::kLast32BitTime,
            .UpdateFlag = TableInfo::kUpToDate,
            .TableName = Table::CurrentAlarmView,
            .PreTableName = "CurAlmTable"};
}

/// Traces a row's fields after the `leading` values.
template <class... Values>
void traceRow(const char* format, const TableInfo& row, const Values&... leading) {
    FM_TRACE(Failure, format, leading..., row.TableName, row.PreTableName, row.TotalCount, row.MinLogId,
             row.MaxLogId, row.MinOccurTime, row.MaxOccurTime, row.MinNEOccurTime, row.MaxNEOccurTime,
             row.UpdateFlag);
}

// The range only grows: 5 to 9 becomes 5 to 12 for the time 12 and stays as it is for 7.
void widenTo(long time, long& min, long& max) {
    min = std::min(min, time);
    max = std::max(max, time);
}

// A query that fails proves nothing, so the table then counts as still there.
bool isKnownToBeGone(const std::string& table) {
    bool exists = true;
    return CFMDBTools::IsTableExist(table, exists) == FM_SUCCESS && !exists;
}

}  // namespace

// Stores the names only. Until init has read the limit, m_lMaxRecordNum is 0 and isFull would be
// true for every row.
CLogTableStrategy::CLogTableStrategy(int logType, const std::string& prefix)
    : m_strTblPrefix(prefix), m_lLogType(logType) {}

long CLogTableStrategy::init() {
    // Failing to provide the view is traced and does not stop the start.
    if (insertCurAlmTableView() != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::init,insertCurAlmTableView fail");
    }
    CKofaSettingOP::instance()->getLogTableMaxRecordNum(m_lMaxRecordNum);
    if (m_lMaxRecordNum < 1) {
        FM_TRACE(Failure, "CLogTableStrategy::init, recordsPerLogTable is below 1: %d", m_lMaxRecordNum);
        return FM_FAIL;
    }

    std::list<TableInfo> rows;
    if (CFMDBUtil::getTableInfoByType(Table::Registry, m_lLogType, rows) != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::init,CFMDBUtil::getTableInfoByType fail");
        return FM_FAIL;
    }
    // A family without registry rows is a valid start: there is nothing to sort, repair or drop.
    if (rows.empty()) {
        return FM_SUCCESS;
    }
    m_lCurTableCount = static_cast<long>(rows.size());
    if (sortTableInfosToMem(rows) != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::init, sortTableInfosToMem  fail.");
        return FM_FAIL;
    }

    // A failed drop is only traced, and the names of the dropped tables are not needed here.
    // doDropAllEmptyTable takes the locks itself, so init must not hold them.
    const auto drop = [this](DropMode mode) {
        if (TableNames names; doDropAllEmptyTable(mode, kStartUpTask, names) != FM_SUCCESS) {
            FM_TRACE(Failure, "CLogTableStrategy::init, drop empty table fail.");
        }
    };
    // Missing tables go first: a marked row whose table is gone cannot be measured, and
    // refreshTableInfoFromLog would fail the whole start over it.
    drop(MissingTables);
    if (const long status = refreshTableInfoFromLog(); status != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::init,refreshTableInfoFromLog fail:%d", status);
        return status;
    }
    // Emptiness is judged after the refresh, because before it the count of a marked row may be
    // out of date.
    drop(EmptyTables);
    return FM_SUCCESS;
}

long CLogTableStrategy::insertCurAlmTableView() {
    if (m_lLogType != LogType::Alarms) {
        return FM_SUCCESS;
    }
    if (const long status = CFMDBTools::createCurAlmTableView(Table::CurrentAlarmView);
        status != FM_SUCCESS) {
        FM_TRACE(Progress, "insertCurAlmTableView ,create view %s fail", Table::CurrentAlarmView);
        return status;
    }
    grantSelect(Table::CurrentAlarmView);

    long count = 0;
    // The view is created on each start, but its row must be added once; without this count every
    // start would add another.
    if (countRegistryRows(Table::CurrentAlarmView, count) != FM_SUCCESS) {
        FM_TRACE(Failure, "getDBCountByCond fail");
        return FM_FAIL;
    }
    if (count > 0) {
        return FM_SUCCESS;
    }
    const long status = CFMDBUtil::addTableInfoToDB(Table::Registry, m_lLogType, viewRow());
    FM_TRACE(Failure, status == FM_SUCCESS ? "insertCurAlmTableView add table info into DB success"
                                           : "insertCurAlmTableView add table info into DB fail");
    return status;
}

long CLogTableStrategy::countRegistryRows(const std::string& table, long& count) {
    // The name becomes part of the condition's text, where a quote would end the literal early, so
    // only an identifier is let through.
    if (!CFMDBTools::isIdentifier(table)) {
        return FM_FAIL;
    }
    return CFMDBUtil::getDBCountByCond(Table::Registry, " where TableName = '" + table + "' ", count);
}

// Spreads the rows over three kinds of key by their PreTableName: weeks, kAbnormalKey and the
// chain. Chained rows that are marked are measured here already, because linkChain orders them by
// MaxOccurTime and then declares them up to date. Marked rows of the other kinds keep their mark
// for refreshTableInfoFromLog.
long CLogTableStrategy::sortTableInfosToMem(const std::list<TableInfo>& rows) {
    std::list<TableInfo> chained;
    for (TableInfo row : rows) {
        const bool isWeekTable = row.PreTableName == kWeekTable;
        const bool isChained = !isWeekTable && row.PreTableName != kAbnormalTable;
        // A week's table whose row awaits its rebuilding may hold records that were moved to other weeks.
        const bool isToMeasure = isChained ? row.UpdateFlag != TableInfo::kUpToDate && !isView(row)
                                           : isWeekTable && row.UpdateFlag == TableInfo::kMustRebuild;
        // The row of a table that is gone keeps its place until the missing tables are dropped.
        const auto isMeasured = [&] {
            return CFMDBUtil::getTableInfoByTableName(row.TableName, row, true) == FM_SUCCESS ||
                   isKnownToBeGone(row.TableName);
        };
        // A week's table is asked as often as its rebuilding would ask it, and outlasts a passing failure.
        if (isToMeasure && !tryASecondApart(isMeasured, isChained ? 1 : kUsualTries)) {
            FM_TRACE(Failure, "CLogTableStrategy::sortTableInfosToMem get table info error: %s",
                     row.TableName);
            return FM_FAIL;
        }
        if (isChained) {
            chained.push_back(std::move(row));
            continue;
        }
        // A week's table that also holds records of other weeks, moved there or too old for a week of their
        // own, stands under the week of its oldest record: dumps take the oldest records first, and no record
        // of a later week joins it. Its latest record keeps it until that one has expired.
        auto& list = m_logTblInfos[isWeekTable ? Week::indexOf(row.MinOccurTime) : kAbnormalKey];
        const auto isOlder = [&](const TableInfo& other) {
            return getTableId(other.TableName) < getTableId(row.TableName);
        };
        // Inserting before the first older table keeps the ids descending: 5 goes into 7, 4 before
        // the 4, which gives 7, 5, 4. An id below all others finds no older table and goes to the
        // end.
        list.insert(std::ranges::find_if(list, isOlder), row);
    }
    if (chained.empty()) {
        FM_TRACE(Progress, "CLogTableStrategy::sortTableInfosToMem, no old table.");
        return FM_SUCCESS;
    }
    return linkChain(std::move(chained));
}

long CLogTableStrategy::linkChain(std::list<TableInfo> rows) {
    // The view is the newest of all, whatever times the others hold.
    rows.sort([](const TableInfo& left, const TableInfo& right) {
        // Pairs compare their first parts first, and false is less than true, so the view comes
        // last even if a table has a later MaxOccurTime.
        return std::pair(isView(left), left.MaxOccurTime) < std::pair(isView(right), right.MaxOccurTime);
    });
    std::list<TableInfo> changed;
    std::string older;
    for (TableInfo& row : rows) {
        // Only rows whose link or flag changes are written. For tables A and B and the view,
        // oldest first, the links become an empty name, A and B; if the registry says so already
        // and no row is marked, `changed` stays empty.
        if (row.PreTableName != older || row.UpdateFlag != TableInfo::kUpToDate) {
            row.PreTableName = older;
            row.UpdateFlag = TableInfo::kUpToDate;
            changed.push_back(row);
        }
        older = row.TableName;
        // The loop runs from oldest to newest, so pushing to the front leaves the list newest
        // first.
        m_logTblInfos[kChainKey].push_front(row);
    }
    if (CFMDBUtil::updateTableInfosToDB(Table::Registry, m_lLogType, changed) != FM_SUCCESS) {
        FM_TRACE(Failure,
                 "CLogTableStrategy::sortTableInfosToMem updateTableInfosToDB failed! update size: %d",
                 changed.size());
        return FM_FAIL;
    }
    return FM_SUCCESS;
}

// Skips leading blanks, then the prefix and one character after it, and reads the rest as the
// number: with the prefix "ab", " ab_12" gives 12. The prefix is skipped by length and not
// compared. The std::min calls keep a blank or short name from being cut beyond its end, which
// would be undefined.
long CLogTableStrategy::getTableId(const std::string& table) const {
    std::string_view name = table;
    name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
    name.remove_prefix(std::min(m_strTblPrefix.size() + 1, name.size()));
    return StringToLong(name);
}

long CLogTableStrategy::refreshTableInfoFromLog() {
    for (TableInfo& row : rowsOf(m_logTblInfos)) {
        // A table that has only gained records keeps its whole weeks, for the records that are still to come.
        const bool exactTimes = row.UpdateFlag != TableInfo::kOutOfDate;
        if (row.UpdateFlag != TableInfo::kUpToDate && reBuildTableInfo(row, exactTimes) != FM_SUCCESS) {
            FM_TRACE(Failure, "CLogTableStrategy::refreshTableInfoFromLog, rebuild table:%s fail,%d",
                     row.TableName, FM_FAIL);
            return FM_FAIL;
        }
        // A rebuild can take several tries a second apart, so a stop is looked for after each row;
        // it ends init with FM_FAIL.
        if (isServiceStopping()) {
            FM_TRACE(Progress,
                     "CLogTableStrategy::refreshTableInfoFromLog, service is not running,must stop!");
            return FM_FAIL;
        }
    }
    return FM_SUCCESS;
}

long CLogTableStrategy::reBuildTableInfo(TableInfo& row, bool exactTimes) const {
    // The name is copied because `row` itself is handed over to be filled in, and the name is
    // needed again for each try and for the traces.
    const std::string table = row.TableName;
    if (!tryASecondApart(
            [&] { return CFMDBUtil::getTableInfoByTableName(table, row, exactTimes) == FM_SUCCESS; })) {
        FM_TRACE(Failure, "CLogTableStrategy::reBuildTableInfo get table info faile after retry, %s", table);
        if (row.UpdateFlag == TableInfo::kOutOfDate) {
            row.UpdateFlag = TableInfo::kMustRebuild;  // or finalize() would declare it right
        }
        return FM_FAIL;
    }
    // Also when the write fails: it may have been committed, so the next record must mark the row again.
    row.UpdateFlag = TableInfo::kUpToDate;
    if (!writeRow(row)) {
        FM_TRACE(Failure, "CLogTableStrategy::reBuildTableInfo update table info faile after retry, %s",
                 table);
        return FM_FAIL;
    }
    return FM_SUCCESS;
}

bool CLogTableStrategy::writeRow(const TableInfo& row) const {
    return tryASecondApart(
        [&] { return CFMDBUtil::updateTableInfosToDB(Table::Registry, m_lLogType, {row}) == FM_SUCCESS; });
}

long CLogTableStrategy::writeFlag(TableInfo& row, long flag) const {
    const long status = CFMDBUtil::setUpdatedFlagToDB(row.TableName, "UpdateFlag", m_lLogType, flag);
    // Memory follows the registry and never runs ahead of it. If the mark were set here after a
    // failed write, the row would count as marked already and the registry might never learn of
    // it.
    if (status == FM_SUCCESS) {
        row.UpdateFlag = flag;
    }
    return status;
}

long CLogTableStrategy::markForRebuild(const std::string& table, const NameValues& changes) {
    const WriteGuard guard = m_tblInfoLock.write();
    TableInfo* row = findRow(table);
    if (row == nullptr || isView(*row)) {
        return FM_SUCCESS;
    }
    if (const long status = writeFlag(*row, TableInfo::kMustRebuild); status != FM_SUCCESS) {
        return status;
    }
    // The registry needs only the mark: no start succeeds without rebuilding the row.
    for (const auto& [name, value] : changes) {
        // Look-ups by time must find the record under its new time before the rebuild. A row of
        // 1000 to 2000 covers 1000 to 2500 after a change to 2500; the old ends stay, as other
        // records may need them.
        if (name == Column::OccurUtc) {
            widenTo(StringToLong(value), row->MinOccurTime, row->MaxOccurTime);
        } else if (name == Column::OccurTime) {
            widenTo(StringToLong(value), row->MinNEOccurTime, row->MaxNEOccurTime);
        }
    }
    return FM_SUCCESS;
}

long CLogTableStrategy::updateLogTableInfo(const TableNames& tables) {
    // Batches raise counts in these rows, so a rebuild beside one could overwrite a count with a
    // figure that lacks its records.
    const BetweenBatches guard(*this);
    for (const std::string& table : tables) {
        TableInfo* row = findRow(table);
        if (row == nullptr || isView(*row)) {
            continue;
        }
        if (reBuildTableInfo(*row, true) == FM_SUCCESS) {
            FM_TRACE(Progress, "CLogTableStrategy::updateLogTableInfo, reBuildTableInfo succ. table : %s",
                     table);
        } else {
            FM_TRACE(Failure, "CLogTableStrategy::updateLogTableInfo, reBuildTableInfo failed. table : %s",
                     table);
        }
    }
    return FM_SUCCESS;
}

long CLogTableStrategy::finalize() {
    const BetweenBatches guard(*this);
    FM_TRACE(Progress, "CLogTableStrategy::finalize, Total size : %d", m_logTblInfos.size());
    std::list<TableInfo> changed;
    for (TableInfo& row : rowsOf(m_logTblInfos)) {
        traceRow(
            "CLogTableStrategy::finalize, tableName:%s,preTable:%s,count:%d,minId:%d, maxId:%d,minUtc:%d,maxUtc:%d,minNETime:%d,maxNETime%d,Update:%d",
            row);
        // Memory does not know what a row that awaits its rebuilding should say: that one keeps its mark.
        if (row.UpdateFlag == TableInfo::kOutOfDate) {
            // Only the row in memory is cleared at this point. If the write below fails, the
            // registry still has its mark and the next start rebuilds the row.
            row.UpdateFlag = TableInfo::kUpToDate;
            changed.push_back(row);
        }
    }
    if (CFMDBUtil::updateTableInfosToDB(Table::Registry, m_lLogType, changed) != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::finalize, updateTableInfosToDB failed! update size:%d",
                 changed.size());
    }
    return FM_SUCCESS;
}

void CLogTableStrategy::outPutTableInfo() const {
    const ReadGuard guard = m_tblInfoLock.read();
    FM_TRACE(Failure, "CLogTableStrategy::outPutTableInfo, m_lCurTableCount : %d, total alarm count : %d.",
             m_lCurTableCount, getTotalLogCountImpl());
    for (const auto& [key, rows] : m_logTblInfos) {
        for (const TableInfo& row : rows) {
            // The key is passed last but traced first, as the typeId at the head of the format
            // expects.
            traceRow(
                "CLogTableStrategy::outPutTableInfo, typeId:%d, tableName:%s,preTable:%s,count:%d,minId:%d, maxId:%d,minUtc:%d,maxUtc:%d,minNETime:%d,maxNETime%d,Update:%d",
                row, key);
        }
    }
}

}  // namespace Kofafm
