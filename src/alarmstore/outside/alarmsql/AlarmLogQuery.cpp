/*
 * Answers queries over several alarm tables while alarms and tables may be moving. Index queries
 * collect sort keys table by table and merge them in memory; record queries gather rows by log id
 * in a LookUp and hand them out for the ids asked. Both read the current table first, then call
 * `again`, if given, and read what it adds; the failure of a table counts only while that table is
 * still chosen. The queries by location and by device number read a single table and have no such
 * second round.
 */
#include "alarmstore/outside/alarmsql/AlarmLogQuery.h"

#include <algorithm>
#include <ranges>
#include <unordered_set>

#include "alarmstore/common/SortKeyLess.h"
#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/AlarmRows.h"
#include "alarmstore/outside/alarmsql/Conditions.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/almdefs/FieldValues.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "alarmstore/outside/faultbase/FdnManager.h"

namespace Kofafm {
namespace {

using namespace sql;

/// An alarm is written to the history before it leaves the current table. Reading the current table first,
/// a query cannot miss one that moves meanwhile.
template <class Names>
std::vector<std::string> inReadingOrder(const Names& tables) {
    std::vector<std::string> ordered(tables.begin(), tables.end());
    // Only the current table or view moves to the front, and the others keep their order: {H1,
    // Current, H2} becomes {Current, H1, H2}.
    std::ranges::stable_partition(ordered, [](const std::string& table) {
        return table == Table::CurrentAlarms || table == Table::CurrentAlarmView;
    });
    return ordered;
}

bool isAmong(const std::string& table, const std::list<std::string>& tables) {
    return std::ranges::count(tables, table) != 0;
}

bool isAmong(const std::string& table, const LogIdsByTable& tables) {
    return tables.contains(table);
}

/// QZFMAlarmLogQuery::hasLeft, for either kind of choice. The current table is none of the registry's, and
/// never leaves it.
template <class Tables>
bool leftMeanwhile(const std::string& table, const ChooseAgain<Tables>& again) {
    // The order of the tests matters: an empty `again` must not be called, and the choice is not
    // made again for the current table, which would look as if it had left.
    return again && table != Table::CurrentAlarms && !isAmong(table, again());
}

/// Gathers the first rows of table after table and orders them as memory does. One statement for each table
/// meets no limit on their number.
class IndexCollector {
public:
    IndexCollector(const std::vector<FieldSortItem_t>& sortItems, long maxCount)
        : m_maxCount(maxCount), m_sorter(sortItems) {
        for (const FieldSortItem_t& item : sortItems) {
            addKey(item);
        }
        // Ties are broken by ascending log id in the statement too, so a limit cuts at a definite
        // row. Without this key the database could leave out a row that the merged order needs.
        addKey({SortField::LogId, SortOrder::Ascending});
    }

    void read(db::Connection& connection, const std::string& table, const Sql& condition) {
        Sql query = selectFrom(table, m_columns, condition);
        if (isLimited()) {
            // One table may hold all the rows wanted, so each is asked for up to maxCount. With
            // maxCount 2 and descending ids, tables that give 9, 7 and 7, 4 are merged into 9, 7,
            // 7, 4, and logIds() answers 9, 7.
            query += " order by " + m_order + " limit " + value(m_maxCount);
        }
        AlmRecord_t keys;
        query.forEachRow(connection, [&](const db::Cursor& row) {
            int position = 0;
            // `m_keys` and `m_columns` grow together in addKey, so a key's place in the list is
            // also its column position in the row.
            for (const QZFMAlarmFieldProp* key : m_keys) {
                setFieldNumber(keys, *key, row.number(position++));
            }
            m_sorter.add(keys);
        });
    }

    std::deque<long> logIds() {
        std::deque<long> result;
        std::unordered_set<long> seen;
        for (const long logId : m_sorter.sortedLogIds()) {
            // The limit is compared with the distinct ids kept, not with the rows looked at, so an
            // alarm met in two tables does not use up two places.
            if (isLimited() && std::ssize(result) == m_maxCount) {
                break;
            }
            if (seen.insert(logId).second) {
                result.push_back(logId);
            }
        }
        return result;
    }

private:
    bool isLimited() const { return m_maxCount > 0; }

