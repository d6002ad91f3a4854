// CFMDBUtil: reading and changing an alarm table.

#include <ranges>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/AlarmLogDeleters.h"
#include "alarmstore/outside/alarmsql/AlarmLogQuery.h"
#include "alarmstore/outside/alarmsql/Conditions.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/alarmsql/Schema.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/faultbase/FdnManager.h"

namespace Kofafm {
namespace {

using namespace sql;

using LogIdsByValue = std::map<long, std::vector<long>>;

// Runs one update per distinct value, so rows that take the same value share a statement. The map
// leads from the new value to the log ids that receive it.
void setColumn(db::Connection& connection, const std::string& table, const char* column,
               const LogIdsByValue& rows) {
    for (const auto& [number, logIds] : rows) {
        update(table, equals(column, number), isOneOf(Column::Csn, logIds)).execute(connection);
    }
}

/// Changes the tables in one transaction, reaching each row once. Without a table nothing can fail.
template <class Change>
long changeEach(const char* operation, const std::list<std::string>& tables, Change changeTable,
                const ChooseAgain<std::list<std::string>>& again) {
    if (tables.empty()) {
        return FM_SUCCESS;
    }
    std::set<std::string> distinct(tables.begin(), tables.end());
    // The set has dropped repeated names, but the view reaches the rows of the current table under
    // another name. Changing both would break a renumbering: with {1 to 2, 2 to 3} the second pass
    // would turn a fresh 2 into 3. A view named alone stays.
    if (distinct.contains(Table::CurrentAlarms)) {
        distinct.erase(Table::CurrentAlarmView);
    }
    // Only a statement that failed proves that nothing was changed; a commit that failed may have landed.
    std::string failedTable;
    const long status = db::inTransaction(operation, [&](db::Connection& connection) {
        for (const std::string& table : distinct) {
            // Noted before the change, so that a throw leaves the name of the table that failed.
            failedTable = table;
            changeTable(connection, table);
        }
        // All statements have run, so a failure after this is the commit's, and the empty name
        // rules out a second attempt.
        failedTable.clear();
    });
    // Asked once the transaction has ended: a drop holds the registry while it waits for the database.
    if (status == FM_SUCCESS || failedTable.empty() || !QZFMAlarmLogQuery::hasLeft(failedTable, again)) {
        return status;
    }
    // The failed attempt was one transaction, so tables it had already changed are back at their
    // old values and the new choice starts afresh. Passing no chooser limits this to one repeat,
    // and an empty new choice ends in FM_SUCCESS.
    return changeEach(operation, again(), changeTable, {});
}

// `flags` is a copy that setParamFlag changes in place, so this works on constants too.
long withFlag(long flags, long flagNumber, long on) {
    setParamFlag(flags, static_cast<char>(flagNumber), static_cast<char>(on));
    return flags;
}

}  // namespace

long CFMDBUtil::getCurrentCount(const std::string& table, long& count) {
    return readNumber("CFMDBUtil::getCurrentCount", selectFrom(table, "count(*)"), count);
}

long CFMDBUtil::getMaxFieldValue(const std::string& table, const std::string& column, long& value) {
    // SQL answers max() over no rows with one NULL, which has to arrive as the promised 0.
    return readNumber("CFMDBUtil::getMaxFieldValue", selectFrom(table, "max(" + name(column) + ")"), value);
}

long CFMDBUtil::getAllCsnOrderByAsc(const std::string& table, std::set<long>& logIds) {
    // The query asks for no order; the std::set supplies it.
    return addNumbers("CFMDBUtil::getAllCsnOrderByAsc", selectFrom(table, Column::Csn), logIds);
}

long CFMDBUtil::getAllCsnByCsnRang(long min, long max, const std::string& table, std::set<long>& logIds) {
    return addNumbers("CFMDBUtil::getAllCsnByCsnRang",
                      selectFrom(table, Column::Csn, isBetween(Column::Csn, min, max)), logIds);
}

long CFMDBUtil::getSameCsnBetweenTwoTbl(const std::string& table, const std::string& otherTable,
                                        std::set<long>& logIds) {
    // SQLite walks the left table of a cross join: callers name the small current table first.
    const Sql query =
        "select a.Csn from " + name(table) + " a cross join " + name(otherTable) + " b where a.Csn = b.Csn";
    return addNumbers("CFMDBUtil::getSameCsnBetweenTwoTbl", query, logIds);
}

long CFMDBUtil::getCorrIdFromDB(std::map<long, std::string>& correlationIds) {
    return db::withConnection("CFMDBUtil::getCorrIdFromDB", [&](db::Connection& connection) {
        // Read into a map of its own, so a failure halfway leaves the output as it was.
        std::map<long, std::string> found;
        selectFrom(Table::Correlations, "Csn, CorrId").forEachRow(connection, [&](const db::Cursor& row) {
            found.emplace(row.number(0), row.text(1));
        });
        // merge() skips keys that are there already, so a log id the caller holds keeps its text.
        correlationIds.merge(found);
    });
}

long CFMDBUtil::createAlarmTable(const QZFMAlarmFieldLog& definition) {
    return db::withConnection("CFMDBUtil::createAlarmTable", [&](db::Connection& connection) {
        // The qualifier is needed: inside the class, the member of the same name hides the free
        // function.
        Kofafm::createAlarmTable(connection, definition);
    });
}

long CFMDBUtil::modifyAlarmIdentifier(const std::string& table, long flagNumber, long logId, long on) {
    // Two masks let the database change one flag without reading the word first. If the flag were
    // the bit worth 4, raising it would give kept = all ones and raised = 4, so 9 becomes 13;
    // lowering it would give kept = all but 4 and raised = 0, so 13 becomes 9. The other flags
    // survive.
    const long kept = withFlag(~0L, flagNumber, on);
    const long raised = withFlag(0, flagNumber, on);
    const Sql flags = name(Column::Flags);
    const Sql assignment = flags + " = (" + flags + " & " + value(kept) + ") | " + value(raised);
    long changedRows = 0;
    change("CFMDBUtil::modifyAlarmIdentifier", update(table, assignment, equals(Column::Csn, logId)),
           changedRows);
    // The count starts at 0, so a log id that the table lacks ends in FM_FAIL although the
    // statement itself succeeded.
    return changedRows > 0 ? FM_SUCCESS : FM_FAIL;
}

long CFMDBUtil::batchModifyAlarmIdentifier(const std::string& table, const std::map<long, long>& flags) {
    // Turned round for setColumn(): the flags {1: 4, 2: 4, 3: 0} become {4: [1, 2], 0: [3]}, which
    // takes two updates instead of three.
    LogIdsByValue rows;
    for (const auto& [logId, flagWord] : flags) {
        rows[flagWord].push_back(logId);
    }
    return db::inTransaction("CFMDBUtil::batchModifyAlarmIdentifier", [&](db::Connection& connection) {
        setColumn(connection, table, Column::Flags, rows);
    });
}

long CFMDBUtil::updateAlmByNefdnChange(const std::list<std::string>& tables, const std::set<int>& objects,
                                       int newElement, int oldElement, long neType,
                                       const ChooseAgain<std::list<std::string>>& again) {
    // equals() serves as an assignment here and as a condition in the next line.
    const Sql assignments = equals(Column::NEFDNId, newElement) + ", " + equals(Column::NEType, neType);
    const Sql moved = equals(Column::NEFDNId, oldElement) + " and " + isOneOf(Column::FDNId, objects);
    const auto move = [&](db::Connection& connection, const std::string& table) {
        update(table, assignments, moved).execute(connection);
    };
    return changeEach("CFMDBUtil::updateAlmByNefdnChange", tables, move, again);
}

long CFMDBUtil::updateAlmByFDNIDMap(const std::list<std::string>& tables, const std::map<long, long>& numbers,
                                    const ChooseAgain<std::list<std::string>>& again) {
    const Sql mapped = isOneOf(Column::FDNId, std::views::keys(numbers));
    const auto renumber = [&](db::Connection& connection, const std::string& table) {
        // All rows are read before the first is written, and the writes go by log id. With {1 to
        // 2, 2 to 3}, alarm 7 on object 1 and alarm 8 on object 2 give {2: [7], 3: [8]}; updates
        // by object number could carry alarm 7 on to 3.
        LogIdsByValue rows;
        selectFrom(table, "Csn, FDNId", mapped).forEachRow(connection, [&](const db::Cursor& row) {
            // at() finds its key, because `mapped` selects only rows whose number is in the map.
            rows[numbers.at(row.number(1))].push_back(row.number(0));
        });
        setColumn(connection, table, Column::FDNId, rows);
    };
    return changeEach("CFMDBUtil::updateAlmByFDNIDMap", tables, renumber, again);
}

long CFMDBUtil::updateLinkAlarmToNull(const std::string& table, const std::list<long>& logIds, long& count) {
    // "No link" is written as values of its own, since alarm columns are created as not null.
    const Sql noLink =
        equals(Column::LinkFDNId, CFdnManager::kNoFdn) + ", " + equals(Column::LinkType, kNoLinkType);
    return change("CFMDBUtil::updateLinkAlarmToNull", update(table, noLink, isOneOf(Column::Csn, logIds)),
                  count);
}

long CFMDBUtil::deleteSpecialRecordByCsnSeq(const std::set<long>& keys, const std::string& table, long& count,
                                            const std::string& keyColumn) {
    return change("CFMDBUtil::deleteSpecialRecordByCsnSeq", deleteFrom(table, isOneOf(name(keyColumn), keys)),
                  count);
}

long CFMDBUtil::DeleteMaskRelation(const std::string& table, long min, long max, long& count) {
    return change("CFMDBUtil::DeleteMaskRelation", deleteFrom(table, isBetween(Column::Csn, min, max)),
                  count);
}

// Both bounds are taken as given: unlike the time range in matches(), a 0 here is a time and not
// an open end.
long CFMDBUtil::deleteAlarmByTimeWindow(const std::string& table, long timeType, long start, long end,
                                        long& count) {
    return change("CFMDBUtil::deleteAlarmByTimeWindow",
                  deleteFrom(table, isBetween(occurrenceColumn(timeType), start, end)), count);
}

long CFMDBUtil::deleteLink(const std::string& table, const std::string& linkFdn) {
    return QZFMAlarmLogLinkDeleter().deleteLink({linkFdn}, table);
}

}  // namespace Kofafm
