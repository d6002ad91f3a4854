// CLogTableStrategy: choosing the tables that leave the family.
#include <algorithm>
#include <cmath>

#include "alarmstore/logtables/LogTableMgr.h"
#include "alarmstore/logtables/Weeks.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/dbbase/DBTools.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

constexpr long kHundredPercent = 100;
/// A selection by share ends as soon as it has more tables than this.
constexpr std::size_t kEnoughTables = 200;

/// False also when `names` has a table twice.
bool isPartOf(TableNames names, TableNames tables) {
    names.sort();
    tables.sort();
    return std::ranges::includes(tables, names);
}

}  // namespace

// ---- Old tables

long CLogTableStrategy::getLogTablesToDrop(const NameValues& conditions, TableNames& names) {
    const FuncTraceWrapper scope("CLogTableStrategy::getLogTablesToDrop");
    if (conditions.empty()) {
        names.clear();
        return FM_SUCCESS;
    }
    long timeType = 0;
    long expireTime = 0;
    long percent = 0;
    std::string task;
    for (const auto& [name, value] : conditions) {
        if (name == "timeType") {
            timeType = StringToLong(value);
            if (timeType != TimeType::Server) {
                FM_TRACE(Failure, "CLogTableStrategy::getLogTablesToDrop invalid TimeType:%d", timeType);
                return FM_FAIL;
            }
        } else if (name == "expireTime") {
            expireTime = StringToLong(value);
        } else if (name == "szTaskName") {
            task = value;
        } else if (name == "wantDumpPercent") {
            percent = StringToLong(value);
        } else {
            FM_TRACE(Failure, "CLogTableStrategy::getLogTablesToDrop cond error:%s", name);
            return FM_FAIL;
        }
    }
    outPutTableInfo();
    const long status = getLogTablesToDrop(timeType, expireTime, percent, task, names);
    outPutTableInfo();
    return status;
}

long CLogTableStrategy::getLogTablesToDrop(long timeType, long expireTime, long percent,
                                           const std::string& task, TableNames& names) {
    if (timeType != TimeType::Server) {
        FM_TRACE(Failure,
                 "CLogTableStrategy::getLogTablesToDrop, now only support server time type!  lTimeType :%d",
                 timeType);
        return FM_FAIL;
    }
    if (percent > kHundredPercent) {
        FM_TRACE(Failure, "CLogTableStrategy::getLogTablesToDrop, Error: dToDoDumpPercent > 1.0!");
        return FM_FAIL;
    }
    const BetweenBatches guard(*this);
    names.clear();
    if (settleDoubt() != FM_SUCCESS) {
        return FM_FAIL;
    }
    if (tablesLeft(names) <= 1) {
        FM_TRACE(Failure, "CLogTableStrategy::getLogTablesToDrop, No table to dtop, logType:%d", m_lLogType);
        return FM_SUCCESS;
    }

    Rows before = m_logTblInfos;
    if (expireTime == 0) {
        takeByThreshold(percent, names);
    } else {
        takeByExpireTime(expireTime, names);
    }
    if (names.empty()) {
        FM_TRACE(Failure,
                 "CLogTableStrategy::getLogTablesToDrop, No table to dtop, logType:%d, expire time:%ld",
                 m_lLogType, expireTime);
        return FM_SUCCESS;
    }
    if (concludeRemoval(commitHandOver(task, endChain(), names), names, before) != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::getLogTablesToDrop reBuildTableInfo fail");
        return FM_FAIL;
    }
    return FM_SUCCESS;
}

long CLogTableStrategy::getOldestTableByExpireTime(long expireTime, TableNames& names, TableInfo** relinked) {
    return previewChoice(&CLogTableStrategy::takeByExpireTime, expireTime, names, relinked);
}

long CLogTableStrategy::getOldestTablesByThreshold(long percent, TableNames& names, TableInfo** relinked) {
    return previewChoice(&CLogTableStrategy::takeByThreshold, percent, names, relinked);
}

/// Memory keeps the tables: as long as the registry has them, queries must find them.
long CLogTableStrategy::previewChoice(void (CLogTableStrategy::*take)(long, TableNames&), long limit,
                                      TableNames& names, TableInfo** relinked) {
    const WriteGuard guard = m_tblInfoLock.write();
    settleDoubt();
    Rows before = m_logTblInfos;
    TableNames chosen;
    (this->*take)(limit, chosen);
    names.splice(names.end(), chosen);

    thread_local std::list<TableInfo> chainEnd;
    chainEnd = endChain();
    if (relinked != nullptr) {
        *relinked = chainEnd.empty() ? nullptr : &chainEnd.front();
    }
    m_logTblInfos = std::move(before);
    return FM_SUCCESS;
}