    void addKey(const FieldSortItem_t& item) {
        const QZFMAlarmFieldProp* key = sortColumn(item.field);
        // A field without a sort column adds nothing to the statement. A column named twice keeps
        // the direction of its first mention, since a second one could not change the order any
        // more.
        if (key != nullptr && std::ranges::find(m_keys, key) == m_keys.end()) {
            m_keys.push_back(key);
            m_columns.append(", ", key->dbName);
            m_order.append(", ", name(key->dbName) + (item.isAscending() ? " asc" : " desc"));
        }
    }

    long m_maxCount;
    AlarmSorter m_sorter;
    std::vector<const QZFMAlarmFieldProp*> m_keys;
    Sql m_columns;
    Sql m_order;
};

std::vector<AlmRecord_t> readAlarms(db::Connection& connection, const std::string& table, Sql condition) {
    std::vector<AlmRecord_t> records;
    // The select list has to be alarmColumns(), because readAlarmRow takes the values by position.
    selectFrom(table, alarmColumns(), std::move(condition))
        .forEachRow(connection, [&](const db::Cursor& row) { readAlarmRow(row, records.emplace_back()); });
    return records;
}

/// What the tables hold of the ids listed for them. A table that fails does not keep the others from being
/// read.
struct LookUp {
    LookUp(const LogIdsByTable& tables, const ChooseAgain<LogIdsByTable>& again) {
        readAll(tables, again);
        if (again) {
            LogIdsByTable added = again();
            // A table whose id list is unchanged has had its turn. One with a different list is
            // read again in full: if it had {1, 2} and now has {1, 2, 3}, all three ids are looked
            // up.
            std::erase_if(added, [&](const auto& entry) {
                return tables.contains(entry.first) && tables.at(entry.first) == entry.second;
            });
            readAll(added, again);
        }
    }

    void readAll(const LogIdsByTable& tables, const ChooseAgain<LogIdsByTable>& again) {
        for (const std::string& table : inReadingOrder(std::views::keys(tables))) {
            const std::list<long>& logIds = tables.at(table);
            if (!logIds.empty() && read(table, logIds) != FM_SUCCESS && !leftMeanwhile(table, again)) {
                // The ids are only noted, and the loop goes on. They let queryByIndex tell an
                // alarm that may exist in a table it could not read from one that was not found.
                listToSet(logIds, unread);
            }
        }
    }

    /// Of an alarm that is on its way, the history's row is the later one, and replaces the current one.
    long read(const std::string& table, const std::list<long>& logIds) {
        return db::withConnection("QZFMAlarmLogQuery::queryByIndex", [&](db::Connection& connection) {
            for (AlmRecord_t& record : readAlarms(connection, table, isOneOf(Column::Csn, logIds))) {
                found.insert_or_assign(record.getLogId(), std::move(record));
            }
        });
    }

    // A single unread id makes the whole look-up fail, even if another table supplied its record.
    long status() const { return unread.empty() ? FM_SUCCESS : FM_FAIL; }

