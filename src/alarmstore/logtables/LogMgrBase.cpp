// CLogMgrBase: life cycle, writing and reading.
#include "alarmstore/logtables/LogMgrBase.h"

#include "alarmstore/logtables/LogFamily.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {

// Sets up what one log needs and serves its writing and reading over the several tables that hold
// its records. Until init() has made the strategy, the operations that test for it answer FM_FAIL.
// Reads ask the strategy which tables may hold the records, then give the query that list and a
// callable that makes the same choice again if the list has gone out of date. Writes arrive
// already allocated and counted per table, so insertByTable() has to give back the counts of what
// was not written. Whatever differs between the two logs comes from m_family.
long CLogMgrBase::init(const std::string& table, long maxRecordNum) {
    // FM_OVER_LIMIT_OR_BUSY does not stop the start; any other failure ends it before a member is
    // made.
    if (const long status = Init(table, maxRecordNum);
        status != FM_SUCCESS && status != FM_OVER_LIMIT_OR_BUSY) {
        return status;
    }
    m_logType = m_family.managerType;
    m_pLogInputer = std::make_unique<QZFMAlarmLogInputer>(m_family.layout);
    m_pLogQuery = std::make_unique<QZFMAlarmLogQuery>(m_family.layout);
    m_pLogDeleter = std::make_unique<QZFMAlarmLogDeleter>();
    // The strategy becomes a member only after its own init() succeeded, so after a failure the
    // pointer stays null and lacks() reports it. A repeated call keeps a strategy that is there,
    // but makes the three helpers above anew.
    if (!m_pLogTableMgr) {
        auto strategy = std::make_unique<CLogTableStrategy>(m_family.registryType, m_family.layout);
        if (strategy->init() != FM_SUCCESS) {
            FM_TRACE(Failure, m_family.init.failed);
            return FM_FAIL;
        }
        m_pLogTableMgr = std::move(strategy);
    }
    return FM_SUCCESS;
}

CLogMgrBase::~CLogMgrBase() {
    // The strategy is missing when init() did not get as far as making one.
    if (m_pLogTableMgr) {
        m_pLogTableMgr->finalize();
    }
}

long CLogMgrBase::insertByTable(const AlarmsByTable& byTable, AlarmHandles& failed, const Insert& insert) {
    std::map<std::string, long> notWritten;
    for (const auto& [table, alarms] : byTable) {
        AlarmHandles tableFailed;
        if (insert(alarms, table, tableFailed) != FM_SUCCESS) {
            // The size must be read before the splice, which empties tableFailed. With 10 records
            // allocated to a table and 3 listed as failed, 3 is noted here and later taken from
            // the table's count.
            notWritten[table] = static_cast<long>(tableFailed.size());
            failed.splice(failed.end(), tableFailed);
        }
    }
    m_pLogTableMgr->rollbackLogCount(notWritten);
    // A failed table has its entry even if it listed no record, so the batch still answers
    // FM_FAIL.
    return notWritten.empty() ? FM_SUCCESS : FM_FAIL;
}

// ---- The registry

long CLogMgrBase::getLogTableInfos(long timeType, long startTime, long endTime,
                                   std::list<TextMap>& infos) const {
    if (lacks(m_pLogTableMgr, m_family.tableInfos.unusable)) {
        return FM_FAIL;
    }
    if (!TimeType::isValid(timeType)) {
        FM_TRACE(Failure, m_family.tableInfos.badTimeType, timeType);
        return FM_PARAM_ERROR;
    }
    const NameValues conditions{{"timeType", LongToString(timeType)},
                                {"startTime", LongToString(startTime)},
                                {"endTime", LongToString(endTime)}};
    return m_pLogTableMgr->getLogTableInfos(conditions, infos);
}

long CLogMgrBase::getAlmTime(long which, long timeType, long& date, long& time) const {
    const FuncTraceWrapper scope(m_family.almTime.scope);
    if (lacks(m_pLogTableMgr, m_family.almTime.unusable)) {
        return FM_FAIL;
    }
    return m_pLogTableMgr->getAlmTime(which, timeType, date, time);
}

TableNames CLogMgrBase::allTables(const char* noTable) const {
    TableNames names;
    // The status goes to the trace alone; the caller gets just the list.
    if (const long status = m_pLogTableMgr->getAllLogTables(names); status != FM_SUCCESS) {
        // Only some of the texts show the status.
        if (std::string_view(noTable).find('%') == std::string_view::npos) {
            FM_TRACE(Failure, noTable);
        } else {
            FM_TRACE(Failure, noTable, status);
        }
    }
    return names;
}

