#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "alarmstore/logtables/LogTableMgr.h"
#include "alarmstore/outside/faultbase/SortHelper.h"

namespace Kofafm {

/// What a log needs whatever it holds: a record count with its limit, two flags by which the host keeps its
/// own deletions and queries apart, and operations over the log's tables. Thread-safe once it is initialised.
class ALARMSTORE_API CAlarmOperatorBase {
public:
    CAlarmOperatorBase();
    explicit CAlarmOperatorBase(int unused);
    virtual ~CAlarmOperatorBase();

    /// Takes the table that the single-table operations work on, and counts its records.
    /// FM_OVER_LIMIT_OR_BUSY only tells that there are more than the maximum; after FM_FAIL nothing has
    /// changed.
    long Init(const std::string& table, long maxRecordNum);

    virtual long GetCnt() { return m_count; }
    long getUpperLimit() const { return m_maxRecordNum; }
    void setMaxRecordNum(long maxRecordNum) { m_maxRecordNum = maxRecordNum; }
    /// The table's largest log id, or FM_FAIL in its place.
    long GetMaxCsn() const;

    // ---- The host's flags. The library itself neither sets nor heeds them.

    long GetDeleteStatus() const { return IsDeleteStatusIdle() ? FM_SUCCESS : FM_OVER_LIMIT_OR_BUSY; }
    bool IsDeleteStatusIdle() const { return m_deleteStatus == DeleteStatus::Idle; }
    void SetDeleteStatusIdle() { m_deleteStatus = DeleteStatus::Idle; }
    void SetDeleteStatusBusy() { m_deleteStatus = DeleteStatus::Busy; }

    bool IsQueryStatusIdle() const { return !m_queryBusy; }
    void SetQueryStatusIdle() { m_queryBusy = false; }
    void SetQueryStatusBusy() { m_queryBusy = true; }
    /// Has no time limit.
    void WaitUntilQueryStop() const;

    // ---- Operations. A change to an alarm in the current-alarm view reaches only that row: the history is
    // later written from memory, so change such an alarm through CurAlmMgr.

    /// Sets one flag of a record's flag word. Mind the order: the managers' overrides take the log id first.
    virtual long modifyAlarmIdentifier(long flagNumber, long logId, long on);

    /// getAlmTime of the event log (log type 2 or 7) or of the alarm log (3 or 6); 0 for any other type.
    long getAlmTime(long logType, long which, long timeType, long& date, long& time) const;

    /// Applies an attribute change to every table that may hold its log ids. When a table failed:
    /// FM_PART_SUCCESS if a row of another has changed, else FM_FAIL. FM_FAIL too when there is no table.
    long setAlmAttr(const AlarmAttribute_t& attribute, ErrSeq& errSeq);
    /// FM_PART_SUCCESS when some of the changes were made, but not all of them wholly.
    long setAlarmAttribute(const std::list<AlarmAttribute_t>& attributes, ErrSeq& errSeq);

    /// Moves to `errSeq`, under FM_NO_MO_RIGHT, the alarms of the elements on which the token does not have
    /// all of the rights or, without `requireAll`, any of them.
    static void filterAlarmMapByMORight(std::map<long, AlmRecord_t>& alarms,
                                        const std::list<std::string>& rights,
                                        const Kofasm::SecurityToken& token, ErrSeq& errSeq, bool requireAll);

protected:
    static long getAllCsnByCsnRang(long min, long max, const std::string& table, std::set<long>& logIds);
    long deleteLink(const std::string& linkFdn);

    // These answer how many rows they deleted or changed, and only trace a failure.
    long deleteAlarmByCsnRang(long min, long max);
    long deleteAlarmByCsnSeq(const std::set<long>& logIds);
    long deleteAlarmByCsnSeq(const std::list<long>& logIds);
    static long deleteSpecialRecordByCsnSeq(const std::set<long>& logIds, const std::string& table);
    static long deleteIntermittentCountByCsnSeq(const std::set<long>& logIds, const std::string& table);
    long deleteAlarmByTimeWindow(long timeType, long start, long end);
    long updateLinkAlarmToNull(const std::list<long>& logIds);
    /// How many rows were deleted, or FM_FAIL in its place.
    static long DeleteMaskRelation(const std::string& table, long min, long max);

    /// Marks a record as acknowledged by the system, now.
    static void assignAutoAckAlarm(AlmRecord_t& alarm);
    /// Replaces `logIds` with the alarms' ids in sort order. For a sort by log id alone the alarms must be in
    /// ascending order already, and their ids are appended.
    static void SortBrowseAlarms(const std::list<AlmRecord_t>& alarms,
                                 const std::vector<FieldSortItem_t>& sortItems, std::list<long>& logIds);
    /// Appends the tables that hold records of at least this age.
    void getExportTables(long days, TableNames& tables) const;

    using TableChange = std::function<void(const std::string& table, const std::list<long>& logIds)>;
    /// Calls `change` for each table that may hold some of the ids, and answers how many there were. The view
    /// comes first and the others are looked up after it, so an alarm that has left it meanwhile is still
    /// met.
    std::size_t changeTablesOf(const std::list<long>& logIds, ErrSeq& errSeq,
                               const TableChange& change) const;

    /// FM_SUCCESS, or else FM_FAIL with `text` in the trace.
    static long traceFailure(long status, const char* text);
    /// The outcome of work on several tables. Having none is success.
    static long statusOfTables(std::size_t failed, std::size_t all);

    long m_logType = 0;
    std::string m_tableName;
    std::atomic<long> m_maxRecordNum = 0;
    std::atomic<long> m_count = 0;
    /// Made and finalized by the derived manager; null while that is of no use.
    std::unique_ptr<CLogTableStrategy> m_pLogTableMgr;
    /// Keeps the managers' identifier changes apart.
    ACE_Thread_Mutex m_modifyMutex;

private:
    enum class DeleteStatus { Idle = 1, Busy = 2 };

    std::atomic<DeleteStatus> m_deleteStatus = DeleteStatus::Idle;
    std::atomic<bool> m_queryBusy = false;
};

}  // namespace Kofafm
