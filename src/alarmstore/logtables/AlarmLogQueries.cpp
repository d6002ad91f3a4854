// CAlarmLogMgr: questions about history alarms and about their tables.
#include <algorithm>

#include "alarmstore/curalarm/CurAlmMgr.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"

namespace Kofafm {
namespace {

/// Whether finished alarms stay in the current table for a while. This is all that the logs ask of the
/// current alarms.
bool finishedAlarmsLinger() {
    return CurAlmMgr::instance(Table::CurrentAlarms)->getDelHisAlmAtOnce() <= 0;
}

bool readsCurrentTable(char queryType) {
    switch (queryType) {
        case QueryType::WithCurrent:
            return true;
        case QueryType::WithLingering:
            return finishedAlarmsLinger();
        case QueryType::HistoryOnly:
            return false;
        default:
            FM_TRACE(Progress, "CAlarmLogMgr::queryByIndex the qry type is error!");
            return false;
    }
}

}  // namespace

long CAlarmLogMgr::queryIndex(bool withCurrent, const std::vector<FieldSortItem_t>& sortItems,
                              const TargetConditionCode& condition, long maxCount, std::deque<long>& logIds,
                              CFMCounter* counter) const {
    const FuncTraceWrapper scope("CAlarmLogMgr::QueryIndex");
    if (mustStop("CAlarmLogMgr::queryByIndex logIDs") ||
        lacks(m_pLogQuery, "CAlarmLogMgr::queryIndex, m_pLogQuery is NULL.") ||
        lacks(m_pLogTableMgr, "CAlarmLogMgr::queryIndex, m_pLogTableMgr  is null")) {
        return FM_FAIL;
    }
    TableNames tables;
    if (tablesCovering(condition, tables) != FM_SUCCESS) {
        FM_TRACE(Failure, "CAlarmLogMgr::QueryIndex: getLogTableInfos fail");
        return FM_FAIL;
    }
    if (withCurrent || finishedAlarmsLinger()) {
        tables.push_back(Table::CurrentAlarms);
    }
    return m_pLogQuery->queryIndex(sortItems, condition, maxCount, tables, logIds, counter, again(condition));
}

long CAlarmLogMgr::queryByIndex(char queryType, const std::list<long>& logIds,
                                std::list<AlmRecord_t>& records, ErrSeq& errSeq) const {
    const FuncTraceWrapper scope("CAlarmLogMgr::QueryByIndex");
    if (mustStop("CAlarmLogMgr::queryByIndex errSeq") ||
        lacks(m_pLogQuery, "CAlarmLogMgr::queryByIndex, m_pLogQuery is NULL.") ||
        lacks(m_pLogTableMgr, "CAlarmLogMgr::queryByIndex, m_pLogTableMgr  is null")) {
        return FM_FAIL;
    }
    if (logIds.empty()) {
        return FM_SUCCESS;
    }
    LogIdsByTable tables = tablesOf(logIds);
    if (readsCurrentTable(queryType)) {
        tables[Table::CurrentAlarms] = logIds;
    }
    return m_pLogQuery->queryByIndex(logIds, records, tables, errSeq, again(logIds));
}

long CAlarmLogMgr::queryByIndex(const std::list<long>& logIds, std::map<long, AlmRecord_t>& records,
                                ErrSeq& errSeq) const {
    const FuncTraceWrapper scope("CAlarmLogMgr::QueryByIndex");
    if (lacks(m_pLogTableMgr, "CAlarmLogMgr::queryByIndex, m_pLogTableMgr or m_pLogQuery is NULL.")) {
        return FM_FAIL;
    }
    return logIds.empty() ? FM_SUCCESS : readRecords(logIds, tablesOf(logIds), records, errSeq);
}

long CAlarmLogMgr::getLogIdsByLocation(const std::string& fdn, const std::list<long>& alarmIds,
                                       const std::list<long>& logIds, const std::string& location,
                                       std::list<long>& result) const {
    const long status = searchLocation(
        {.fdn = fdn, .alarmIds = alarmIds, .logIds = logIds, .location = location, .keepsGivenIds = false},
        result);
    result.sort();
    result.unique();
    return status;
}

long CAlarmLogMgr::getAlarmsByDevCsn(const std::string& neFdn, const std::list<long>& devCsns,
                                     std::list<AlmRecord_t>& alarms, std::list<long>& failed) const {
    if (lacks(m_pLogTableMgr, "CAlarmLogMgr::getAlarmsByDevCsn, m_pLogTableMgr or m_pLogQuery is NULL.")) {
        return FM_FAIL;
    }
    if (devCsns.empty()) {
        FM_TRACE(Warning, "CAlarmLogMgr::getAlarmsByDevCsn, devCsnSeq is empty!");
        return FM_SUCCESS;
    }
    std::map<long, AlmRecord_t> found;
    const auto choose = [this] {
        return allTables("CAlarmLogMgr::getAlarmsByDevCsn, getAllLogTables fail:%ld");
    };
    const auto read = [&](const std::string& table) -> long {
        if (mustStop("CAlarmLogMgr::getAlarmsByDevCsn")) {
            return FM_FAIL;
        }
        const long status = m_pLogQuery->getAlarmsByDevCsns(neFdn, devCsns, found, table);
        if (status != FM_SUCCESS) {
            FM_TRACE(Failure, "CAlarmLogMgr::getAlarmsByDevCsn, getAlarmsByDevCsns fail:%ld", status);
        }
        return status;
    };
    if (const long status = QZFMAlarmLogQuery::forEachTable(choose(), choose, read); status != FM_SUCCESS) {
        return status;
    }
    std::ranges::copy_if(devCsns, std::back_inserter(failed),
                         [&](long devCsn) { return !found.contains(devCsn); });
    std::ranges::move(found | std::views::values, std::back_inserter(alarms));
    FM_TRACE(Progress, "CAlarmLogMgr::getAlarmsByDevCsn: alarmSeq.size: %d, failSeq.size:%d", alarms.size(),
             failed.size());
    return FM_SUCCESS;
}

// ---- The registry

void CAlarmLogMgr::getAllLogTables(TableNames& names) const {
    if (lacks(m_pLogTableMgr, "CAlarmLogMgr::getAllAlarmLogTableInfos, m_pLogTableMgr  is null")) {
        return;
    }
    std::list<TableInfo> rows;
    m_pLogTableMgr->getLogTableInfos(rows);
    std::ranges::transform(rows, std::back_inserter(names), &TableInfo::TableName);
}

long CAlarmLogMgr::getAllAlarmLogTableName(TableNames& names) const {
    if (lacks(m_pLogTableMgr,
              "CAlarmLogMgr::getAllAlarmLogTableName, m_pLogTableMgr or m_pLogQuery is NULL.")) {
        return FM_FAIL;
    }
    return m_pLogTableMgr->getAllLogTables(names);
}

void CAlarmLogMgr::getAllAlarmLogTableInfos() const {
    if (!lacks(m_pLogTableMgr, "CAlarmLogMgr::getAllAlarmLogTableInfos, m_pLogTableMgr is NULL.")) {
        m_pLogTableMgr->outPutTableInfo();
    }
}

long CAlarmLogMgr::getMinCsn(long& minCsn) const {
    if (lacks(m_pLogTableMgr, "CAlarmLogMgr::getMinCsn, m_pLogTableMgr  is NULL.")) {
        return FM_FAIL;
    }
    return m_pLogTableMgr->getMinCsn(minCsn);
}

}  // namespace Kofafm
