// CFMDBUtil: the registry of log tables and the counters of table ids.

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/alarmsql/Sql.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

using namespace sql;

// The one list of the registry's number columns: selecting, inserting, updating and tracing all
// loop over it, which keeps their order the same. A new entry also needs its column in the
// registry table that Schema.cpp creates.
constexpr std::pair<const char*, long TableInfo::*> kNumberColumns[] = {
    {"TotalCount", &TableInfo::TotalCount},
    {"MinLogId", &TableInfo::MinLogId},
    {"MaxLogId", &TableInfo::MaxLogId},
    {"MinOccurTime", &TableInfo::MinOccurTime},
    {"MaxOccurTime", &TableInfo::MaxOccurTime},
    {"MinNEOccurTime", &TableInfo::MinNEOccurTime},
    {"MaxNEOccurTime", &TableInfo::MaxNEOccurTime},
    {"UpdateFlag", &TableInfo::UpdateFlag},
    {"AutoAckFlag", &TableInfo::AutoAckFlag},
};

Sql rowColumns() {
    Sql columns = "TableName, PreTableName";
    for (const auto& [column, field] : kNumberColumns) {
        columns.append(", ", column);
    }
    return columns;
}

/// The row at a cursor over rowColumns().
TableInfo readRow(const db::Cursor& cursor) {
    TableInfo row;
    // Positions follow rowColumns(): the two names at 0 and 1, then the numbers from TotalCount at
    // 2 to AutoAckFlag at 10.
    int position = 0;
    row.TableName = cursor.text(position++);
    row.PreTableName = cursor.text(position++);
    for (const auto& [column, field] : kNumberColumns) {
        row.*field = cursor.number(position++);
    }
    return row;
}

// Both parts are needed: the registry's key is the pair, so one table name may stand under several
// log types.
Sql isRowOf(const std::string& table, long logType) {
    return equals("TableName", table) + " and " + equals("LogType", logType);
}

/// The count and the exact ranges of a table's records.
TableInfo measure(db::Connection& connection, const std::string& table) {
    TableInfo found;
    selectFrom(table,
               "count(*), min(Csn), max(Csn), min(OccurUtc), max(OccurUtc), min(OccurTime), max(OccurTime)")
        .forEachRow(connection, [&](const db::Cursor& cursor) {
            // The fields stand in the order of the selected expressions. Mind the names: OccurUtc
            // fills MinOccurTime and MaxOccurTime, while the column OccurTime, on the element's
            // clock, fills the two NE fields.
            int position = 0;
            for (long* field : {&found.TotalCount, &found.MinLogId, &found.MaxLogId, &found.MinOccurTime,
                                &found.MaxOccurTime, &found.MinNEOccurTime, &found.MaxNEOccurTime}) {
                *field = cursor.number(position++);
            }
        });
    return found;
}

// Log id ranges become exact in either mode. For times, a row with 100 to 200 and records from 120
// to 250 gives 120 to 250 when exact and 100 to 250 when widened.
void takeRanges(TableInfo& row, const TableInfo& found, bool exactTimes) {
    row.MinLogId = found.MinLogId;
    row.MaxLogId = found.MaxLogId;
    for (const auto bound : {&TableInfo::MinOccurTime, &TableInfo::MinNEOccurTime}) {
        row.*bound = exactTimes ? found.*bound : std::min(row.*bound, found.*bound);
    }
    for (const auto bound : {&TableInfo::MaxOccurTime, &TableInfo::MaxNEOccurTime}) {
        row.*bound = exactTimes ? found.*bound : std::max(row.*bound, found.*bound);
    }
}

}  // namespace

long CFMDBUtil::getTableInfoByType(const std::string& registry, long logType, std::list<TableInfo>& rows) {
    const Sql query = selectFrom(registry, rowColumns(), equals("LogType", logType)) + " order by TableName";
    return db::withConnection("CFMDBUtil::getTableInfoByType", [&](db::Connection& connection) {
        // Collected apart and spliced in at the end, so a failed read adds nothing to the caller's
        // list.
        std::list<TableInfo> found;
        query.forEachRow(connection, [&](const db::Cursor& cursor) { found.push_back(readRow(cursor)); });
        rows.splice(rows.end(), found);
    });
}

long CFMDBUtil::addTableInfoToDB(const std::string& registry, long logType, const TableInfo& row) {
    // LogType leads both lists because rowColumns() leaves it out; the other values must keep the
    // order of rowColumns(). A second row for the same table and log type violates the primary
    // key, which makes the call fail.
    Sql values = value(logType) + ", " + value(row.TableName) + ", " + value(row.PreTableName);
    for (const auto& [column, field] : kNumberColumns) {
        values.append(", ", value(row.*field));
    }
    return change("CFMDBUtil::addTableInfoToDB", "insert into " + name(registry) + " (LogType, " +
                                                     rowColumns() + ") values (" + values + ")");
}

