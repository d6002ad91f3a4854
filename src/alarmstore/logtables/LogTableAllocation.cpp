// CLogTableStrategy: the table that each record goes to, and new tables.
#include <algorithm>
#include <cstdint>

#include "alarmstore/logtables/LogTableMgr.h"
#include "alarmstore/logtables/Weeks.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/dbbase/DBTools.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "alarmstore/outside/sysutil/Clock.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

/// Older records share the tables of this age's week, so that a wrong clock cannot make a table for each.
constexpr long kGreatestAge = 180 * Week::kSecondsPerDay;
/// The id in the name of the current-alarm view; all others stay below it.
constexpr long kTableIdLimit = 2'000'000'000;

/// The kinds of table, as the trace numbers them.
constexpr int kWeekKind = 1;
// Stands for the table of records dated too far ahead. It goes only to the trace; the registry row
// carries kAbnormalTable instead.
constexpr int kAbnormalKind = 2;

// Both the UTC time and the element's own time must lie in the row's ranges, ends included. If
// either falls outside, the row has to be widened and written to the registry.
bool holdsTimesOf(const TableInfo& row, const AlmRecord_t& alarm) {
    const long utc = alarm.getOccurUtcTime();
    const long element = alarm.getOccurNeTime();
    return row.MinOccurTime <= utc && utc <= row.MaxOccurTime && row.MinNEOccurTime <= element &&
           element <= row.MaxNEOccurTime;
}

/// Ranges grow by whole weeks, so that few records cost a write of the registry.
void widenToWeekOf(long time, long& min, long& max) {
    // A time within the range changes nothing. If the range ends with one week and a record falls
    // two weeks later, the maximum moves to the end of that later week, and the week between is
    // covered as well.
    if (time < min) {
        min = Week::startOf(time);
    }
    if (time > max) {
        max = Week::endOf(time);
    }
}

// Changes the row in memory only; writing it to the registry is up to the caller.
void countIn(TableInfo& row, long logId) {
    ++row.TotalCount;
    row.MinLogId = std::min(row.MinLogId, logId);
    row.MaxLogId = std::max(row.MaxLogId, logId);
}

void updateTableInfoByAlm(const AlmRecord_t& alarm, TableInfo& row) {
    countIn(row, alarm.getLogId());
    widenToWeekOf(alarm.getOccurUtcTime(), row.MinOccurTime, row.MaxOccurTime);
    widenToWeekOf(alarm.getOccurNeTime(), row.MinNEOccurTime, row.MaxNEOccurTime);
    // Only kUpToDate is replaced; a row with any other flag keeps it.
    if (row.UpdateFlag == TableInfo::kUpToDate) {
        row.UpdateFlag = TableInfo::kOutOfDate;
    }
}

// The row starts with this record already counted, so the caller must not count it again. Its two
// time ranges each span the whole week around the record's time.
TableInfo CreateTableInfoByAlm(const AlmRecord_t& alarm, const std::string& name, const char* kind) {
    return {.TotalCount = 1,
            .MinLogId = alarm.getLogId(),
            .MaxLogId = alarm.getLogId(),
            .MinOccurTime = Week::startOf(alarm.getOccurUtcTime()),
            .MaxOccurTime = Week::endOf(alarm.getOccurUtcTime()),
            .MinNEOccurTime = Week::startOf(alarm.getOccurNeTime()),
            .MaxNEOccurTime = Week::endOf(alarm.getOccurNeTime()),
            .UpdateFlag = TableInfo::kOutOfDate,
            .TableName = name,
            .PreTableName = kind};
}

}  // namespace

// Sorts a batch into tables under one write lock. keyOf() gives each record a key, the front row
// of that key counts it, and byTable collects its handle under the row's table name. The counts
// rise here, before anything is written, so records that are not written later must be given back
// through rollbackLogCount().
long CLogTableStrategy::allocateLogTables(const AlarmHandles& alarms, AlarmsByTable& byTable) {
    const WriteGuard guard = m_tblInfoLock.write();
    byTable.clear();
    if (settleDoubt() != FM_SUCCESS) {
        return FM_FAIL;
    }
    // One reading of the clock serves the whole batch, so that its records are measured against
    // the same limits.
    const long now = Clock::seconds();

    // Where the last record went; nearly every record follows it, without a search.
    long lastKey = kChainKey;
    // Null until the first record has been placed. The starting value of lastKey must therefore
    // differ from whatever keyOf() returns, or isFull() below would be given a null row.
    TableInfo* row = nullptr;
    AlarmHandles* tableAlarms = nullptr;

    for (const AlarmHandle& handle : alarms) {
        if (!handle) {
            continue;
        }
        const AlmRecord_t& alarm = handle.read();
        const long key = keyOf(alarm, now);
        const bool followsLast = key == lastKey && !isFull(*row);
        if ((followsLast ? updateTableInfoByAlarm(alarm, *row) : allocateLogTable(alarm, key)) !=
            FM_SUCCESS) {
            // byTable holds exactly the records counted so far: the failing one was neither
            // counted nor added. If 5 records went to one table and 2 to another before the
            // failure, 5 and 2 are taken back, and the batch leaves no count behind.
            decreaseLogCountByAlarms(byTable);
            byTable.clear();
            return FM_FAIL;
        }
        if (!followsLast) {
            lastKey = key;
            // Whether it used an existing row or made a new one, allocateLogTable() leaves the
            // record's row at the front of its key. The pointers are taken again here because the
            // key has changed or the last row was full.
            row = &m_logTblInfos.at(key).front();
            tableAlarms = &byTable[row->TableName];
        }
        tableAlarms->push_back(handle);
    }
    return FM_SUCCESS;
}

