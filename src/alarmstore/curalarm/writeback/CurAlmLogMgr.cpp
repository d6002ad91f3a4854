/*
 * Loads the current alarms from their database table and writes insertions, updates and deletions
 * back to it. The change, clear and acknowledgement updates each describe themselves in a
 * BatchUpdate and then share one path: update cuts the alarms into portions, and
 * updateThroughTempTable fills a temporary table with a portion and copies it over in one
 * statement. Attribute changes go through an updater instead, and deletions choose their way by
 * the number of ids. A temporary table is used under its mutex, from before the filling until the
 * statement has run.
 */
#include "alarmstore/curalarm/writeback/CurAlmLogMgr.h"

#include "alarmstore/common/Portions.h"
#include "alarmstore/outside/alarmsql/AlarmLogTableSelector.h"
#include "alarmstore/outside/alarmsql/AlarmLogUpdater.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/alarmsql/TempTables.h"
#include "alarmstore/outside/dbbase/ConnectionGuard.h"
#include "alarmstore/outside/dbbase/DBMaintain.h"
#include "alarmstore/outside/dbbase/DBTools.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

/// From this many ids on, a deletion goes through the temporary table and not through a list in the
/// statement.
constexpr std::size_t kLongDeletion = 200;

// Fills in the placeholders from right to left, so a `$` inside a name already put in is not taken
// for another placeholder. Whatever is not `$CUR` becomes the temporary table, and both
// placeholders must have four characters. With tCur and tTmp, `UPDATE $CUR SET ... FROM $TMP`
// becomes `UPDATE tCur SET ... FROM tTmp`. A statement must not begin with a placeholder, as `at -
// 1` would wrap around at 0.
std::string withTables(std::string statement, const std::string& table, const std::string& tempTable) {
    for (auto at = statement.rfind('$'); at != std::string::npos; at = statement.rfind('$', at - 1)) {
        constexpr std::string_view kTable = "$CUR";
        statement.replace(at, kTable.size(),
                          statement.compare(at, kTable.size(), kTable) == 0 ? table : tempTable);
    }
    return statement;
}

/// A stopping service gets FM_FAIL before the next portion, and also when there is none.
template <class Items, class Action>
long forEachPortionUntilStop(const char* operation, const Items& items, Action action) {
    if (items.empty() && mustStop(operation)) {
        return FM_FAIL;
    }
    return forEachPortion<Items>(
        items, [&](Items portion) { return mustStop(operation) ? FM_FAIL : action(std::move(portion)); });
}

}  // namespace

/// One kind of update: a temporary table is filled from the records, and one statement copies it over.
struct CurAlmLogMgr::BatchUpdate {
    const char* operation;
    const char* timer;
    // Each kind brings its own, so a clear does not have to wait for an acknowledgement.
    ACE_Thread_Mutex& tempTableMutex;
    long (*fill)(const std::string& tempTable, const AlarmHandles& alarms);
    // A trace format that takes the temporary table's name; statementFailed takes the finished
    // statement.
    const char* fillFailed;
    const char* statementFailed;
    // $CUR stands for the current table and $TMP for the temporary one.
    const char* mergeForm;
    // Must set the same columns from the same sources as mergeForm, since the database type alone
    // decides which of the two runs.
    const char* updateForm;
};

CurAlmLogMgr::CurAlmLogMgr(std::string table)
    : m_inserter(Table::AlarmLog),
      m_table(std::move(table)),
      m_deleteTempTable(CFMTempTableNames::getCurAlmTmpTableForDel()),
      m_clearTempTable(CFMTempTableNames::getAlmLogTmpTableForClear()),
      m_ackTempTable(CFMTempTableNames::getAlmLogTmpTableForAck()),
      m_changeTempTable(CFMTempTableNames::getAlmLogTmpTableForChange()) {
    FM_TRACE(Progress, "initialize, clearTmp:%s, ackTmp:%s, changeTmp:%s, curTbl:%s, dumpTbl:%s",
             m_clearTempTable, m_ackTempTable, m_changeTempTable, m_table, m_deleteTempTable);
}

