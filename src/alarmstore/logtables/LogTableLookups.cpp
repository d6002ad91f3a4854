// CLogTableStrategy: which tables cover a time or hold an id, and what the registry says about them.
#include <algorithm>
#include <limits>
#include <utility>

#include "alarmstore/logtables/LogTableMgr.h"
#include "alarmstore/outside/faultbase/TimeUtil.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

// Answers look-ups from the registry rows that the object holds in memory. Most of them take a
// guard from readSettledRows, walk the rows with rowsOf and hand back copies, which stay usable
// once the guard is gone. The look-ups for the tables of a time range end in the one
// getLogTableInfos that takes a time type with two ends, which also fills in open ends. setParams
// and getParams share m_lMaxRecordNum with isFull under the row lock.
constexpr char kRecordsPerTable[] = "logTableCount";

/// Both ends are included.
struct Span {
    long first;
    long last;
};

// Every time type other than Element gives the UTC pair, so a caller that must refuse unknown
// types has to check first.
Span timesOf(const TableInfo& row, long timeType) {
    return timeType == TimeType::Element ? Span{row.MinNEOccurTime, row.MaxNEOccurTime}
                                         : Span{row.MinOccurTime, row.MaxOccurTime};
}

/// From the first to the last time of at least one row.
template <class Rows>
Span timesOfAll(Rows&& rows, long timeType) {
    // The inverted start value lets the first row set both ends: rows of 5 to 9 and 7 to 12 make
    // it 5 to 9, then 5 to 12. Without a row it would be returned inverted, so the callers test
    // for an empty registry first.
    Span all{std::numeric_limits<long>::max(), std::numeric_limits<long>::min()};
    for (const TableInfo& row : rows) {
        const Span times = timesOf(row, timeType);
        all = {std::min(all.first, times.first), std::max(all.last, times.last)};
    }
    return all;
}

TextMap changeTableInfo2MapInfo(const TableInfo& row) {
    return {{"preTableName", row.PreTableName},
            {"tableName", row.TableName},
            {"curCount", LongToString(row.TotalCount)},
            {"minLogId", LongToString(row.MinLogId)},
            {"maxLogId", LongToString(row.MaxLogId)},
            {"minUTCTime", LongToString(row.MinOccurTime)},
            {"maxUTCTime", LongToString(row.MaxOccurTime)},
            {"minNETime", LongToString(row.MinNEOccurTime)},
            {"maxNETime", LongToString(row.MaxNEOccurTime)},
            {"updateFlag", LongToString(row.UpdateFlag)}};
}

}  // namespace

// ---- By time

long CLogTableStrategy::getLogTableInfos(long timeType, long& start, long& end,
                                         std::list<TableInfo>& rows) const {
    if (!TimeType::isValid(timeType)) {
        FM_TRACE(Failure, "CLogTableStrategy::getLogTableInfos, lTimeType  fail,  %d", timeType);
        return FM_FAIL;
    }
    const ReadGuard guard = readSettledRows();
    rows.clear();
    // A family without rows counts as success and leaves `start` and `end` as they came, since
    // there is no span to fill them from.
    if (m_logTblInfos.empty()) {
        FM_TRACE(Failure, "CLogTableStrategy::getLogTableInfos, no table info; m_logTblInfos is null.");
        return FM_SUCCESS;
    }
    const Span all = timesOfAll(rowsOf(m_logTblInfos), timeType);
    // Both are the caller's variables, so an open end comes back filled in. With rows of 100 to
    // 300 and 400 to 900, a call with 0 and 500 goes on with 100 and 500.
    start = start == 0 ? all.first : start;
    end = end == 0 ? all.last : end;
    for (const TableInfo& row : rowsOf(m_logTblInfos | std::views::reverse)) {
        const Span times = timesOf(row, timeType);
        // Two closed ranges meet when each begins no later than the other ends. A row of 100 to
        // 200 is taken for 200 to 300, as 100 <= 300 and 200 <= 200, but not for 201 to 300. The
        // view is taken whatever its times say.
        if (isView(row) || (times.first <= end && start <= times.last)) {
            rows.push_back(row);
        }
    }
    return FM_SUCCESS;
}