    std::map<long, AlmRecord_t> found;
    std::set<long> unread;
};

}  // namespace

QZFMAlarmLogQuery::QZFMAlarmLogQuery(const std::string& /* all layouts are alarmLayout() */) {}

long QZFMAlarmLogQuery::forEachTable(const std::list<std::string>& tables,
                                     const ChooseAgain<std::list<std::string>>& again,
                                     const std::function<long(const std::string&)>& read) {
    const auto readAll = [&](const std::list<std::string>& names) {
        for (const std::string& table : inReadingOrder(names)) {
            // Whether the table has left is asked only after a failure, so tables that can be read
            // do not cause the choice to be made again.
            if (const long status = read(table); status != FM_SUCCESS && !hasLeft(table, again)) {
                return status;
            }
        }
        return FM_SUCCESS;
    };
    if (const long status = readAll(tables); status != FM_SUCCESS || !again) {
        return status;
    }
    std::list<std::string> added = again();
    // Only names that are new in the second choice remain, so a table of the first round is not
    // read once more.
    std::erase_if(added, [&](const std::string& table) { return isAmong(table, tables); });
    return readAll(added);
}

bool QZFMAlarmLogQuery::hasLeft(const std::string& table, const ChooseAgain<std::list<std::string>>& again) {
    return leftMeanwhile(table, again);
}

long QZFMAlarmLogQuery::queryIndex(const std::vector<FieldSortItem_t>& sortItems,
                                   const TargetConditionCode& condition, long maxCount,
                                   const std::list<std::string>& tables, std::deque<long>& logIds,
                                   CFMCounter* counter,
                                   const ChooseAgain<std::list<std::string>>& again) const {
    // Cleared before anything can fail and filled only after the tables have been read, so that a
    // failure leaves no partial result.
    logIds.clear();
    const Sql selected = matches(condition);
    IndexCollector collector(sortItems, maxCount);
    const long status = forEachTable(tables, again, [&](const std::string& table) {
        return db::withConnection("QZFMAlarmLogQuery::queryIndex", [&](db::Connection& connection) {
            collector.read(connection, table, selected);
        });
    });
    if (status != FM_SUCCESS) {
        return status;
    }
    logIds = collector.logIds();
    if (counter != nullptr) {
        counter->addCount(std::ssize(logIds));
    }
    return FM_SUCCESS;
}

long QZFMAlarmLogQuery::queryByIndex(const std::list<long>& logIds, std::list<AlmRecord_t>& records,
                                     const LogIdsByTable& tables, ErrSeq& errSeq,
                                     const ChooseAgain<LogIdsByTable>& again) const {
    const LookUp lookUp(tables, again);
    for (const long logId : logIds) {
        if (const auto found = lookUp.found.find(logId); found != lookUp.found.end()) {
            // Copied rather than moved, as an id that is asked for twice gets its record twice.
            records.push_back(found->second);
        } else {
            addToErrSeq(errSeq, logId, lookUp.unread.contains(logId) ? FM_FAIL : FM_LOGID_NOT_FOUND);
        }
    }
    return lookUp.status();
}

long QZFMAlarmLogQuery::queryByIndex(const std::list<long>& logIds, std::map<long, AlmRecord_t>& records,
                                     const LogIdsByTable& tables,
                                     const ChooseAgain<LogIdsByTable>& again) const {
    LookUp lookUp(tables, again);
    for (const long logId : logIds) {
        // Extracting saves a copy of the record. An id repeated in the list finds nothing the
        // second time, but its record is in the map by then.
        if (auto found = lookUp.found.extract(logId)) {
            records.insert_or_assign(logId, std::move(found.mapped()));
        }
    }
    return lookUp.status();
}

long QZFMAlarmLogQuery::getLogIdsByLocation(const std::string& fdn, const std::list<long>& alarmIds,
                                            const std::string& location, std::list<long>& logIds,
                                            const std::string& table) const {
    const TargetConditionCode condition{.alarmIds = {alarmIds.begin(), alarmIds.end()}, .fdnSubtree = fdn};
    const Sql selected = matches(condition) + " and " + equals(Column::ExtendInfo, location);
    return db::withConnection("QZFMAlarmLogQuery::getLogIdsByLocation", [&](db::Connection& connection) {
        const auto found = (selectFrom(table, Column::Csn, selected) + " order by Csn").numbers(connection);
        logIds.insert(logIds.end(), found.begin(), found.end());
    });
}

long QZFMAlarmLogQuery::getAlarmsByDevCsns(const std::string& neFdn, const std::list<long>& devCsns,
                                           std::map<long, AlmRecord_t>& found,
                                           const std::string& table) const {
    const Sql selected = isOneOf(Column::NEFDNId, CFdnManager::instance()->numbersOf({neFdn})) + " and " +
                         isOneOf(Column::DevCsn, devCsns);
    return db::withConnection("QZFMAlarmLogQuery::getAlarmsByDevCsns", [&](db::Connection& connection) {
        for (AlmRecord_t& record : readAlarms(connection, table, selected)) {
            const auto [entry, isNew] = found.try_emplace(record.DevCsn);
            // A new entry holds a default record, so its Csn must not take part in the comparison.
            // Entries the caller brought along do compete. If device number 40 occurs with log ids
            // 7 and 9, 9 stays whichever row comes first.
            if (isNew || entry->second.Csn < record.Csn) {
                entry->second = std::move(record);
            }
        }
    });
}

}  // namespace Kofafm