long CFMDBUtil::updateTableInfosToDB(const std::string& registry, long logType,
                                     const std::list<TableInfo>& rows) {
    if (rows.empty()) {
        return FM_SUCCESS;
    }
    return db::inTransaction("CFMDBUtil::updateTableInfosToDB", [&](db::Connection& connection) {
        for (const TableInfo& row : rows) {
            Sql assignments = equals("PreTableName", row.PreTableName);
            for (const auto& [column, field] : kNumberColumns) {
                assignments.append(", ", equals(column, row.*field));
            }
            // A row that is not registered matches nothing and passes without an error. The table
            // name and log type only find the row and are never changed.
            update(registry, std::move(assignments), isRowOf(row.TableName, logType)).execute(connection);
        }
    });
}

long CFMDBUtil::deleteTableInfoByLogType(const std::string& registry, long logType,
                                         const std::list<std::string>& tables) {
    return db::inTransaction("CFMDBUtil::deleteTableInfoByLogType", [&](db::Connection& connection) {
        for (const std::string& table : tables) {
            // Removes the registry's row only; the log table itself stays.
            deleteFrom(registry, isRowOf(table, logType)).execute(connection);
        }
    });
}

long CFMDBUtil::setUpdatedFlagToDB(const std::string& logTable, const std::string& column, long logType,
                                   long value) {
    // Unlike the routines above, this one writes to Table::Registry and not to a registry named by
    // the caller; `logTable` only picks the row.
    return change("CFMDBUtil::setUpdatedFlagToDB",
                  update(Table::Registry, equals(name(column), value), isRowOf(logTable, logType)));
}

long CFMDBUtil::getDBCountByCond(const std::string& table, const std::string& condition, long& count) {
    // `condition` is appended as it stands, so its leading space is needed, and an empty one
    // counts the whole table.
    return readNumber("CFMDBUtil::getDBCountByCond",
                      "select count(*) from " + name(table) + condition.c_str(), count);
}

long CFMDBUtil::getTableInfoByTableName(const std::string& table, TableInfo& row, bool exactTimes) {
    if (table == Table::CurrentAlarmView) {
        return FM_SUCCESS;
    }
    return db::withConnection("CFMDBUtil::getTableInfoByTableName", [&](db::Connection& connection) {
        // Measured before the first assignment, so a failed query leaves the row unchanged.
        const TableInfo found = measure(connection, table);
        row.TotalCount = found.TotalCount;
        // min() and max() over no rows are NULL, so an empty table has no ranges to offer; only
        // the count becomes 0.
        if (found.TotalCount > 0) {
            takeRanges(row, found, exactTimes);
        }
    });
}

std::string CFMDBUtil::getTableInfoContent(const TableInfo& row) {
    std::string text = fmt::format("TableName:{}, PreTableName:{}", row.TableName, row.PreTableName);
    for (const auto& [column, field] : kNumberColumns) {
        text += fmt::format(", {}:{}", column, row.*field);
    }
    return text;
}

long CFMDBUtil::getNewTableIdFromDB(const std::string& nameValueTable, const std::string& name,
                                    long& lastId) {
    std::optional<long> found;
    const long status = db::withConnection("CFMDBUtil::getNewTableIdFromDB", [&](db::Connection& connection) {
        // The number is stored as text. The name/value table of the schema has no key, so if a
        // name had several rows, the last one read would count.
        selectFrom(nameValueTable, "value", equals("name", name))
            .forEachRow(connection, [&](const db::Cursor& row) { found = StringToLong(row.text(0)); });
    });
    if (status != FM_SUCCESS) {
        return FM_DB_OPERATE_ERROR;
    }
    // Without a row `lastId` keeps its value, and FM_FAIL tells the caller that the counter has
    // yet to be made with setNewTableId().
    lastId = found.value_or(lastId);
    return found ? FM_SUCCESS : FM_FAIL;
}

long CFMDBUtil::setNewTableId(const std::string& nameValueTable, const std::string& name, long id) {
    // The parameter hides name(), hence the qualifier. This inserts without looking for an
    // existing row, so it is for a name that getNewTableIdFromDB() did not find.
    return change("CFMDBUtil::setNewTableId", "insert into " + sql::name(nameValueTable) +
                                                  " (name, value) values (" + value(name) + ", " +
                                                  value(LongToString(id)) + ")");
}

long CFMDBUtil::updateTableId(const std::string& nameValueTable, const std::string& name, long id) {
    // Changes an existing counter only; a missing name is not created.
    return change("CFMDBUtil::updateTableId",
                  update(nameValueTable, equals("value", LongToString(id)), equals("name", name)));
}

}  // namespace Kofafm
