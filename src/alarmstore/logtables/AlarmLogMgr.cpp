// CAlarmLogMgr: life cycle and the history write.
#include "alarmstore/logtables/AlarmLogMgr.h"

#include <algorithm>

#include "alarmstore/common/Singleton.h"
#include "alarmstore/logtables/LogFamily.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"

namespace Kofafm {
namespace {

constexpr LogFamily kAlarmFamily{
    .registryType = LogType::Alarms,
    .managerType = 2,
    .layout = Table::AlarmLog,
    .hasCurrentAlarms = true,
    .init = {.failed = "CAlarmLogMgr::init, m_pLogTableMgr init failed"},
    .tableInfos = {.unusable = "CAlarmLogMgr::getLogTableInfos, m_pLogTableMgr  is null",
                   .badTimeType = "CAlarmLogMgr::getLogTableInfos unknown TimeType: %d"},
    .almTime = {.scope = "CAlmLogImpl::getAlmTime",
                .unusable = "CAlarmLogMgr::getAlmTime, m_pLogTableMgr  is null"},
    .location = {.scope = "AlarmLogImpl::getLogIdsByLocation",
                 .unusable = "CAlarmLogMgr::getLogIdsByLocation: m_pLogTableMgr or m_pLogQuery IS NULL",
                 .begins = "CAlarmLogMgr::getLogIdsByLocation: csn size:%d",
                 .noTable = "CAlarmLogMgr::getLogIdsByLocation, getAllLogTables fail:%d",
                 .tableDone = " AlarmLogImpl::getLogIdsByLocation, success :Table %s, size: %d",
                 .tableFailed = " AlarmLogImpl::getLogIdsByLocation, fail :Table %s, size: %d",
                 .filterScope = "AlarmLogImpl::getLogIdsByLocation1"},
    .deleteLink = {.noLink = "CAlarmLogMgr::DeleteLink, linkfdnSet is empty",
                   .unusable = "CAlarmLogMgr::deleteLink, m_pLogTableMgr  is null",
                   .noTable = "CAlarmLogMgr::DeleteLink, allocateLogTables fail",
                   .tableFailed = "CAlarmLogMgr::deleteLink, deleteLink fail.TableName:%s"},
    .deleteObject = {.unusable = "CAlarmLogMgr::MODel, m_pLogTableMgr  is null",
                     .noTable = "CAlarmLogMgr::MODel, getAllLogTables fail:%d",
                     .tableDone = " AlarmLogImpl::MODel, deleteAlamrByMO :Table %s, rtn: %d",
                     .done = " AlarmLogImpl::MODel, del size: %d"},
    .modifyIdentifier =
        {.unusable = "CAlarmLogMgr::modifyAlarmIdentifier, m_pLogTableMgr  is null",
         .noTable = "CAlarmLogMgr::modifyAlarmIdentifier: table manager can't tell which table to modify",
         .failed = "CAlarmLogMgr::modifyAlarmIdentifier: CFMDBUtil::modifyAlarmIdentifier all fail"},
    .updateNefdn = {.scope = "CAlarmLogMgr::updateNefdn",
                    .unusable = "CAlarmLogMgr::updateNefdn, m_pLogTableMgr or m_pLogQuery is NULL.",
                    .noTable = "CAlarmLogMgr::updateNefdn, allocateLogTables fail",
                    .failed = "CAlarmLogMgr::updateNefdn, updateAlmByNefdnChange fail"},
    .updateFdnId = {.scope = "CAlarmLogMgr::updateFDNID",
                    .unusable = "CAlarmLogMgr::updateFDNID, m_pLogTableMgr or m_pLogQuery is NULL.",
                    .noTable = "CAlarmLogMgr::updateFDNID, allocateLogTables fail",
                    .failed = "CAlarmLogMgr::updateFDNID, updateFDNID fail"},
};

long refuseAll(const AlarmHandles& alarms, AlarmHandles& failed) {
    std::ranges::copy_if(alarms, std::back_inserter(failed),
                         [](const AlarmHandle& alarm) { return static_cast<bool>(alarm); });
    return FM_FAIL;
}

}  // namespace

ACE_Thread_Mutex CAlarmLogMgr::m_InstanceMutex;
std::atomic<CAlarmLogMgr*> CAlarmLogMgr::m_instance = nullptr;

CAlarmLogMgr::CAlarmLogMgr() : CLogMgrBase(kAlarmFamily) {}

CAlarmLogMgr* CAlarmLogMgr::instance() {
    return createOnce(m_instance, m_InstanceMutex, [] {
        auto* manager = new CAlarmLogMgr;
        manager->m_bInitOK = manager->init(Table::AlarmLog, 0) == FM_SUCCESS;
        if (!manager->m_bInitOK) {
            FM_TRACE(Failure, "AlarmLog instance failed !");
        }
        return manager;
    });
}

void CAlarmLogMgr::destroy() {
    const MutexGuard guard(m_InstanceMutex);
    delete m_instance.exchange(nullptr);
}

bool CAlarmLogMgr::isInitOK() {
    const MutexGuard guard(m_InstanceMutex);
    const CAlarmLogMgr* manager = m_instance;
    return manager != nullptr && manager->m_bInitOK;
}

long CAlarmLogMgr::addRecords(const AlarmHandles& alarms, AlarmHandles& failed) {
    const CCalculateTime timer("storeIntoDB_m_delAlmCache,CAlarmLogMgr::addRecords", alarms.size());
    failed.clear();
    if (alarms.empty()) {
        FM_TRACE(Failure, "CAlarmLogMgr::addRecords, alarms is empty");
        return FM_SUCCESS;
    }
    if (lacks(m_pLogTableMgr, "CAlarmLogMgr::addRecords, m_pLogInputer or m_pLogTableMgr is NULL.")) {
        return refuseAll(alarms, failed);
    }
    const ReadGuard batch = m_pLogTableMgr->beginBatch();
    if (undoFailedWrite(alarms) != FM_SUCCESS) {
        FM_TRACE(Failure, "CAlarmLogMgr::addRecords, cannot undo the write that failed");
        return refuseAll(alarms, failed);
    }
    AlarmsByTable byTable;
    if (m_pLogTableMgr->allocateLogTables(alarms, byTable) != FM_SUCCESS) {
        FM_TRACE(Failure, "CAlarmLogMgr::addRecords, allocateLogTables fail");
        return refuseAll(alarms, failed);
    }

    bool isStopped = false;
    const auto insert = [&](const AlarmHandles& tableAlarms, const std::string& table,
                            AlarmHandles& tableFailed) {
        isStopped = isStopped || mustStop("CAlarmLogMgr::addRecords");
        if (isStopped) {
            return refuseAll(tableAlarms, tableFailed);
        }
        const long status = m_pLogInputer->addRecords(tableAlarms, table, tableFailed);
        if (status == FM_SUCCESS) {
            FM_TRACE(Progress, "CAlarmLogMgr::addRecords, success:Table %s, size: %d", table,
                     tableAlarms.size());
        } else {
            FM_TRACE(Failure, "CAlarmLogMgr::addRecords, fail :Table %s, size: %d", table,
                     tableFailed.size());
        }
        return status;
    };
    const long status = insertByTable(byTable, failed, insert);
    const MutexGuard guard(m_lastFailedMutex);
    m_lastFailed.clear();
    for (const AlarmHandle& alarm : failed) {
        m_lastFailed.insert(alarm.read().Csn);
    }
    return status;
}

/// A write that was given up on may have landed all the same, and its retry may go to another table.
long CAlarmLogMgr::undoFailedWrite(const AlarmHandles& alarms) {
    std::list<long> retried;
    if (const MutexGuard guard(m_lastFailedMutex); !m_lastFailed.empty()) {
        for (const AlarmHandle& alarm : alarms) {
            if (alarm && m_lastFailed.contains(alarm.read().Csn)) {
                retried.push_back(alarm.read().Csn);
            }
        }
    }
    if (retried.empty()) {
        return FM_SUCCESS;
    }
    for (const auto& [table, logIds] : tablesOf(retried)) {
        long deleted = 0;
        if (table != Table::CurrentAlarmView &&
            m_pLogDeleter->deleteAlarmByCsnSeq({logIds.begin(), logIds.end()}, table, deleted) !=
                FM_SUCCESS) {
            return FM_FAIL;
        }
    }
    return FM_SUCCESS;
}

long CAlarmLogMgr::checkAndEraseDuplicateAlmRec(std::list<AlmRecord_t>& records) {
    std::set<long> seen;
    std::erase_if(records, [&](const AlmRecord_t& record) { return !seen.insert(record.getLogId()).second; });
    return FM_SUCCESS;
}

void CAlarmLogMgr::removeSameAlarms(const AlarmHandles& source, AlarmHandles& result) {
    std::map<long, AlarmHandle> byRelatedLogId;
    for (const AlarmHandle& alarm : source) {
        if (alarm) {
            byRelatedLogId[alarm.read().getRelatedLogId()] = alarm;
        }
    }
    std::ranges::copy(byRelatedLogId | std::views::values, std::back_inserter(result));
    FM_TRACE(Progress, "CAlarmLogMgr::removeSameAlarms, sourceAlms.size():%d, desAlarms.size():%d",
             source.size(), result.size());
}

}  // namespace Kofafm