// Hands the records to `take` one by one as they are read. When the database throws halfway, the
// answer is FM_FAIL although `take` has already had the earlier records, so the caller must reckon
// with a partial load.
long CurAlmLogMgr::getCurAlmFromDB(const std::function<void(AlarmHandle)>& take) const {
    const CCalculateTime timer("CurAlmLogMgr::getCurAlmFromDB", 0);
    const ConnectionGuard guard;
    if (!guard) {
        return FM_FAIL;
    }
    try {
        SABulkReaderHelper reader(guard.connection());
        QZFMAlarmLogTableSelector selector(reader, m_table, Table::AlarmLog);
        FM_TRACE(Failure, "CurAlmLogMgr::getCurAlmFromDB, sql: %s ", reader.getSqlStatememt());
        for (;;) {
            // A new record for each round, as the handle takes over the one before. The last one,
            // for which nothing was read, is freed on return.
            auto record = std::make_unique<AlmRecord_t>();
            if (selector.getAlarm(*record) != QZFMAlarmLogTableSelector::kRecordRead) {
                return FM_SUCCESS;
            }
            take(AlarmHandle(std::move(record)));
        }
    } catch (const SAException& error) {
        CFMDBTools::showDBErrMsg(error, "CurAlmLogMgr::getCurAlmFromDB");
        return FM_FAIL;
    }
}

long CurAlmLogMgr::addRecords(const AlarmHandles& alarms, AlarmHandles& failed) const {
    return m_inserter.addRecords(alarms, m_table, failed);
}

// Here the temporary table holds the alarm's id in ReleateLogId. Both forms touch matching rows
// only: an alarm without a row in the current table is passed over and not inserted.
long CurAlmLogMgr::processChangeAlarms(const AlarmHandles& alarms) const {
    const BatchUpdate change{
        .operation = "CurAlmLogMgr::processChangeAlarms",
        .timer = "processChangeAlarms",
        .tempTableMutex = CFMTempTableNames::m_MutexForAlmChange,
        .fill = CFMDBUtil::insertChangeAlarmListTempTable,
        .fillFailed = "CFMDBUtil::insertChangeAlarmListTempTable  fail,tab:%s",
        .statementFailed = "updateChangeLogsToDB fail,sql:%s",
        .mergeForm =
            "MERGE INTO  $CUR A USING $TMP B ON (A.Csn = B.ReleateLogId) WHEN MATCHED THEN UPDATE SET "
            "A.DevCsn = B.DevCsn,A.AlmLevel = B.AlmLevel,A.DevRootID = B.DevRootID, "
            "A.para8= B.para8, A.ExtendInfo = B.ExtendInfo,A.AppendInfo = B.AppendInfo",
        .updateForm = "UPDATE $CUR SET DevCsn = $TMP.DevCsn,AlmLevel = $TMP.AlmLevel, "
                      "DevRootID = $TMP.DevRootID, para8 = $TMP.para8, ExtendInfo = $TMP.ExtendInfo,"
                      "AppendInfo = $TMP.AppendInfo  FROM $TMP  WHERE $CUR.Csn = $TMP.ReleateLogId",
    };
    return update(change, m_changeTempTable, alarms);
}

