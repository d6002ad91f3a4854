/*
 * Deletes rows of alarm tables, and the counters that belong to them, by log id, link or FDN
 * subtree. Conditions come from the sql helpers. Deletions by log id alone go through change,
 * while those that must look up FDNs first do so within db::withConnection, on the connection that
 * then deletes.
 */
#include "outside/alarmsql/AlarmLogDeleters.h"

#include "common/StatusCodes.h"
#include "outside/alarmsql/Conditions.h"
#include "outside/alarmsql/TableNames.h"
#include "outside/almdefs/FieldProperties.h"
#include "outside/dbbase/WithConnection.h"

namespace Kofafm {

using namespace sql;

long QZFMAlarmLogDeleter::deleteAlarmByCsnSeq(const std::set<long>& logIds, const std::string& table,
                                              long& deleted) const {
    return change("QZFMAlarmLogDeleter::deleteAlarmByCsnSeq", deleteFrom(table, isOneOf(Column::Csn, logIds)),
                  deleted);
}

long QZFMAlarmLogLinkDeleter::deleteLink(const std::set<std::string>& linkFdns,
                                         const std::string& table) const {
    return db::withConnection("QZFMAlarmLogLinkDeleter::deleteLink", [&](db::Connection& connection) {
        deleteFrom(table, isOneOfFdns(connection, Column::LinkFDNId, linkFdns)).execute(connection);
    });
}

long QZFMAlarmLogMODel::deleteAlamrByMO(const std::string& fdn, std::set<long>& deletedIds,
                                        const std::string& table) const {
    // Without this check an empty FDN would add no subtree condition in matches, and the rest of
    // the condition spans all times.
    if (fdn.empty()) {
        return FM_SUCCESS;
    }
    return db::withConnection("QZFMAlarmLogMODel::deleteAlamrByMO", [&](db::Connection& connection) {
        // The ids are read first and the deletion goes by them, so a row added in between is
        // neither deleted nor reported.
        const std::vector<long> logIds =
            selectFrom(table, Column::Csn, matches(connection, {.fdnSubtree = fdn})).numbers(connection);
        deleteFrom(table, isOneOf(Column::Csn, logIds)).execute(connection);
        // Reached only if the deletion did not throw; ids already in the set are kept.
        deletedIds.insert(logIds.begin(), logIds.end());
    });
}

long CIntermittentCountOperator::deleteIntermittentCountByCsnSeq(const std::set<long>& logIds,
                                                                 const std::string& table, long& deleted) {
    // Here `table` is a value to compare with, not the table deleted from: counters kept for other
    // tables stay.
    const Sql counters = equals("TableName", table) + " and " + isOneOf(Column::Csn, logIds);
    return change("CIntermittentCountOperator::deleteIntermittentCountByCsnSeq",
                  deleteFrom(Table::IntermittentCounts, counters), deleted);
}

}  // namespace Kofafm