long CLogTableStrategy::updateSaveAndDropTableInfo(const std::string& task,
                                                   const std::list<TableInfo>& /*relinked*/,
                                                   const TableNames& names) {
    const BetweenBatches guard(*this);
    if (settleDoubt() != FM_SUCCESS) {
        return FM_FAIL;
    }
    TableNames tables;
    std::ranges::transform(rowsOf(m_logTblInfos), std::back_inserter(tables), &TableInfo::TableName);
    tables.remove(Table::CurrentAlarmView);
    if (!isPartOf(names, tables)) {
        FM_TRACE(Failure, "CLogTableStrategy::updateSaveAndDropTableInfo, not tables of logType:%d",
                 m_lLogType);
        return FM_FAIL;
    }
    Rows before = m_logTblInfos;
    return concludeRemoval(commitHandOver(task, removeRows(names), names), names, before);
}

void CLogTableStrategy::takeByExpireTime(long expireTime, TableNames& names) {
    const auto takeExpired = [&](long key, long tablesToKeep, const char* text) {
        while (tablesLeft(names) > tablesToKeep) {
            const TableInfo* oldest = oldestOf(key);
            if (oldest == nullptr) {
                return;
            }
            FM_TRACE(Failure, text, oldest->TableName, oldest->MaxOccurTime, expireTime);
            if (oldest->MaxOccurTime > expireTime) {
                return;
            }
            takeOldest(key, names);
        }
    };
    takeExpired(kChainKey, 0,
                "CLogTableStrategy::getOldestTableByExpireTime, tbName:%s, lMaxUtc:%d, lExpireTime:%d");
    takeExpired(
        kAbnormalKey, 1,
        "CLogTableStrategy::getOldestTableByExpireTime abnormal, tbName:%s, lMaxUtc:%d, lExpireTime:%d");
    for (auto rows = m_logTblInfos.upper_bound(kAbnormalKey); rows != m_logTblInfos.end();) {
        const auto [week, tables] = *rows++;  // a copy, for the week's key may go
        if (Week::endOf(week * Week::kSeconds) > expireTime) {
            continue;
        }
        for (auto row = tables.rbegin(); row != tables.rend() && tablesLeft(names) > 1; ++row) {
            FM_TRACE(
                Failure,
                "CLogTableStrategy::getOldestTableByExpireTime normal, tbName:%s, lMaxUtc:%d, lExpireTime:%d",
                row->TableName, row->MaxOccurTime, expireTime);
            // A record that was moved to a later time keeps back its own table, and no other.
            if (row->MaxOccurTime <= expireTime) {
                std::list<TableInfo> noneToRelink;
                removeRow(row->TableName, noneToRelink);
                names.push_back(row->TableName);
            }
        }
    }
}

void CLogTableStrategy::takeByThreshold(long percent, TableNames& names) {
    const TableInfo* view = findRow(Table::CurrentAlarmView);
    const long records = getTotalLogCountImpl() - (view != nullptr ? view->TotalCount : 0);
    const double target =
        std::trunc(static_cast<double>(records) * static_cast<double>(percent) / kHundredPercent);

    long taken = 0;
    while (static_cast<double>(taken) <= target && names.size() <= kEnoughTables && tablesLeft(names) > 1) {
        const auto abnormal = m_logTblInfos.find(kAbnormalKey);
        const auto oldestWeek = m_logTblInfos.upper_bound(kAbnormalKey);
        if (oldestOf(kChainKey) != nullptr) {
            taken += takeOldest(kChainKey, names);
        } else if (abnormal != m_logTblInfos.end() &&
                   (abnormal->second.size() > 1 || tablesLeft(names) == 2)) {
            // The abnormal table that is being filled stays, unless the last week's table would go instead.
            taken += takeOldest(kAbnormalKey, names);
        } else if (oldestWeek != m_logTblInfos.end()) {
            taken += takeOldest(oldestWeek->first, names);
        } else {
            return;
        }
    }
}

long CLogTableStrategy::tablesLeft(const TableNames& chosen) const {
    const long views = findRow(Table::CurrentAlarmView) != nullptr ? 1 : 0;
    return m_lCurTableCount - views - static_cast<long>(chosen.size());
}

/// Null when the key has no table; the view is none.
const TableInfo* CLogTableStrategy::oldestOf(long key) const {
    const auto rows = m_logTblInfos.find(key);
    return rows == m_logTblInfos.end() || isView(rows->second.back()) ? nullptr : &rows->second.back();
}

