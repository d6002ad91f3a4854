#pragma once

#include <atomic>
#include <deque>

#include "alarmstore/logtables/LogMgrBase.h"

namespace Kofafm {

/// Whether CAlarmLogMgr::queryByIndex reads the current-alarm table too.
namespace QueryType {
inline constexpr char WithCurrent = 1;
inline constexpr char WithLingering = 2;  ///< Only if finished alarms do not move to the history at once.
inline constexpr char HistoryOnly = 3;
}  // namespace QueryType

/// The history of alarms. Thread-safe.
///
/// Finished alarms that have not moved yet belong to it, and are found through the current-alarm view.
class ALARMSTORE_API CAlarmLogMgr final : public CLogMgrBase {
public:
    /// Never null. A manager that could not start stays, of no use, until destroy(): see isInitOK().
    static CAlarmLogMgr* instance();
    /// Writes the registry back. No thread may still be using the manager.
    static void destroy();
    static bool isInitOK();

    /// Writes a batch into the history tables; empty handles are passed over. On FM_FAIL, `failed` holds
    /// exactly the alarms that were not written, or not known to be; the next call may bring them again
    /// without doubling any.
    long addRecords(const AlarmHandles& alarms, AlarmHandles& failed);
    /// Keeps the first record of each log id.
    static long checkAndEraseDuplicateAlmRec(std::list<AlmRecord_t>& records);

    // ---- Queries. Those that may read the current-alarm table create CurAlmMgr if need be.

    /// The ids of the matching alarms in sort order, at most `maxCount` (0: all). Without `withCurrent`, the
    /// current-alarm table is read as for QueryType::WithLingering.
    long queryIndex(bool withCurrent, const std::vector<FieldSortItem_t>& sortItems,
                    const TargetConditionCode& condition, long maxCount, std::deque<long>& logIds,
                    CFMCounter* counter) const;
    // Ids that are not found stand in `errSeq` under FM_LOGID_NOT_FOUND, or under FM_FAIL when a table could
    // not be read.
    long queryByIndex(char queryType, const std::list<long>& logIds, std::list<AlmRecord_t>& records,
                      ErrSeq& errSeq) const;
    long queryByIndex(const std::list<long>& logIds, std::map<long, AlmRecord_t>& records,
                      ErrSeq& errSeq) const;

    /// The history and current alarms at a location, ascending. With `logIds`, only the tables that may hold
    /// those are searched, and they themselves are left out.
    long getLogIdsByLocation(const std::string& fdn, const std::list<long>& alarmIds,
                             const std::list<long>& logIds, const std::string& location,
                             std::list<long>& result) const;
    /// Appends an element's alarms by ascending serial number, and the numbers without one to `failed`.
    long getAlarmsByDevCsn(const std::string& neFdn, const std::list<long>& devCsns,
                           std::list<AlmRecord_t>& alarms, std::list<long>& failed) const;

    /// Appends every table, newest first, and the view.
    void getAllLogTables(TableNames& names) const;
    /// The view and every table, oldest first.
    long getAllAlarmLogTableName(TableNames& names) const;
    /// Writes the registry to the trace.
    void getAllAlarmLogTableInfos() const;
    long getMinCsn(long& minCsn) const;

    // ---- Maintenance.

    /// Deletes alarms that have been dumped, and stops at the first table that fails. Only with
    /// `markForRebuild` do the registry's counts and ranges follow.
    long deleteDumpLogsFromTbl(const std::list<long>& logIds, ErrSeq& errSeq, bool markForRebuild);
    /// Writes the records' flag words; of two records with one log id, the first counts.
    long batchModifyAlarmIdentifier(const AlarmHandles& alarms) const;
    /// Changes nothing.
    void setAutoAckFlagForAll(int unused) const;

    // ---- Export.

    /// Appends one block of key=value lines for each matching alarm to a file, and tells the file's size. No
    /// file is touched when nothing matches. `reserved` must not be negative; a `timeMode` of
    /// TimeType::Element writes the elements' times, any other the server's. FM_SUCCESS means that everything
    /// was written.
    long queryHisAlmToFile(const ClientOPInfo_t& client, const std::vector<FieldSortItem_t>& sortItems,
                           long reserved, long timeMode, const std::string& fileName, long& fileSize,
                           const TargetConditionCode& condition, long maxCount) const;

private:
    CAlarmLogMgr();
    ~CAlarmLogMgr() override = default;

    long undoFailedWrite(const AlarmHandles& alarms);
    /// Appends, ascending by related log id, the last alarm of each.
    static void removeSameAlarms(const AlarmHandles& source, AlarmHandles& result);

    long readForExport(const std::vector<FieldSortItem_t>& sortItems, const TargetConditionCode& condition,
                       long maxCount, std::list<AlmRecord_t>& records) const;
    static long saveAlarmToFile(const ClientOPInfo_t& client, std::list<AlmRecord_t>& records, long timeMode,
                                const std::string& fileName, long& fileSize);

    static ACE_Thread_Mutex m_InstanceMutex;
    static std::atomic<CAlarmLogMgr*> m_instance;
    bool m_bInitOK = false;

    ACE_Thread_Mutex m_lastFailedMutex;
    std::set<long> m_lastFailed;  ///< The log ids that the last write has listed as failed.
};

}  // namespace Kofafm
