// CLogMgrBase: changes and deletions over all tables.
#include "alarmstore/logtables/LogFamily.h"
#include "alarmstore/logtables/LogMgrBase.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"

namespace Kofafm {

// Changes and deletes records across a log's tables. The deletions walk a list chosen at the start
// and count a failed table only if it is still there when the list is chosen again. The FDN
// updates hand both the list and the chooser to CFMDBUtil, while a flag change goes only to the
// tables of its log id. Every operation that touches tables first tests for the strategy that
// init() makes.
TableNames CLogMgrBase::tablesToDeleteFrom(const char* noTable) const {
    TableNames names = allTables(noTable);
    // Nothing happens here if the view is not in the list.
    names.remove(Table::CurrentAlarmView);
    return names;
}

/// The current table stands in for its view: through both, a row would be changed twice.
TableNames CLogMgrBase::tablesWithFdns(const char* noTable) const {
    TableNames names = tablesToDeleteFrom(noTable);
    if (m_family.hasCurrentAlarms) {
        names.push_back(Table::CurrentAlarms);
    }
    return names;
}

bool CLogMgrBase::markBeforeDeleting(const std::string& table) {
    // The mark comes before the deletion, so that a table whose deletion breaks off halfway is
    // already marked.
    if (m_pLogTableMgr->markForRebuild(table) != FM_SUCCESS) {
        FM_TRACE(Failure, "deleteDumpLogsFromTbl set updated flag fail: table name:%s ", table);
        return false;
    }
    return true;
}

long CLogMgrBase::deleteLink(const std::set<std::string>& linkFdns) {
    const auto& texts = m_family.deleteLink;
    // An empty set leaves nothing to do and is a success, even before init().
    if (linkFdns.empty()) {
        FM_TRACE(Failure, texts.noLink);
        return FM_SUCCESS;
    }
    if (lacks(m_pLogTableMgr, texts.unusable)) {
        return FM_FAIL;
    }
    const auto choose = [&] { return tablesToDeleteFrom(texts.noTable); };
    const TableNames tables = choose();
    std::size_t failed = 0;
    for (const std::string& table : tables) {
        // The list is chosen again only after a failure, since hasLeft() is not reached when the
        // deletion succeeded.
        if (QZFMAlarmLogLinkDeleter().deleteLink(linkFdns, table) != FM_SUCCESS &&
            !QZFMAlarmLogQuery::hasLeft(table, choose)) {
            FM_TRACE(Failure, texts.tableFailed, table);
            ++failed;
        }
    }
    // The total is the size of the first list, including tables that left on the way. With 4
    // tables, 1 real failure gives FM_PART_SUCCESS and 4 give FM_FAIL.
    return statusOfTables(failed, tables.size());
}

long CLogMgrBase::MODel(const std::string& fdn, std::set<long>& deletedIds) {
    const auto& texts = m_family.deleteObject;
    if (lacks(m_pLogTableMgr, texts.unusable)) {
        return FM_FAIL;
    }
    const auto choose = [&] { return tablesToDeleteFrom(texts.noTable); };
    const TableNames tables = choose();
    std::size_t failed = 0;
    for (const std::string& table : tables) {
        // The same set is handed to every table, so it gathers the ids of the whole walk, along
        // with those the caller had put in.
        const long status = QZFMAlarmLogMODel().deleteAlamrByMO(fdn, deletedIds, table);
        FM_TRACE(Progress, texts.tableDone, table, status);
        // The condition covers both tests: 1 is added only if the deletion failed and the table is
        // still there.
        failed += status == FM_SUCCESS || QZFMAlarmLogQuery::hasLeft(table, choose) ? 0 : 1;
    }
    FM_TRACE(Progress, texts.done, deletedIds.size());
    return statusOfTables(failed, tables.size());
}

long CLogMgrBase::modifyAlarmIdentifier(long logId, long flagNumber, long on) {
    const auto& texts = m_family.modifyIdentifier;
    if (lacks(m_pLogTableMgr, texts.unusable)) {
        return FM_FAIL;
    }
    // Held until the return, so that flag changes under this mutex run one after another.
    const MutexGuard guard(m_modifyMutex);
    // The view's row does not end the search: an alarm on its way to the history is in both.
    bool isInView = false;
    bool isInTable = false;
    ErrSeq inNoTable;
    const std::size_t tables = changeTablesOf({logId}, inNoTable, [&](const std::string& table, const auto&) {
        bool& isChanged = table == Table::CurrentAlarmView ? isInView : isInTable;
        // Once a change has succeeded on one side, further tables of that side are skipped.
        // Success in the view leaves isInTable false, so the log tables are still tried.
        isChanged = isChanged || CFMDBUtil::modifyAlarmIdentifier(table, flagNumber, logId, on) == FM_SUCCESS;
    });
    if (isInView || isInTable) {
        return FM_SUCCESS;
    }
    // With no table visited, the id had no place to look in; otherwise the tables were tried and
    // none took the change.
    FM_TRACE(Failure, tables == 0 ? texts.noTable : texts.failed);
    return FM_FAIL;
}

long CLogMgrBase::updateNefdn(int oldElement, int newElement, const std::set<int>& objects, long neType) {
    const auto& texts = m_family.updateNefdn;
    const CCalculateTime timer(texts.scope, 1);
    // Without objects no row can be meant, so this is a success even before init().
    if (objects.empty()) {
        return FM_SUCCESS;
    }
    if (lacks(m_pLogTableMgr, texts.unusable)) {
        return FM_FAIL;
    }
    const auto choose = [&] { return tablesWithFdns(texts.noTable); };
    // The first choose() gives the list to work on; the callable itself goes along so that the
    // list can be made again.
    return traceFailure(
        CFMDBUtil::updateAlmByNefdnChange(choose(), objects, newElement, oldElement, neType, choose),
        texts.failed);
}

long CLogMgrBase::updateFDNID(const std::map<long, long>& newByOld) {
    const auto& texts = m_family.updateFdnId;
    const CCalculateTime timer(texts.scope, 1);
    if (lacks(m_pLogTableMgr, texts.unusable)) {
        return FM_FAIL;
    }
    const auto choose = [&] { return tablesWithFdns(texts.noTable); };
    return traceFailure(CFMDBUtil::updateAlmByFDNIDMap(choose(), newByOld, choose), texts.failed);
}

}  // namespace Kofafm