// para2 is filled from AlarmClearedTime, while the other columns have the same name on both sides.
// A further column has to go into both forms and into what the fill function writes.
long CurAlmLogMgr::processClearAlarms(const AlarmHandles& alarms) const {
    const BatchUpdate clear{
        .operation = "CurAlmLogMgr::processClearAlarms",
        .timer = "processClearAlarms",
        .tempTableMutex = CFMTempTableNames::m_MutexForAlmClear,
        .fill = CFMDBUtil::insertClearAlarmsTempTable,
        .fillFailed = "CFMDBUtil::insertClearAlarmsTempTable  fail,tab:%s",
        .statementFailed = "processClearAlarms fail,sql:%s",
        .mergeForm =
            "MERGE INTO  $CUR A USING $TMP B ON (A.Csn = B.ReleateLogId) WHEN MATCHED THEN UPDATE SET "
            " A.IsCleared = B.IsCleared, A.AlarmClearCategory = B.AlarmClearCategory,"
            " A.AlarmClearType = B.AlarmClearType, A.ClearOperator = B.ClearOperator,"
            " A.ClearTime = B.ClearTime, A.ClearUtc = B.ClearUtc,  A.ClearDst = B.ClearDst, "
            " A.para2 = B.AlarmClearedTime ",
        .updateForm =
            "UPDATE $CUR SET IsCleared = $TMP.IsCleared,AlarmClearCategory = $TMP.AlarmClearCategory,"
            "AlarmClearType = $TMP.AlarmClearType,ClearOperator = $TMP.ClearOperator,"
            "ClearTime = $TMP.ClearTime,ClearUtc = $TMP.ClearUtc, ClearDst = $TMP.ClearDst, "
            "para2 = $TMP.AlarmClearedTime   FROM $TMP  WHERE $CUR.Csn = $TMP.ReleateLogId",
    };
    return update(clear, m_clearTempTable, alarms);
}

// Serves both directions, since IsConfirmed is copied as the temporary table has it. Unlike the
// change and clear tables, this one is matched by Csn.
long CurAlmLogMgr::processAckorUnAckAlarms(const AlarmHandles& alarms) const {
    const BatchUpdate acknowledgement{
        .operation = "CurAlmLogMgr::processAckorUnAckAlarms",
        .timer = "processAckorUnAckAlarms",
        .tempTableMutex = CFMTempTableNames::m_MutexForAlmAck,
        .fill = CFMDBUtil::insertAckAlmTempTable,
        .fillFailed = "processAckorUnAckAlarms insertAckAlmTempTable  fail,tab:%s",
        .statementFailed = "processAckorUnAckAlarms fail,sql:%s",
        .mergeForm = "MERGE INTO  $CUR A USING $TMP B ON (A.Csn = B.Csn) WHEN MATCHED THEN UPDATE SET "
                     " A.IsConfirmed = B.IsConfirmed, A.Operator = B.Operator, A.AckUtc = B.AckUtc,"
                     " A.AckDst = B.AckDst ",
        .updateForm = "UPDATE $CUR SET IsConfirmed = $TMP.IsConfirmed,Operator = $TMP.Operator,"
                      "AckUtc = $TMP.AckUtc,AckDst = $TMP.AckDst   FROM $TMP  WHERE $CUR.Csn = $TMP.Csn",
    };
    return update(acknowledgement, m_ackTempTable, alarms);
}

long CurAlmLogMgr::update(const BatchUpdate& kind, const std::string& tempTable,
                          const AlarmHandles& alarms) const {
    // The mutex is taken anew for each portion, so another thread's update of the same kind can
    // come in between.
    return forEachPortionUntilStop(kind.operation, alarms, [&](const AlarmHandles& portion) {
        return updateThroughTempTable(kind, tempTable, portion);
    });
}

long CurAlmLogMgr::updateThroughTempTable(const BatchUpdate& kind, const std::string& tempTable,
                                          const AlarmHandles& alarms) const {
    // The mutex comes before the guard of the temporary table, so that the guard is destroyed
    // first, while the mutex is still held. In the reverse order, another thread could start
    // filling the table before this use of it had ended.
    const MutexGuard guard(kind.tempTableMutex);
    const CCalculateTime timer(kind.timer, alarms.size());
    const CFMTempTableGuard emptiedAfterwards(tempTable);
    // A failed fill ends here, so a partly filled table is not copied over.
    if (kind.fill(tempTable, alarms) != FM_SUCCESS) {
        FM_TRACE(Failure, kind.fillFailed, tempTable);
        return FM_FAIL;
    }
    // Oracle gets the MERGE, and every other database the UPDATE with a FROM clause.
    const bool merges = CDBMaintain::instance()->getDBType() == DbClient::Oracle;
    const std::string statement = withTables(merges ? kind.mergeForm : kind.updateForm, m_table, tempTable);
    if (!execute(statement)) {
        FM_TRACE(Failure, kind.statementFailed, statement);
        return FM_FAIL;
    }
    return FM_SUCCESS;
}

