// CAlarmLogMgr: the changes and deletions that only the alarm log has.
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/alarmsql/TempTables.h"
#include "alarmstore/outside/dbbase/DBTools.h"

namespace Kofafm {
namespace {

bool deleteRows(const std::string& table, const std::list<long>& logIds) {
    const std::string keys = CFMTempTableNames::getAlmLogTmpTableForDel();
    const MutexGuard guard(CFMTempTableNames::m_MutexForLogDel);
    if (CFMDBTools::ExecuteSQL("truncate table " + keys) != FM_SUCCESS) {
        FM_TRACE(Failure, "CAlarmLogMgr::deleteDumpLogsFromTbl, truncate fail");
        return false;
    }
    const CFMTempTableGuard emptyAfterwards(keys);
    const long status =
        CFMDBUtil::batchInsertListKeyToTempTable(keys, std::set<long>(logIds.begin(), logIds.end()));
    if (status != FM_SUCCESS) {
        FM_TRACE(Failure, "CAlarmLogMgr::deleteDumpLogsFromTbl batch insert faild %d", status);
        return false;
    }
    if (!CFMDBTools::isIdentifier(table) ||
        CFMDBTools::ExecuteSQL("delete from " + table + " where Csn in ( select Csn from " + keys + " ) ") !=
            FM_SUCCESS) {
        FM_TRACE(Failure, "CAlarmLogMgr::deleteDumpLogsFromTbl, delete fail");
        return false;
    }
    return true;
}

}  // namespace

long CAlarmLogMgr::deleteDumpLogsFromTbl(const std::list<long>& logIds, ErrSeq& errSeq, bool markForRebuild) {
    if (logIds.empty()) {
        FM_TRACE(Detail, "CAlarmLogMgr::deleteDumpLogsFromTbl, logIds.size() == 0");
        return FM_SUCCESS;
    }
    if (lacks(m_pLogTableMgr, "CAlarmLogMgr::deleteDumpLogsFromTbl, m_pLogTableMgr  is null")) {
        return FM_FAIL;
    }
    LogIdsByTable tables;
    m_pLogTableMgr->getTableByLogIds(logIds, tables, errSeq);
    tables.erase(Table::CurrentAlarmView);

    TableNames done;
    for (const auto& [table, tableIds] : tables) {
        const ReadGuard batch = m_pLogTableMgr->beginBatch();
        if ((markForRebuild && !markBeforeDeleting(table)) || !deleteRows(table, tableIds)) {
            return FM_FAIL;
        }
        done.push_back(table);
    }
    return markForRebuild ? m_pLogTableMgr->updateLogTableInfo(done) : FM_SUCCESS;
}

long CAlarmLogMgr::batchModifyAlarmIdentifier(const AlarmHandles& alarms) const {
    if (lacks(m_pLogTableMgr, "CAlarmLogMgr::batchModifyAlarmIdentifier, m_pLogTableMgr  is null")) {
        return FM_FAIL;
    }
    std::list<long> logIds;
    std::map<long, long> flags;
    for (const AlarmHandle& alarm : alarms) {
        if (alarm) {
            logIds.push_back(alarm.read().getLogId());
            flags.emplace(logIds.back(), alarm.read().getFlag());
        }
    }
    long status = FM_SUCCESS;
    ErrSeq inNoTable;
    const std::size_t tables = changeTablesOf(logIds, inNoTable, [&](const std::string& table, const auto&) {
        if (status == FM_SUCCESS) {
            status = CFMDBUtil::batchModifyAlarmIdentifier(table, flags);
        }
    });
    if (tables == 0) {
        FM_TRACE(Failure,
                 "CAlarmLogMgr::batchModifyAlarmIdentifier: table manager can't tell which table to modify");
        return FM_FAIL;
    }
    if (status != FM_SUCCESS) {
        return status;
    }
    FM_TRACE(Failure, "CAlarmLogMgr::batchModifyAlarmIdentifier: CFMDBUtil::modifyAlarmIdentifier succeed !");
    return FM_SUCCESS;
}

void CAlarmLogMgr::setAutoAckFlagForAll(int /*unused*/) const {
    lacks(m_pLogTableMgr, "CAlarmLogMgr::setAutoAckFlagForAll, m_pLogTableMgr is NULL.");
}

}  // namespace Kofafm
