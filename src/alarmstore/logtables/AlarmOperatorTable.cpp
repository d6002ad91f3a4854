// CAlarmOperatorBase: changes and deletions in a single table.
#include "alarmstore/logtables/AlarmOperatorBase.h"
#include "alarmstore/outside/alarmsql/AlarmLogDeleters.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

// Reduces every status other than FM_SUCCESS to FM_FAIL, so the code the database layer gave is
// gone afterwards. Methods that answer a row count ignore the result and call this only for the
// trace.
long CAlarmOperatorBase::traceFailure(long status, const char* text) {
    if (status == FM_SUCCESS) {
        return FM_SUCCESS;
    }
    FM_TRACE(Failure, text);
    return FM_FAIL;
}

long CAlarmOperatorBase::modifyAlarmIdentifier(long flagNumber, long logId, long on) {
    const FuncTraceWrapper scope("CAlmLogImpl::modifyAlarmIdentifier");
    return traceFailure(CFMDBUtil::modifyAlarmIdentifier(m_tableName, flagNumber, logId, on),
                        "CFMDBUtil::modifyAlarmIdentifier fail");
}

long CAlarmOperatorBase::getAllCsnByCsnRang(long min, long max, const std::string& table,
                                            std::set<long>& logIds) {
    return traceFailure(CFMDBUtil::getAllCsnByCsnRang(min, max, table, logIds),
                        "CAlarmOperatorBase::getAllCsnByCsnRang, get all csn fail");
}

long CAlarmOperatorBase::deleteLink(const std::string& linkFdn) {
    return traceFailure(CFMDBUtil::deleteLink(m_tableName, linkFdn), "CAlarmOperatorBase::deleteLink fail");
}

// Works in two steps, reading the ids in the range and then deleting by id, so that the
// intermittent counters of those records go as well.
long CAlarmOperatorBase::deleteAlarmByCsnRang(long min, long max) {
    std::set<long> logIds;
    if (const long status = getAllCsnByCsnRang(min, max, m_tableName, logIds); status != FM_SUCCESS) {
        FM_TRACE(Failure, "CAlarmOperatorBase::deleteAlarmByCsnRang getAllCsnByCsnRang  fail return is: %d",
                 status);
        // The answer is a row count, so a failed read gives 0, the same as a range that holds no
        // records. Only the trace tells the two apart.
        return 0;
    }
    const long deleted = deleteAlarmByCsnSeq(logIds);
    FM_TRACE(Progress, "CAlarmOperatorBase::deleteAlarmByCsnRang del alarm count: %d ", deleted);
    return deleted;
}

// Deletes the intermittent counters first and then the records with the same ids. A failure with
// the counters does not hold back the records. Only records are counted in the answer: 3 records
// with 2 counters give 3, and the 2 appears in the trace alone.
long CAlarmOperatorBase::deleteAlarmByCsnSeq(const std::set<long>& logIds) {
    const long counters = deleteIntermittentCountByCsnSeq(logIds, m_tableName);
    const long deleted = deleteSpecialRecordByCsnSeq(logIds, m_tableName);
    FM_TRACE(Detail, "CAlarmOperatorBase::deleteAlarmByCsnSeq csn:%d,delCount:%d, delIntCnt:%d",
             logIds.size(), deleted, counters);
    return deleted;
}

long CAlarmOperatorBase::deleteAlarmByCsnSeq(const std::list<long>& logIds) {
    FM_TRACE(Detail, "CAlarmOperatorBase::deleteAlarmByCsnSeq, csnSeq len=%d", logIds.size());
    // The set drops repeated ids, so 5, 5, 7 is passed on as two ids, while the trace above
    // reports a length of 3.
    return deleteAlarmByCsnSeq(std::set<long>(logIds.begin(), logIds.end()));
}

// The ids are matched against the Column::Csn column. After a failure the answer is whatever count
// the call had stored by then, or the initial 0.
long CAlarmOperatorBase::deleteSpecialRecordByCsnSeq(const std::set<long>& logIds, const std::string& table) {
    long deleted = 0;
    traceFailure(CFMDBUtil::deleteSpecialRecordByCsnSeq(logIds, table, deleted, Column::Csn),
                 "CAlarmOperatorBase::deleteSpecialRecordByCsnSeq fail");
    return deleted;
}

long CAlarmOperatorBase::deleteIntermittentCountByCsnSeq(const std::set<long>& logIds,
                                                         const std::string& table) {
    long deleted = 0;
    traceFailure(CIntermittentCountOperator::deleteIntermittentCountByCsnSeq(logIds, table, deleted),
                 "CAlarmOperatorBase::deleteIntermittentCountByCsnSeq fail");
    return deleted;
}

long CAlarmOperatorBase::deleteAlarmByTimeWindow(long timeType, long start, long end) {
    long deleted = 0;
    traceFailure(CFMDBUtil::deleteAlarmByTimeWindow(m_tableName, timeType, start, end, deleted),
                 "CAlarmOperatorBase::deleteAlarmByTimeWindow fail");
    return deleted;
}

long CAlarmOperatorBase::updateLinkAlarmToNull(const std::list<long>& logIds) {
    long changed = 0;
    // An empty list answers 0 without a call to the database layer.
    if (!logIds.empty()) {
        traceFailure(CFMDBUtil::updateLinkAlarmToNull(m_tableName, logIds, changed),
                     "CAlarmOperatorBase::updateLinkAlarmToNull fail");
    }
    return changed;
}

long CAlarmOperatorBase::DeleteMaskRelation(const std::string& table, long min, long max) {
    long deleted = 0;
    const long status = traceFailure(CFMDBUtil::DeleteMaskRelation(table, min, max, deleted),
                                     "CAlarmOperatorBase::DeleteMaskRelation fail");
    // Unlike the other deletions here, a failure is not folded into the count: `status` can then
    // only be FM_FAIL, so a caller must test for that value before it uses the answer as a number
    // of rows.
    return status == FM_SUCCESS ? deleted : status;
}

}  // namespace Kofafm