long CurAlmLogMgr::setAlmAttr(const AlarmAttribute_t& attribute) const {
    // Only the ids are split; each portion gets the full list of changes.
    return forEachPortionUntilStop("CurAlmLogMgr::setAlmAttr", attribute.logIds,
                                   [&](std::list<long> portion) {
                                       ErrSeq failures;
                                       return QZFMAlarmLogUpdater().setAlarmAttribute(
                                           {std::move(portion), attribute.changes}, failures, m_table);
                                   });
}

// Unlike the updates, this does not look for a stopping service between portions. 199 ids make one
// statement with a list, while 200 go through the temporary table.
long CurAlmLogMgr::delHisAlmFromLog(const LogIdSet& logIds) const {
    const CCalculateTime timer("delHisAlmFromLog", logIds.size());
    if (logIds.size() < kLongDeletion) {
        return delHisAlmFromCurLog(logIds);
    }
    return forEachPortion<std::set<long>>(
        logIds, [this](const std::set<long>& portion) { return delHisAlmFromCurLogByTempTbl(portion); });
}

long CurAlmLogMgr::delHisAlmFromCurLog(const LogIdSet& logIds) const {
    // Standard SQL has no empty `in ()`, so an empty set ends here as a success.
    if (logIds.empty()) {
        return FM_SUCCESS;
    }
    std::string list;
    for (const long logId : logIds) {
        // The ids 3 and 7 give `3, 7`, and so `where Csn in (3, 7)`.
        list += (list.empty() ? "" : ", ") + LongToString(logId);
    }
    const std::string statement = "delete from " + m_table + " where Csn in (" + list + ")";
    if (!execute(statement)) {
        FM_TRACE(Failure, "delHisAlmFromCurLog, del failed. sql:%s", statement);
        return FM_FAIL;
    }
    return FM_SUCCESS;
}

long CurAlmLogMgr::delHisAlmFromCurLogByTempTbl(const std::set<long>& logIds) const {
    const MutexGuard guard(CFMTempTableNames::m_MutexForCurAlmDel);
    // Ids left from an earlier use would delete rows that nobody asked for. The table is therefore
    // emptied before the filling as well, and a failed truncate stops the deletion.
    if (!execute("truncate table " + m_deleteTempTable)) {
        FM_TRACE(Failure, "delHisAlmFromCurLogByTempTbl, truncate fail");
        return FM_FAIL;
    }
    const CFMTempTableGuard emptiedAfterwards(m_deleteTempTable);
    if (const long status = CFMDBUtil::batchInsertListKeyToTempTable(m_deleteTempTable, logIds);
        status != FM_SUCCESS) {
        FM_TRACE(Failure, "delHisAlmFromCurLogByTempTbl binsert faild,rtn:%d ", status);
        return status;
    }
    if (!execute(withTables("delete from $CUR where exists ( select Csn from $TMP b where $CUR.Csn=b.Csn )",
                            m_table, m_deleteTempTable))) {
        FM_TRACE(Failure, "delHisAlmFromCurLogByTempTbl, execute sql fail");
        return FM_FAIL;
    }
    return FM_SUCCESS;
}

// A table name that is no identifier fails before anything is sent. The callers see the same false
// as for a statement that failed in the database.
bool CurAlmLogMgr::execute(const std::string& statement) const {
    // The table's name is the host's, and stands in the statement as text.
    return CFMDBTools::isIdentifier(m_table) && CFMDBTools::ExecuteSQL(statement) == FM_SUCCESS;
}

}  // namespace Kofafm