// Gives the key whose tables take the record. A time more than one week ahead of now gets
// kAbnormalKey, so a clock set far ahead cannot open tables for future weeks.
long CLogTableStrategy::keyOf(const AlmRecord_t& alarm, long now) {
    const long time = alarm.getOccurUtcTime();
    // The sum is made in 64 bits, because long may have only 32 and could overflow.
    if (time > std::int64_t{now} + Week::kSeconds) {
        return kAbnormalKey;
    }
    // A record 200 days old gets the week of 180 days ago; one 10 days old, or 3 days ahead, gets
    // its own week.
    return Week::indexOf(std::max(time, now - kGreatestAge));
}

/// Counts the record in the front row of its key, which is a new one if need be.
long CLogTableStrategy::allocateLogTable(const AlmRecord_t& alarm, long key) {
    const auto rows = m_logTblInfos.find(key);
    // Only the front row is looked at, so a key that is in the map must have at least one row.
    if (rows != m_logTblInfos.end() && !isFull(rows->second.front())) {
        return updateTableInfoByAlarm(alarm, rows->second.front());
    }
    if (createNewTableInfo(alarm, key) != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::allocateLogTables, createNewTableInfo fail!");
        return FM_FAIL;
    }
    return FM_SUCCESS;
}

/// The row changes only once the registry has been told: a retry must find that there is something to tell.
long CLogTableStrategy::updateTableInfoByAlarm(const AlmRecord_t& alarm, TableInfo& row) const {
    if (!holdsTimesOf(row, alarm)) {
        TableInfo widened = row;
        // The copy is counted, widened and flagged in one go, so a single write of the row tells
        // the registry everything.
        updateTableInfoByAlm(alarm, widened);
        if (!writeRow(widened)) {
            return FM_FAIL;
        }
        row = std::move(widened);
        return FM_SUCCESS;
    }
    // Within the known ranges only a row still marked kUpToDate costs a write; for the others, the
    // count changes in memory alone.
    if (row.UpdateFlag == TableInfo::kUpToDate && writeFlag(row, TableInfo::kOutOfDate) != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::allocateLogTables set updated flag fail: table name:%s ",
                 row.TableName);
        return FM_FAIL;
    }
    countIn(row, alarm.getLogId());
    return FM_SUCCESS;
}

long CLogTableStrategy::createNewTableInfo(const AlmRecord_t& alarm, long key) {
    const bool isAbnormal = key == kAbnormalKey;
    std::string name;
    FM_TRACE(Progress, "CLogTableStrategy::createNewTableInfo, lType=%d, TableName=%s",
             isAbnormal ? kAbnormalKind : kWeekKind, name);
    if (getNewLogTableName(name) != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::createNewTableInfo create new log table name fail");
        return FM_FAIL;
    }

    // The row comes first: the next start removes a row without a table, but would not see a table without
    // one.
    TableInfo row = CreateTableInfoByAlm(alarm, name, isAbnormal ? kAbnormalTable : kWeekTable);
    if (const long status = CFMDBUtil::addTableInfoToDB(Table::Registry, m_lLogType, row);
        status != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::createNewTableInfo add table info into DB fail");
        return status;
    }
    if (createNewLogTable(name) != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::createNewTableInfo, createNewLogTable normal fail!");
        // Takes back the registry row, which would otherwise name a table that does not exist. The
        // result is not tested, as the next start removes such a row anyway.
        CFMDBUtil::deleteTableInfoByLogType(Table::Registry, m_lLogType, {name});
        return FM_FAIL;
    }
    // The row enters memory only when both its registry entry and its table exist. It goes to the
    // front, where allocation looks, and pushes a full row back.
    m_logTblInfos[key].push_front(std::move(row));
    ++m_lCurTableCount;
    grantSelect(name);
    return FM_SUCCESS;
}

/// Passes over names in use: the counter starts again at its limit, or when its row was lost.
long CLogTableStrategy::getNewLogTableName(std::string& name) {
    bool exists = false;
    long registryRows = 0;
    do {
        long id = 0;
        // Each turn stores the id it takes, so the loop moves on: if the counter stood at 41 and
        // the name with 42 is in use, the next turn tries 43.
        if (getNewTableIdFromDB(id) != FM_SUCCESS) {
            FM_TRACE(Failure, "CLogTableStrategy::getNewTableIdFromDB fail!");
            return FM_FAIL;
        }
        name = m_strTblPrefix + "_" + LongToString(id);
        // A name is free only if neither the registry nor the database knows it. If either cannot
        // be asked, the search ends instead of risking a name in use.
        if (countRegistryRows(name, registryRows) != FM_SUCCESS ||
            CFMDBTools::IsTableExist(name, exists) != FM_SUCCESS) {
            return FM_FAIL;
        }
    } while (exists || registryRows > 0);
    FM_TRACE(Progress, "CLogTableStrategy::getNewTableIdFromDB! new table Name:%s", name);
    return FM_SUCCESS;
}