long CLogTableStrategy::getLogTblInfosByTimeRange(long& start, long& end, std::list<TableInfo>& rows) const {
    return getLogTableInfos(TimeType::Utc, start, end, rows);
}

// `start` and `end` are copies here, so the ends that get filled in do not reach the caller.
long CLogTableStrategy::getLogTableNames(long timeType, long start, long end, TableNames& names) const {
    std::list<TableInfo> rows;
    const long status = getLogTableInfos(timeType, start, end, rows);
    std::ranges::transform(rows, std::back_inserter(names), &TableInfo::TableName);
    return status;
}

long CLogTableStrategy::getLogTableInfos(const NameValues& conditions, std::list<TextMap>& infos) const {
    const FuncTraceWrapper scope("CLogTableStrategy::getLogTableInfos");
    if (conditions.empty()) {
        return getAllTableInfos(infos);
    }
    timeRange_t range;
    for (const auto& [name, value] : conditions) {
        if (name == "timeType") {
            range.timeType = StringToLong(value);
        } else if (name == "startTime") {
            range.startTime = StringToLong(value);
        } else if (name == "endTime") {
            range.endTime = StringToLong(value);
        } else {
            // One unknown name fails the whole call before a row is read, and `infos` is left
            // untouched.
            FM_TRACE(Failure, "CLogTableStrategy::getLogTableInfos cond error:%s", name);
            return FM_FAIL;
        }
    }
    std::list<TableInfo> rows;
    const long status = getLogTableInfos(range.timeType, range.startTime, range.endTime, rows);
    std::ranges::transform(rows, std::back_inserter(infos), changeTableInfo2MapInfo);
    return status;
}

long CLogTableStrategy::getAlmTime(long which, long timeType, long& date, long& time) const {
    const ReadGuard guard = readSettledRows();
    if (m_logTblInfos.empty()) {
        date = time = 0;
        FM_TRACE(Failure, "CLogTableStrategy::getAlmTime no data ");
        return FM_SUCCESS;
    }
    const Span all = timesOfAll(rowsOf(m_logTblInfos), timeType);
    const long seconds = which == kEarliestTime ? all.first : all.last;
    if (timeType == TimeType::Element) {
        QZFMTimeUtil::Seconds2Time(seconds, date, time);
    } else {
        QZFMTimeUtil::UTCSeconds2Time(seconds, QZFMTimeUtil::GetSvrCurrentDstOffset(seconds), date, time);
    }
    FM_TRACE(Progress, "CLogTableStrategy::getAlmTime, date:%d, time:%d", date, time);
    return FM_SUCCESS;
}

// ---- By log id

long CLogTableStrategy::getTableByLogIds(const std::list<long>& logIds, LogIdsByTable& byTable,
                                         ErrSeq& errSeq) const {
    const ReadGuard guard = readSettledRows();
    for (const long logId : logIds) {
        bool isFound = false;
        for (const TableInfo& row : rowsOf(m_logTblInfos)) {
            // The search goes on after a hit because ranges may overlap, so one id can be listed
            // under several tables. For the view just the lower end counts: a row that starts at 1
            // takes id 1 and all above it, but not 0.
            if (row.MinLogId <= logId && (logId <= row.MaxLogId || isView(row))) {
                byTable[row.TableName].push_back(logId);
                isFound = true;
            }
        }
        if (!isFound) {
            // An id without a table does not fail the call: the caller has to look into `errSeq`,
            // as the status stays FM_SUCCESS.
            addToErrSeq(errSeq, logId, FM_ALARM_NOT_FOUND);
            FM_TRACE(Progress, "CLogTableStrategy::getTableByLogIds, Can't find LogId in Log Table: %d",
                     logId);
        }
    }
    return FM_SUCCESS;
}

long CLogTableStrategy::getMinCsn(long& minCsn) const {
    const ReadGuard guard = readSettledRows();
    if (m_logTblInfos.empty()) {
        FM_TRACE(Failure, "CLogTableStrategy::getMinCsn, m_logTblInfos is empty.");
        return FM_FAIL;
    }
    // The minimum of an empty range is undefined, which the test above rules out.
    minCsn = std::ranges::min(rowsOf(m_logTblInfos) | std::views::transform(&TableInfo::MinLogId));
    return FM_SUCCESS;
}

