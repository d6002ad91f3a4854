/*
 * Brings a database to the state that the alarm tables need, and creates further alarm tables on
 * demand. prepareSchema() first checks the encoding, then in one transaction adds the tables that
 * are absent and empties the temporary ones. A table that exists is kept without comparing its
 * columns, so a changed layout does not reach it by itself. Column types come from the field
 * properties; the engine decides only how a key is spelled and whether temporary tables are
 * logged.
 */
#include "alarmstore/outside/alarmsql/Schema.h"

#include "alarmstore/outside/alarmsql/Sql.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/alarmsql/TempLayouts.h"
#include "alarmstore/outside/alarmsql/TempTables.h"
#include "alarmstore/outside/almdefs/FieldValues.h"
#include "alarmstore/outside/database/Access.h"

namespace Kofafm {
namespace {

using namespace sql;

/// On SQLite only this spelling makes the key the row id, which needs no index beside the table.
Sql key(db::Connection& connection, const char* column) {
    return name(column) +
           (connection.engine() == db::Engine::SQLite ? " integer primary key" : " bigint primary key");
}

/// No column is ever NULL, so conditions need no third truth value.
Sql columnFor(const char* column, const QZFMAlarmFieldProp& property) {
    // An FDN column holds a directory number, so it is a bigint too. It is tested first because
    // its default is -1, where other numbers get 0.
    if (property.dataType == FieldType::Fdn) {
        return name(column) + " bigint not null default -1";
    }
    return name(column) + (isNumber(property) ? " bigint not null default 0" : " text not null default ''");
}

void createTable(db::Connection& connection, const std::string& table, const Sql& columns,
                 const char* verb = "create table ") {
    (verb + name(table) + " (" + columns + ")").execute(connection);
}

/// In any other encoding, one character that it lacks would fail a whole batch of alarms.
void requireUtf8(db::Connection& connection) {
    // The setting asked for below exists only in PostgreSQL.
    if (connection.engine() != db::Engine::PostgreSQL) {
        return;
    }
    Sql("show server_encoding").forEachRow(connection, [](const db::Cursor& row) {
        if (const std::string encoding(row.text(0)); encoding != "UTF8") {
            throw SAException("the database's encoding " + encoding +
                              " cannot hold every text; create the database with ENCODING 'UTF8'");
        }
    });
}

void prepareAlarmTables(db::Connection& connection) {
    for (const char* table : {Table::CurrentAlarms, Table::AlarmLog, Table::EventLog}) {
        if (!connection.tableExists(table)) {
            createAlarmTable(connection, {table, QZFMAlarmFieldPropManager::instance()});
        }
    }
}

void prepareBookkeepingTables(db::Connection& connection) {
    // The registry's number columns must match kNumberColumns in DBUtilRegistry.cpp. The
    // name/value table has no key, so the database does not stop a second row for the same name.
    const std::pair<const char*, Sql> tables[] = {
        {Table::Registry,
         "TableName text not null, LogType bigint not null, PreTableName text, TotalCount bigint, "
         "MinLogId bigint, MaxLogId bigint, MinOccurTime bigint, MaxOccurTime bigint, MinNEOccurTime bigint, "
         "MaxNEOccurTime bigint, UpdateFlag bigint, AutoAckFlag bigint, primary key (TableName, LogType)"},
        {Table::NameValues, "name text not null, value text not null"},
        {Table::FdnDirectory, key(connection, "Id") + ", Fdn text not null"},
        {Table::ReservedIds, key(connection, "IdType") + ", LastId bigint not null"},
        {Table::Correlations, key(connection, Column::Csn) + ", CorrId text not null"},
        {Table::IntermittentCounts, "Csn bigint not null, TableName text not null, OccurCount bigint"},
    };
    for (const auto& [table, columns] : tables) {
        if (!connection.tableExists(table)) {
            createTable(connection, table, columns);
        }
    }
}

void prepareTempTable(db::Connection& connection, const std::string& table, const RowLayout& layout) {
    // Despite their name these are ordinary tables that outlast the connection, so rows of an
    // earlier run may still be there.
    if (connection.tableExists(table)) {
        ("delete from " + name(table)).execute(connection);
        return;
    }
    Sql columns;
    for (const auto& [column, property] : layout) {
        columns.append(", ", columnFor(column, *property));
    }
    // PostgreSQL keeps unlogged tables out of its write-ahead log and empties them after a crash.
    // Nothing is lost by that, since the next start deletes their rows anyway.
    createTable(connection, table, columns,
                connection.engine() == db::Engine::PostgreSQL ? "create unlogged table " : "create table ");
}

void prepareTempTables(db::Connection& connection) {
    using Names = CFMTempTableNames;
    prepareTempTable(connection, Names::getAlmLogTmpTableForChange(), TempLayout::change());
    prepareTempTable(connection, Names::getAlmLogTmpTableForClear(), TempLayout::clear());
    prepareTempTable(connection, Names::getAlmLogTmpTableForAck(), TempLayout::acknowledgement());
    prepareTempTable(connection, Names::getCurAlmTmpTableForDel(), TempLayout::deletion());
    prepareTempTable(connection, Names::getAlmLogTmpTableForDel(), TempLayout::deletion());
}

}  // namespace

void createAlarmTable(db::Connection& connection, const QZFMAlarmFieldLog& definition) {
    Sql columns;
    for (const QZFMAlarmFieldProp* property : *definition.columns) {
        // The key is recognised by the record field behind it and not by its column name. A
        // definition without Csn gives a table without a key.
        const bool isKey = property->numberField == &AlmRecord_t::Csn;
        columns.append(", ",
                       isKey ? key(connection, property->dbName) : columnFor(property->dbName, *property));
    }
    createTable(connection, definition.tableName, columns);
}

void prepareSchema(db::Connection& connection) {
    // Comes before the transaction, so an unfit database is refused before any table is made.
    requireUtf8(connection);
    // Both engines can roll back the creation of a table, so a failure halfway leaves no partial
    // schema.
    db::transact(connection, [&] {
        prepareAlarmTables(connection);
        prepareBookkeepingTables(connection);
        prepareTempTables(connection);
    });
}

}  // namespace Kofafm
