#pragma once

#include <atomic>
#include <deque>

#include "alarmstore/logtables/LogMgrBase.h"

namespace Kofafm {

/// The log of events. The host calls init() once, before it shares the manager; from then on it is
/// thread-safe.
class ALARMSTORE_API CEventLogMgr final : public CLogMgrBase {
public:
    static CEventLogMgr* instance();
    /// Writes the registry back. No thread may still be using the manager.
    static void destroy();

    /// Writes a batch; empty handles are passed over. On FM_FAIL, the events of some tables may be written.
    long addRecords(const AlarmHandles& events);

    /// The ids of the matching events in sort order, at most `maxCount` (0: all).
    long queryIndex(const std::vector<FieldSortItem_t>& sortItems, const TargetConditionCode& condition,
                    long maxCount, std::deque<long>& logIds, CFMCounter* counter) const;
    // Ids that are not found stand in `errSeq` under FM_LOGID_NOT_FOUND.
    long queryByIndex(const std::list<long>& logIds, std::list<AlmRecord_t>& records, ErrSeq& errSeq) const;
    long queryByIndex(const std::list<long>& logIds, std::map<long, AlmRecord_t>& records,
                      ErrSeq& errSeq) const;
    /// The events at a location, in the order found. With `logIds`, only those among them.
    long getLogIdsByLocation(const std::string& fdn, const std::list<long>& alarmIds,
                             const std::list<long>& logIds, const std::string& location,
                             std::list<long>& result) const;
    /// Writes the registry to the trace.
    void getAllEventLogTableInfos() const;

    /// Also lowers GetCnt(), never below 0. That counts the rows of the table given to init(), less these
    /// deletions, not the events in the log. The registry's counts are not lowered.
    long MODel(const std::string& fdn, std::set<long>& deletedIds) override;
    /// Deletes events that have been dumped: FM_SUCCESS when one went for each id, FM_FAIL when none went,
    /// else FM_PART_SUCCESS. Only with `markForRebuild` do the registry's counts and ranges follow.
    long deleteDumpLogsFromTbl(const std::list<long>& logIds, ErrSeq& unused, bool markForRebuild);

private:
    CEventLogMgr();
    ~CEventLogMgr() override = default;

    static ACE_Thread_Mutex m_instMutex;
    static std::atomic<CEventLogMgr*> m_instance;
};

}  // namespace Kofafm