long CLogTableStrategy::getNewTableIdFromDB(long& id) {
    // Held across reading and storing the counter, so that two callers under this lock cannot draw
    // the same number.
    const WriteGuard guard(m_tblIdLock);
    const std::string counter = m_strTblPrefix + "_MaxTableId";
    long lastId = 0;
    long status = CFMDBUtil::getNewTableIdFromDB(Table::NameValues, counter, lastId);
    // Only a database error ends the call. Any other failure is taken to mean that the counter has
    // no row yet, and one is added below.
    if (status == FM_DB_OPERATE_ERROR) {
        FM_TRACE(Failure, "CLogTableStrategy::getNewTableIdFromDB, database operate error.");
        return status;
    }
    const bool hasCounter = status == FM_SUCCESS;
    if (!hasCounter) {
        FM_TRACE(Failure, "CLogTableStrategy::getNewTableIdFromDB, pDB is NULL");
    }

    // 41 gives 42, and 1,999,999,998 gives 1,999,999,999, the highest id handed out. From there,
    // or from a negative value, numbering starts again at 1.
    id = lastId >= 0 && lastId < kTableIdLimit - 1 ? lastId + 1 : 1;
    // The id is stored before its table is made, so a creation that fails later leaves a gap in
    // the numbers.
    status = hasCounter ? CFMDBUtil::updateTableId(Table::NameValues, counter, id)
                        : CFMDBUtil::setNewTableId(Table::NameValues, counter, id);
    if (status != FM_SUCCESS) {
        FM_TRACE(Failure, hasCounter ? "CLogTableStrategy::getNewTableIdFromDB, updateTableId id fail"
                                     : "CLogTableStrategy::getNewTableIdFromDB, setNewTableId fail");
    }
    return status;
}

long CLogTableStrategy::createNewLogTable(const std::string& name) const {
    const auto definition = QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLog(m_strTblPrefix);
    if (!definition) {
        FM_TRACE(Failure,
                 "CLogTableStrategy::createNewLogTable, createLogTable, getConcreteAlarmFieldLog error!");
        return FM_FAIL;
    }
    // The definition is looked up by the layout's name and must be given the new table's name
    // before the table is created.
    definition->tableName = name;
    const long status = CFMDBUtil::createAlarmTable(*definition);
    if (status != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::createNewLogTable,createAlarmTable error!  tbl name : %s , %d ",
                 name, status);
    }
    return status;
}

// Lets the configured users read a new table. Failures are only traced, so the table stays in use
// without the grant.
void CLogTableStrategy::grantSelect(const std::string& table) {
    for (const std::string& user : CKofaSettingOP::instance()->getGrantSelectUsers()) {
        // Both names are put into the statement as plain text, so each must be an identifier; a
        // pair that fails the test is skipped and the next user follows.
        if (!CFMDBTools::isIdentifier(table) || !CFMDBTools::isIdentifier(user)) {
            FM_TRACE(Failure, "CLogTableStrategy::grantSelect, not a name: table %s or user %s", table, user);
            continue;
        }
        const std::string statement = "grant select on " + table + " to " + user;
        FM_TRACE(Detail, "CLogTableStrategy::grantSelect: %s", statement);
        if (CFMDBTools::ExecuteSQL(statement, CFMDBTools::kOneConnection) != FM_SUCCESS) {
            FM_TRACE(Failure, "CLogTableStrategy::grantSelect execute sql failed :%s", statement);
            // One more try, whose status is traced even when it succeeds.
            const long status = CFMDBTools::ExecuteSQL(statement, CFMDBTools::kOneConnection);
            FM_TRACE(Failure, "CLogTableStrategy::grantSelect retry(%d)", status);
        }
    }
}

void CLogTableStrategy::decreaseLogCountByAlarms(const AlarmsByTable& byTable) {
    for (const auto& [table, alarms] : byTable) {
        // The caller still holds the write lock under which these tables were allocated, so each
        // must have a row, and the pointer is not tested.
        findRow(table)->TotalCount -= static_cast<long>(alarms.size());
    }
}

long CLogTableStrategy::rollbackLogCount(const std::map<std::string, long>& failed) {
    // insertByTable() calls this even when nothing failed; the lock is then not taken.
    if (failed.empty()) {
        return FM_SUCCESS;
    }
    const WriteGuard guard = m_tblInfoLock.write();
    for (const auto& [table, count] : failed) {
        // The lock was released after the allocation, so the row may be gone by now; such a table
        // is passed over.
        if (TableInfo* row = findRow(table)) {
            // Only the count goes back. The ranges of log ids and times stay as wide as the
            // allocation made them.
            row->TotalCount -= count;
        }
    }
    return FM_SUCCESS;
}

}  // namespace Kofafm