/// Moves the key's oldest table from memory to `names`, and answers its number of records.
long CLogTableStrategy::takeOldest(long key, TableNames& names) {
    std::list<TableInfo>& rows = m_logTblInfos.at(key);
    const long records = rows.back().TotalCount;
    names.push_back(rows.back().TableName);
    rows.pop_back();
    if (rows.empty()) {
        m_logTblInfos.erase(key);
    }
    return records;
}

/// Makes the chain end with its last row, and answers that row if it has changed.
std::list<TableInfo> CLogTableStrategy::endChain() {
    const auto chain = m_logTblInfos.find(kChainKey);
    if (chain == m_logTblInfos.end() || chain->second.back().PreTableName.empty()) {
        return {};
    }
    chain->second.back().PreTableName.clear();
    return {chain->second.back()};
}

// ---- Empty and missing tables

long CLogTableStrategy::dropAllEmptyTable(const std::string& task, TableNames& names) {
    return doDropAllEmptyTable(EmptyTables, task, names);
}

long CLogTableStrategy::doDropAllEmptyTable(long mode, const std::string& task, TableNames& names) {
    const BetweenBatches guard(*this);
    if (settleDoubt() != FM_SUCCESS) {
        return FM_FAIL;
    }
    TableNames chosen;
    const long searchStatus = findTablesToDrop(mode, chosen);
    names.insert(names.end(), chosen.begin(), chosen.end());

    Rows before = m_logTblInfos;
    const std::list<TableInfo> relinked = removeRows(chosen);
    FM_TRACE(Progress,
             "CLogTableStrategy::dropAllEmptyTable  total Drop table Count:%d, type:%d, updateTableList:%d",
             chosen.size(), mode, relinked.size());
    if (chosen.empty()) {
        return searchStatus;
    }
    const long status =
        task == kStartUpTask ? commitDrop(mode, relinked, chosen) : commitHandOver(task, relinked, chosen);
    if (concludeRemoval(status, chosen, before) != FM_SUCCESS) {
        FM_TRACE(Warning,
                 "CLogTableStrategy::dropAllEmptyTable failed.updateSaveAndDropTableInfo return error");
        return status;
    }
    return searchStatus;
}

long CLogTableStrategy::updateAndDropEmptyTableInfo(long mode, const std::list<TableInfo>& /*relinked*/,
                                                    const TableNames& names) {
    const BetweenBatches guard(*this);
    if (settleDoubt() != FM_SUCCESS) {
        return FM_FAIL;
    }
    TableNames tables;
    findTablesToDrop(mode, tables);
    if (!isPartOf(names, tables)) {
        FM_TRACE(Failure, "CLogTableStrategy::updateAndDropEmptyTableInfo, not tables to drop, type:%d",
                 mode);
        return FM_FAIL;
    }
    Rows before = m_logTblInfos;
    return concludeRemoval(commitDrop(mode, removeRows(names), names), names, before);
}

/// A table that cannot be asked stays, and makes the answer FM_FAIL.
long CLogTableStrategy::findTablesToDrop(long mode, TableNames& names) {
    long status = FM_SUCCESS;
    for (TableInfo& row : rowsOf(m_logTblInfos)) {
        if (isView(row) || (mode == EmptyTables && row.TotalCount != 0)) {
            continue;
        }
        // A count of 0 proves nothing: an insert that was reported as failed may have been committed.
        bool exists = true;
        long records = 0;
        if ((mode == EmptyTables ? CFMDBUtil::getCurrentCount(row.TableName, records)
                                 : CFMDBTools::IsTableExist(row.TableName, exists)) != FM_SUCCESS) {
            status = FM_FAIL;
        } else if (records > 0) {
            reBuildTableInfo(row, false);
        } else if (mode == EmptyTables || !exists) {
            names.push_back(row.TableName);
        }
    }
    return status;
}

void CLogTableStrategy::removeRow(const std::string& table, std::list<TableInfo>& relinked) {
    for (auto& [key, rows] : m_logTblInfos) {
        const auto row = std::ranges::find(rows, table, &TableInfo::TableName);
        if (row == rows.end()) {
            continue;
        }
        if (key == kChainKey && row != rows.begin()) {
            TableInfo& newer = *std::prev(row);
            newer.PreTableName = row->PreTableName;
            relinked.push_back(newer);
        }
        rows.erase(row);
    }
    std::erase_if(m_logTblInfos, [](const auto& entry) { return entry.second.empty(); });
}

/// Answers the rows of the chain that have changed.
std::list<TableInfo> CLogTableStrategy::removeRows(const TableNames& tables) {
    std::list<TableInfo> relinked;
    for (const std::string& table : tables) {
        removeRow(table, relinked);
    }
    return relinked;
}

}  // namespace Kofafm
