// CFMDBUtil: filling the temporary tables.

#include <ranges>

#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/alarmsql/Sql.h"
#include "alarmstore/outside/alarmsql/TempLayouts.h"
#include "alarmstore/outside/dbbase/WithConnection.h"

namespace Kofafm {
namespace {

long refill(const char* operation, const std::string& table, const db::Work& insert) {
    return db::withConnection(operation, [&](db::Connection& connection) {
        // The table is nearly always empty, and with a condition SQLite then has nothing to write.
        ("delete from " + sql::name(table) + " where true").execute(connection);
        // The delete stands even when this insert fails, so rows of an earlier call never pass for
        // those of this one.
        insert(connection);
    });
}

/// Of two rows with one log id a joined update would take either, so only the last is written.
long refill(const char* operation, const std::string& table, const RowLayout& layout,
            const AlarmHandles& alarms) {
    // Keyed by log id: handles with the ids 7, 9 and 7 leave two records, with the third handle's
    // for 7. Empty handles are skipped. The pointers lead into the records of `alarms`, which
    // outlives the insert.
    std::map<long, const AlmRecord_t*> latest;
    for (const AlarmHandle& alarm : alarms) {
        if (alarm) {
            latest[alarm.read().Csn] = &alarm.read();
        }
    }
    const auto values = std::views::values(latest);
    // RowWriter takes a span, which needs the pointers side by side in memory.
    const std::vector<const AlmRecord_t*> records(values.begin(), values.end());
    return refill(operation, table, [&](db::Connection& connection) {
        // enterFdns() is not called on this path; a layout with FDN columns would need it before
        // the connection is taken.
        RowWriter(layout, records).insert(connection, {.table = table, .isTemporary = true});
    });
}

}  // namespace

// The layout must be the one with which Schema.cpp creates this kind of table, as it names the
// columns written. The same holds for clearing and acknowledging.
long CFMDBUtil::insertChangeAlarmListTempTable(const std::string& table, const AlarmHandles& alarms) {
    return refill("CFMDBUtil::insertChangeAlarmListTempTable", table, TempLayout::change(), alarms);
}

long CFMDBUtil::insertClearAlarmsTempTable(const std::string& table, const AlarmHandles& alarms) {
    return refill("CFMDBUtil::insertClearAlarmsTempTable", table, TempLayout::clear(), alarms);
}

long CFMDBUtil::insertAckAlmTempTable(const std::string& table, const AlarmHandles& alarms) {
    return refill("CFMDBUtil::insertAckAlmTempTable", table, TempLayout::acknowledgement(), alarms);
}

long CFMDBUtil::batchInsertListKeyToTempTable(const std::string& table, const std::set<long>& logIds) {
    // `fill` is asked by row number, which a set cannot answer directly.
    const std::vector<long> keys(logIds.begin(), logIds.end());
    const auto fill = [&](std::size_t row, std::span<db::Value> values) { values.front() = keys[row]; };
    return refill("CFMDBUtil::batchInsertListKeyToTempTable", table, [&](db::Connection& connection) {
        connection.insert({.table = table, .columns = {Column::Csn}, .isTemporary = true},
                          {.rows = keys.size(), .columns = 1, .fill = fill});
    });
}

}  // namespace Kofafm