// ---- By name, and all rows

const TableInfo* CLogTableStrategy::findRow(const std::string& table) const {
    for (const TableInfo& row : rowsOf(m_logTblInfos)) {
        if (row.TableName == table) {
            return &row;
        }
    }
    return nullptr;
}

TableInfo* CLogTableStrategy::findRow(const std::string& table) {
    // std::as_const picks the const overload; without it this function would call itself for ever.
    // Casting the const away is legal because the object is not const here.
    return const_cast<TableInfo*>(std::as_const(*this).findRow(table));
}

long CLogTableStrategy::getTableInfoByName(const std::string& table, TableInfo& row) const {
    const ReadGuard guard = m_tblInfoLock.read();
    const TableInfo* found = findRow(table);
    if (found == nullptr) {
        return FM_FAIL;
    }
    row = *found;
    FM_TRACE(Progress, "CLogTableStrategy::getTableInfoByName:%s", table);
    return FM_SUCCESS;
}

long CLogTableStrategy::getAllTableInfos(std::list<TextMap>& infos) const {
    const ReadGuard guard = readSettledRows();
    infos.clear();
    // Reversing the keys is enough, as each list is newest first already. With weeks 2900 and 2901
    // the order is 2901, 2900, then kAbnormalKey (-1) and kChainKey (-2).
    std::ranges::transform(rowsOf(m_logTblInfos | std::views::reverse), std::back_inserter(infos),
                           changeTableInfo2MapInfo);
    FM_TRACE(Progress, "CLogTableStrategy::getAllTableInfos size:%d", infos.size());
    return FM_SUCCESS;
}

long CLogTableStrategy::getLogTableInfos(std::list<TableInfo>& rows) const {
    const ReadGuard guard = readSettledRows();
    rows.clear();
    std::ranges::copy(rowsOf(m_logTblInfos | std::views::reverse), std::back_inserter(rows));
    FM_TRACE(Progress, "CLogTableStrategy::getLogTableInfos size:%d", rows.size());
    return FM_SUCCESS;
}

long CLogTableStrategy::getAllLogTables(TableNames& names) const {
    const ReadGuard guard = readSettledRows();
    names.clear();
    std::ranges::transform(rowsOf(m_logTblInfos), std::back_inserter(names), &TableInfo::TableName);
    FM_TRACE(Progress, "CLogTableStrategy::getAllLogTables size:%d", names.size());
    return names.empty() ? FM_NO_LOG_TABLE : FM_SUCCESS;
}

long CLogTableStrategy::getTotalLogCount() const {
    const ReadGuard guard = readSettledRows();
    return getTotalLogCountImpl();
}

// Takes no lock itself, so that outPutTableInfo, which already holds one, can use it as well as
// getTotalLogCount.
long CLogTableStrategy::getTotalLogCountImpl() const {
    long total = 0;
    for (const TableInfo& row : rowsOf(m_logTblInfos)) {
        total += row.TotalCount;
    }
    FM_TRACE(Progress, "CLogTableStrategy::getTotalLogCountImpl  total Count:%d", total);
    return total;
}

// ---- Parameters

long CLogTableStrategy::setParams(const TextMap& params) {
    const auto param = params.find(kRecordsPerTable);
    if (param == params.end()) {
        return FM_SUCCESS;
    }
    const long records = StringToLong(param->second);
    // A limit of 0 would make isFull true even for a table without records, as 0 >= 0. A refused
    // value leaves the old limit in force.
    if (records < 1) {
        return FM_PARAM_ERROR;
    }
    const WriteGuard guard = m_tblInfoLock.write();
    // The new limit is kept in memory only; init reads the limit from the settings again.
    m_lMaxRecordNum = records;
    return FM_SUCCESS;
}

long CLogTableStrategy::getParams(TextMap& params) const {
    const ReadGuard guard = m_tblInfoLock.read();
    params[kRecordsPerTable] = LongToString(m_lMaxRecordNum);
    return FM_SUCCESS;
}

}  // namespace Kofafm
