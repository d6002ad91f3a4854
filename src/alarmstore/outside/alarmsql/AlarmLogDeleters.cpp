/*
 * Turns log ids, link FDNs or a managed object into a delete condition, for the caller's log table
 * or for the counters kept beside it. FDNs are stored as numbers, so link names go through
 * CFdnManager before they reach the SQL. Only the deletion by object reads ids first, as its
 * caller learns from them which alarms went.
 */
#include "alarmstore/outside/alarmsql/AlarmLogDeleters.h"

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/Conditions.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "alarmstore/outside/faultbase/FdnManager.h"

namespace Kofafm {

using namespace sql;

long QZFMAlarmLogDeleter::deleteAlarmByCsnSeq(const std::set<long>& logIds, const std::string& table,
                                              long& deleted) const {
    return change("QZFMAlarmLogDeleter::deleteAlarmByCsnSeq", deleteFrom(table, isOneOf(Column::Csn, logIds)),
                  deleted);
}

long QZFMAlarmLogLinkDeleter::deleteLink(const std::set<std::string>& linkFdns,
                                         const std::string& table) const {
    const Sql onLinks = isOneOf(Column::LinkFDNId, CFdnManager::instance()->numbersOf(linkFdns));
    return change("QZFMAlarmLogLinkDeleter::deleteLink", deleteFrom(table, onLinks));
}

long QZFMAlarmLogMODel::deleteAlamrByMO(const std::string& fdn, std::set<long>& deletedIds,
                                        const std::string& table) const {
    if (fdn.empty()) {
        // An empty `fdnSubtree` restricts nothing, so without this return the whole table would be
        // selected and deleted.
        return FM_SUCCESS;
    }
    return db::withConnection("QZFMAlarmLogMODel::deleteAlamrByMO", [&](db::Connection& connection) {
        // The rows are deleted by the ids just read, not by the subtree again, so a row that
        // arrives in between is not deleted without being reported.
        const std::vector<long> logIds =
            selectFrom(table, Column::Csn, matches({.fdnSubtree = fdn})).numbers(connection);
        deleteFrom(table, isOneOf(Column::Csn, logIds)).execute(connection);
        deletedIds.insert(logIds.begin(), logIds.end());
    });
}

long CIntermittentCountOperator::deleteIntermittentCountByCsnSeq(const std::set<long>& logIds,
                                                                 const std::string& table, long& deleted) {
    // The counters of several log tables share one table, so the id alone could also meet a
    // counter that belongs to another of them.
    const Sql counters = equals("TableName", table) + " and " + isOneOf(Column::Csn, logIds);
    return change("CIntermittentCountOperator::deleteIntermittentCountByCsnSeq",
                  deleteFrom(Table::IntermittentCounts, counters), deleted);
}

}  // namespace Kofafm