LogIdsByTable CLogMgrBase::tablesOf(const std::list<long>& logIds) const {
    LogIdsByTable tables;
    ErrSeq inNoTable;
    // Ids without a table are dropped here. readRecords() still reports them, because it compares
    // the wanted ids with the records found.
    m_pLogTableMgr->getTableByLogIds(logIds, tables, inNoTable);
    return tables;
}

long CLogMgrBase::tablesCovering(const TargetConditionCode& condition, TableNames& names) const {
    const timeRange_t range = condition.getTimeRange();
    return m_pLogTableMgr->getLogTableNames(range.timeType, range.startTime, range.endTime, names);
}

// The callable keeps a reference to the list, so it must not outlive it.
ChooseAgain<LogIdsByTable> CLogMgrBase::again(const std::list<long>& logIds) const {
    return [this, &logIds] { return tablesOf(logIds); };
}

ChooseAgain<TableNames> CLogMgrBase::again(const TargetConditionCode& condition) const {
    return [this, &condition] {
        TableNames names;
        // The status is not passed on; the query sees only the names.
        tablesCovering(condition, names);
        return names;
    };
}

// ---- Records

long CLogMgrBase::readRecords(const std::list<long>& logIds, const LogIdsByTable& tables,
                              std::map<long, AlmRecord_t>& records, ErrSeq& errSeq) const {
    const long status = m_pLogQuery->queryByIndex(logIds, records, tables, again(logIds));
    for (const long logId : logIds) {
        if (!records.contains(logId)) {
            // An id counts as not found only if the whole query succeeded. After a failure its
            // record may be in a table that was not read, so FM_FAIL is filed instead.
            addToErrSeq(errSeq, logId, status == FM_SUCCESS ? FM_LOGID_NOT_FOUND : FM_FAIL);
        }
    }
    return status;
}

long CLogMgrBase::searchLocation(const LocationSearch& search, std::list<long>& result) const {
    const auto& texts = m_family.location;
    const CCalculateTime timer(texts.scope, search.logIds.size());
    if (lacks(m_pLogTableMgr, texts.unusable)) {
        return FM_FAIL;
    }
    FM_TRACE(Progress, texts.begins, search.logIds.size());
    result.clear();

    // Used for the first list, for choosing again during the walk, and for asking whether a failed
    // table has left.
    const auto choose = [&] { return tablesToSearch(search.logIds); };
    std::size_t searched = 0;
    std::size_t failed = 0;
    QZFMAlarmLogQuery::forEachTable(choose(), choose, [&](const std::string& table) {
        if (m_pLogQuery->getLogIdsByLocation(search.fdn, search.alarmIds, search.location, result, table) ==
            FM_SUCCESS) {
            FM_TRACE(Progress, texts.tableDone, table, result.size());
        } else if (QZFMAlarmLogQuery::hasLeft(table, choose)) {
            return FM_SUCCESS;
        } else {
            FM_TRACE(Failure, texts.tableFailed, table, result.size());
            ++failed;
        }
        ++searched;
        // Failures are counted instead of returned, so that the other tables still get their turn.
        return FM_SUCCESS;
    });
    if (!result.empty() && !search.logIds.empty()) {
        const CCalculateTime filterTimer(texts.filterScope, result.size());
        const std::set<long> given(search.logIds.begin(), search.logIds.end());
        // With given ids 5 and 7 and results 5 and 9, keepsGivenIds true leaves 5, and false
        // leaves 9.
        std::erase_if(result, [&](long logId) { return given.contains(logId) != search.keepsGivenIds; });
    }
    return statusOfTables(failed, searched);
}

TableNames CLogMgrBase::tablesToSearch(const std::list<long>& logIds) const {
    // Without ids there is nothing to narrow the search, so it goes through the whole registry;
    // with ids, only through the tables that may hold one of them.
    if (logIds.empty()) {
        TableNames names = allTables(m_family.location.noTable);
        if (m_family.hasCurrentAlarms) {
            names.push_front(Table::CurrentAlarms);
        }
        return names;
    }
    TableNames names;
    for (const auto& entry : tablesOf(logIds)) {
        names.push_back(entry.first);
    }
    if (m_family.hasCurrentAlarms) {
        names.push_back(Table::CurrentAlarms);
    }
    return names;
}

}  // namespace Kofafm
