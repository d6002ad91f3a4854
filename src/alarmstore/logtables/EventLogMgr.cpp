/*
 * Writes, queries and deletes events that are spread over several log tables. The table manager
 * tells which tables concern a call, and the inputer, query or deleter object then works on those
 * tables. Insertion and the deletion of dumped events hold a batch guard from the table manager
 * while they touch a table. Location searches and deletions by object run through CLogMgrBase,
 * which is given this log's settings and trace texts at construction. One shared instance is
 * created on demand and removed by destroy().
 */
#include "alarmstore/logtables/EventLogMgr.h"

#include "alarmstore/common/Singleton.h"
#include "alarmstore/logtables/LogFamily.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"

namespace Kofafm {
namespace {

// Everything by which the shared base tells this log from others: its types, its table layout, the
// absence of current alarms and the trace texts. The texts are format strings, so their
// placeholders must keep the order and kind of the arguments that the base passes; `tableDone` of
// `location`, for example, takes a table name and then a number. The object has static storage
// duration and so outlives the manager built from it.
constexpr LogFamily kEventFamily{
    .registryType = LogType::Events,
    .managerType = 3,
    .layout = Table::EventLog,
    .hasCurrentAlarms = false,
    .init = {.failed = "EventLogImpl::init, m_pLogTableMgr init failed"},
    .tableInfos = {.unusable = "CEventLogMgr::getLogTableInfos, m_pLogTableMgr is NULL.",
                   .badTimeType = "CEventLogMgr::getLogTableInfos unknown TimeType: %d"},
    .almTime = {.scope = "EventLogImpl::getAlmTime",
                .unusable = "CEventLogMgr::getAlmTime, m_pLogTableMgr is NULL."},
    .location = {.scope = "CEventLogMgr::getLogIdsByLocation",
                 .unusable = "CEventLogMgr::getLogIdsByLocation: m_pLogTableMgr or m_pLogQuery IS NULL",
                 .begins = "CEventLogMgr::getLogIdsByLocation: csn size:%d",
                 .noTable = "CEventLogMgr::getLogIdsByLocation, getLogTableInfos fail",
                 .tableDone = " CEventLogMgr::getLogIdsByLocation, success :Table %s, size: %d",
                 .tableFailed = " CEventLogMgr::getLogIdsByLocation, fail :Table %s, size: %d",
                 .filterScope = "CEventLogMgr::getLogIdsByLocation1"},
    .deleteLink = {.noLink = "EventLogImpl::DeleteLink, linkfdnSet is empty",
                   .unusable = "CEventLogMgr::deleteLink, m_pLogTableMgr is NULL.",
                   .noTable = "EventLogImpl::DeleteLink, allocateLogTables fail",
                   .tableFailed = "CEventLogMgr::deleteLink, deleteLink fail.TableName:%s"},
    .deleteObject = {.unusable = "CEventLogMgr::MODel, m_pLogTableMgr is NULL.",
                     .noTable = "AlarmLogImpl::addRecords, allocateLogTables fail",
                     .tableDone = "CEventLogImpl::MODel, deleteAlamrByMO :Table %s, rtn: %d",
                     .done = "CEventLogImpl::MODel, del size: %d"},
    .modifyIdentifier =
        {.unusable = "CEventLogMgr::modifyAlarmIdentifier, m_pLogTableMgr is NULL.",
         .noTable = "CEventLogMgr::modifyAlarmIdentifier, table manager can't tell which table to modify",
         .failed = "CEventLogMgr::modifyAlarmIdentifier: CFMDBUtil::modifyAlarmIdentifier all fail"},
    .updateNefdn = {.scope = "CEventLogMgr::updateNefdn",
                    .unusable = "CEventLogMgr::updateNefdn, m_pLogTableMgr or m_pLogQuery is NULL.",
                    .noTable = "CEventLogMgr::updateNefdn, allocateLogTables fail",
                    .failed = "CEventLogMgr::updateNefdn, updateAlmByNefdnChange fail"},
    .updateFdnId = {.scope = "CEventLogMgr::updateFDNID",
                    .unusable = "CEventLogMgr::updateFDNID, m_pLogTableMgr or m_pLogQuery is NULL.",
                    .noTable = "CEventLogMgr::updateFDNID, allocateLogTables fail",
                    .failed = "CEventLogMgr::updateFDNID, updateFDNID fail"},
};

}  // namespace

ACE_Thread_Mutex CEventLogMgr::m_instMutex;
// Null while there is no manager. destroy() puts it back to that value.
std::atomic<CEventLogMgr*> CEventLogMgr::m_instance = nullptr;

CEventLogMgr::CEventLogMgr() : CLogMgrBase(kEventFamily) {}

CEventLogMgr* CEventLogMgr::instance() {
    // The constructor is private, so createOnce cannot call it itself; the lambda can, because it
    // is written inside a member function.
    return createOnce(m_instance, m_instMutex, [] { return new CEventLogMgr; });
}

void CEventLogMgr::destroy() {
    const MutexGuard guard(m_instMutex);
    // The pointer is replaced by null before the object is deleted, so no new reader of m_instance
    // can pick up a manager that is being destroyed. Deleting null does nothing, which makes a
    // second call harmless.
    delete m_instance.exchange(nullptr);
}

// Sorts the batch into tables first and inserts table by table afterwards. An empty batch leaves a
// failure trace but still answers FM_SUCCESS, and it does so before the inputer and table manager
// are checked.
long CEventLogMgr::addRecords(const AlarmHandles& events) {
    if (events.empty()) {
        FM_TRACE(Failure, "CEventLogMgr::addRecords, events is empty");
        return FM_SUCCESS;
    }
    if (lacks(m_pLogInputer, "CEventLogMgr::addRecords, m_pLogInputer is NULL.") ||
        lacks(m_pLogTableMgr, "CEventLogMgr::addRecords, m_pLogTableMgr is NULL.")) {
        return FM_FAIL;
    }
    // Held until the method returns, so that choosing the tables and inserting into them belong to
    // one batch. It must come after the null checks, since it already uses the table manager.
    const ReadGuard batch = m_pLogTableMgr->beginBatch();
    AlarmsByTable byTable;
    if (m_pLogTableMgr->allocateLogTables(events, byTable) != FM_SUCCESS) {
        FM_TRACE(Failure, "CEventLogMgr::addRecords, allocateLogTables fail");
        return FM_FAIL;
    }
    FM_TRACE(Progress, "CEventLogMgr::addRecords,events size %d, mapTableEvents size: %d", events.size(),
             byTable.size());

    // Does the work for one table: it traces a failure with the table's name and passes the status
    // on, leaving insertByTable to form the result for the whole batch.
    const auto insert = [this](const AlarmHandles& tableEvents, const std::string& table,
                               AlarmHandles& tableFailed) {
        const long status = m_pLogInputer->addRecords(tableEvents, table, tableFailed);
        if (status != FM_SUCCESS) {
            FM_TRACE(Failure, "CEventLogMgr::addRecords, fail :Table %s, size: %d", table,
                     tableEvents.size());
        }
        return status;
    };
    // Collects the events that could not be inserted. It is local, so the caller learns of them
    // only through the status.
    AlarmHandles failed;
    return insertByTable(byTable, failed, insert);
}

// ---- Queries

long CEventLogMgr::queryIndex(const std::vector<FieldSortItem_t>& sortItems,
                              const TargetConditionCode& condition, long maxCount, std::deque<long>& logIds,
                              CFMCounter* counter) const {
    const FuncTraceWrapper scope("EventLogImpl::queryIndex");
    if (mustStop("EventLogImpl::queryIndex") ||
        lacks(m_pLogTableMgr, "CEventLogMgr::queryIndex, m_pLogTableMgr is NULL.")) {
        return FM_FAIL;
    }
    TableNames tables;
    // Narrows the search to the tables that the condition can concern. The condition still goes to
    // the query below, because being in such a table does not make an event a match.
    if (tablesCovering(condition, tables) != FM_SUCCESS) {
        FM_TRACE(Failure, "CEventLogMgr::queryIndex: getLogTableInfos fail");
        return FM_FAIL;
    }
    return m_pLogQuery->queryIndex(sortItems, condition, maxCount, tables, logIds, counter, again(condition));
}

long CEventLogMgr::queryByIndex(const std::list<long>& logIds, std::list<AlmRecord_t>& records,
                                ErrSeq& errSeq) const {
    const FuncTraceWrapper scope("EventLogImpl::QueryByIndex");
    if (lacks(m_pLogTableMgr, "CEventLogMgr::queryByIndex, m_pLogTableMgr is NULL.")) {
        return FM_FAIL;
    }
    // The ids are grouped by table before the read, and the same list is also given to again().
    return m_pLogQuery->queryByIndex(logIds, records, tablesOf(logIds), errSeq, again(logIds));
}

long CEventLogMgr::queryByIndex(const std::list<long>& logIds, std::map<long, AlmRecord_t>& records,
                                ErrSeq& errSeq) const {
    const FuncTraceWrapper scope("EventLogImpl::QueryByIndex2");
    if (lacks(m_pLogTableMgr, "CEventLogMgr::queryByIndex2, m_pLogTableMgr is NULL.")) {
        return FM_FAIL;
    }
    // Comes after the check of the table manager, so an empty list gives FM_SUCCESS only when
    // there is a manager; without one the answer is FM_FAIL. With nothing to look up, `records`
    // and `errSeq` stay as they were.
    if (logIds.empty()) {
        return FM_SUCCESS;
    }
    FM_TRACE(Progress, "CEventLogMgr::queryByIndex2, logid size: %d", logIds.size());
    const LogIdsByTable tables = tablesOf(logIds);
    FM_TRACE(Progress, "CEventLogMgr::queryByIndex2, tabLogIdMap size: %d", tables.size());
    return readRecords(logIds, tables, records, errSeq);
}

// Leaves the search to the base. The only choice made here is `keepsGivenIds`, which is set for
// every call; the rest are the caller's arguments.
long CEventLogMgr::getLogIdsByLocation(const std::string& fdn, const std::list<long>& alarmIds,
                                       const std::list<long>& logIds, const std::string& location,
                                       std::list<long>& result) const {
    return searchLocation(
        {.fdn = fdn, .alarmIds = alarmIds, .logIds = logIds, .location = location, .keepsGivenIds = true},
        result);
}

void CEventLogMgr::getAllEventLogTableInfos() const {
    if (!lacks(m_pLogTableMgr, "CEventLogMgr::getAllEventLogTableInfos, m_pLogTableMgr is NULL.")) {
        m_pLogTableMgr->outPutTableInfo();
    }
}

// ---- Deletions

long CEventLogMgr::MODel(const std::string& fdn, std::set<long>& deletedIds) {
    // The caller's set may already hold ids, so the deletions are measured by its growth: 4 ids
    // before and 9 after mean 5 deleted. This relies on the base only adding to the set.
    const std::size_t heldBefore = deletedIds.size();
    const long status = CLogMgrBase::MODel(fdn, deletedIds);
    const auto deleted = static_cast<long>(deletedIds.size() - heldBefore);
    long count = m_count;
    // A plain subtraction could not be held at 0 in one atomic step, hence the loop. When another
    // thread has changed m_count, the failed exchange loads the new value into `count` and the
    // result is worked out afresh. With 10 counted and 3 deleted it stores 7; with 2 counted and 5
    // deleted it stores 0.
    while (!m_count.compare_exchange_weak(count, std::max(count - deleted, 0L))) {
    }
    // The base's status is returned unchanged. The count is lowered even when that status is a
    // failure, since some ids may have been deleted by then.
    return status;
}

long CEventLogMgr::deleteDumpLogsFromTbl(const std::list<long>& logIds, ErrSeq& /*unused*/,
                                         bool markForRebuild) {
    if (logIds.empty()) {
        FM_TRACE(Detail, "CEventLogMgr::deleteDumpLogsFromTbl, logIds.size() == 0");
        return FM_SUCCESS;
    }
    if (lacks(m_pLogTableMgr, "CEventLogMgr::deleteDumpLogsFromTbl, m_pLogTableMgr is NULL.")) {
        return FM_FAIL;
    }
    long deleted = 0;
    for (const auto& [table, tableIds] : tablesOf(logIds)) {
        {
            // The guard lasts only for this inner block. It covers the mark and the deletion, and
            // is released before updateLogTableInfo runs for the table.
            const ReadGuard batch = m_pLogTableMgr->beginBatch();
            // The mark has to stand before the first row goes. If it cannot be made, nothing is
            // deleted from this table and the tables after it are left alone.
            if (markForRebuild && !markBeforeDeleting(table)) {
                return FM_FAIL;
            }
            const std::set<long> distinctIds(tableIds.begin(), tableIds.end());
            long count = 0;
            // A failure is traced but does not end the loop, so the remaining tables still get
            // their turn.
            if (m_pLogDeleter->deleteAlarmByCsnSeq(distinctIds, table, count) != FM_SUCCESS) {
                FM_TRACE(Failure, "CEventLogMg deleteAlarmByCsnSeq err.log size: %d,del size %d.",
                         distinctIds.size(), count);
            }
            // Added after a failure too, because `count` may report rows that went before the
            // error.
            deleted += count;
        }
        if (markForRebuild) {
            // Has the registry's entry for this one table worked out again now that the rows are
            // gone.
            m_pLogTableMgr->updateLogTableInfo({table});
        }
    }
    // Compares rows deleted with the length of the list as given. For 10 ids, 10 rows give
    // FM_SUCCESS, 4 give FM_PART_SUCCESS and 0 give FM_FAIL.
    if (deleted == std::ssize(logIds)) {
        return FM_SUCCESS;
    }
    return deleted < 1 ? FM_FAIL : FM_PART_SUCCESS;
}

}  // namespace Kofafm
