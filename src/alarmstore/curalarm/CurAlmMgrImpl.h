#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <unordered_set>

#include "alarmstore/curalarm/Actions.h"
#include "alarmstore/curalarm/AlmListItem.h"
#include "alarmstore/curalarm/CurAlmMgr.h"
#include "alarmstore/curalarm/DelMergeKeyCache.h"
#include "alarmstore/curalarm/Occurrences.h"
#include "alarmstore/curalarm/Reports.h"
#include "alarmstore/curalarm/accessors/AlmAttrFactory.h"
#include "alarmstore/curalarm/tables/FMStripedHashMap.h"
#include "alarmstore/curalarm/writeback/AlarmLogDbTask.h"
#include "alarmstore/curalarm/writeback/CurAlmDBBuffer.h"
#include "alarmstore/curalarm/writeback/CurAlmLogMgr.h"
#include "alarmstore/curalarm/writeback/DiscardLog.h"
#include "alarmstore/curalarm/writeback/SyncToken.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"
#include "alarmstore/outside/sysutil/FairLock.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

/// What stands behind CurAlmMgr, which states the contracts. Each concern has a source file of its own.
///
/// Locks nest in this order:
///   the attribute mutex, the table lock, one list stripe, one alarm stripe, the buffer's or the cache's
///   mutex.
/// An entry of either table holds its stripe, so a thread lets go of one alarm before it looks up another or
/// moves on to the next list. Whoever holds a list's stripe decides alone which alarms are in that list.
/// Operations named ..._cl are called with their list's stripe held; those named ..._il_cl take it
/// themselves.
class CurAlmMgrImpl {
    struct LogIdOf {
        long operator()(const AlarmHandle& alarm) const { return alarm.read().Csn; }
    };
    struct ListIdOf {
        long operator()(const AlmListItem& list) const { return list.listId; }
    };
    using AlarmTable = FMStripedHashMap<AlarmHandle, LogIdOf>;
    using ListTable = FMStripedHashMap<AlmListItem, ListIdOf>;
    using AlarmEntry = AlarmTable::iterator;
    using ListEntry = ListTable::iterator;
    using IdsByList = std::map<long, std::set<long>>;

    /// Which of a list's repeats are deleted.
    enum class Repeats {
        Normal,   ///< Cleared ones: all. Uncleared ones: those acknowledged that no element will clear.
        Project,  ///< As Normal, but only alarms with a special status.
        Every,
    };

    /// Whether a cleared alarm is reported under the sub-type of a clear, or as it is stored.
    enum class ReportAs { Clear, Stored };

public:
    // ---- StartUp.cpp
    CurAlmMgrImpl(const std::string& table, long maxCount);
    void initialize();
    long getAlarmClearTable(AlarmHandles& alarms);
    long getAlarmMergerTable(AlarmHandles& alarms);

    bool isLoadComplete() const { return m_isLoadComplete; }
    long getUpperLimit() const { return static_cast<long>(m_maxCount); }
    long getDelHisAlmAtOnce() const { return m_delHisAlmAtOnce; }
    long getCurAlmCntInMem() const { return static_cast<long>(m_alarms.size()); }
    long getAlmListCntInMem() const { return static_cast<long>(m_lists.size()); }
    CurAlmDBBuffer& buffer() { return m_buffer; }
    void finalize() { m_historyWriter.finalize(); }

    // ---- Intake.cpp
    long addRecords(AlarmHandles& alarms, AlarmFilter& filter);

    // ---- Clearing.cpp
    long clearAlarmByLogId(long operatorId, long time, const std::list<long>& logIds, AlarmFilter& filter,
                           AlarmHandles& cleared, ErrSeq& errSeq, long clearType);

    // ---- Acknowledging.cpp
    long ackAlarmByLogId(long operatorId, long time, const std::list<long>& logIds, ErrSeq& errSeq);
    long unackAlarmByLogId(long operatorId, long time, const std::list<long>& logIds, ErrSeq& errSeq);
    long autoAckAlarm(AlarmFilter* filter, long& ackedCount);
    long lockAlmList(const std::list<long>& listIds, AlarmHandles& representatives, ErrSeq& errSeq);
    long unlockAlmList(const std::list<long>& listIds, AlarmHandles& representatives, ErrSeq& errSeq);

    // ---- Deleting.cpp
    void deleteAlmForDump(const IdsByList& logIdsByList);
    void delNEAlarms(const std::string& neFdn);

    // ---- Pruning.cpp
    bool isCurMemoryFull() const;

    // ---- Expiry.cpp
    void setDelHisAlmAtOnce(int on);
    long autoDelAlmListByTime();
    long autoVerifyCurAlmByHisAlm();

    // ---- AttributeChanges.cpp
    long setAlarmAttrByLogId(const AlarmAttribute_t& attribute, std::list<long>& failedIds,
                             ChangeOp& changeOp, bool sendEvent, bool storeToDB);
    static void setAlmChangeFlg(const AlarmAttribute_t& attribute, AlmRecord_t& alarm, long oldPara8);

    // ---- FieldChanges.cpp
    long updateNefdn(const FdnUpdateSource& rename, const std::map<long, long>& fdnIds, long newNeFdnId,
                     std::set<long>& unclearedIds);
    void applyAckNotClearRules(SeverityRule rule);
    long modifyAlarmIdentifier(long logId, long flagNumber, long on);
    void deleteLink(const std::string& linkFdn);
    int levelRedefine(const std::list<long>& logIds, long mode, long level);

    // ---- Queries.cpp
    long queryAlarmIndex(const TargetConditionCode& condition, const std::vector<FieldSortItem_t>& sortItems,
                         long maxCount, std::deque<long>& logIds);
    long queryAlarm(const TargetConditionCode& condition, const std::vector<FieldSortItem_t>& sortItems,
                    long maxCount, AlarmHandles& alarms);
    long getAlarmByLogId(const std::list<long>& logIds, AlarmHandles& alarms, ErrSeq& errSeq);
    long getAlarmByIndex(const std::list<long>& logIds, std::list<AlmRecord_t>& alarms, ErrSeq& errSeq);
    long getAlarmAttrByIndex(const std::list<long>& logIds, const std::list<std::string>& columns,
                             std::list<Kofafmdb::MiniAlmRecord>& records);
    long filterLogIdByStatus(const std::list<long>& inLogIds, std::list<long>& outLogIds, char operation);
    long GetMaxCsn() const;
    void getLogIDByFdn(const std::string& fdn, bool unacknowledgedOnly, std::list<long>& logIds);
    long getLogIDByFdnAndDevCsn(const std::string& fdn, const std::map<long, long>& devCsns,
                                std::map<long, long>& found, std::map<long, long>& notFound);
    void FindAckAndclearAlarm(const AlarmHandles& incoming, AlarmHandles& remaining, std::list<long>& logIds);

    // ---- ListLookups.cpp
    bool isExistAlmByListId(long listId);
    long getListId(AlarmFilter* filter, std::deque<long>& listIds);
    long getAlarmListByIndex(const std::list<long>& listIds, std::list<AlmRecord_t>& alarms, ErrSeq& errSeq);
    long getAlarmListByIndex(const std::list<long>& listIds, AlarmHandles& alarms, ErrSeq& errSeq);
    long getLogIdByListIdAndStatus(const std::list<long>& listIds, std::list<long>& logIds, char operation);
    void getCsnsByListId(long listId, std::list<long>& logIds);
    void getAllNEInAlmList(std::set<std::string>& neFdns);

    // ---- Visits.cpp
    void visitCurrentAlarm(AlarmVisitor& visitor);
    void visitAlarmList(AlarmVisitor& visitor);
    void visitCurrentAlarmByListId(const std::list<long>& listIds, AlarmVisitor& visitor);
    /// Without `notFound`, the visitor hears of missing ids.
    void visitCurrentAlarmByLogId(const std::list<long>& logIds, AlarmVisitor& visitor,
                                  std::list<long>* notFound);

    // ---- Statistics.cpp
    void getLinkStatData(std::map<std::string, std::vector<long>>& statistics);
    void getBoardAlarmStatInitData(const std::string& neFdn, long severityCount,
                                   std::list<boardStatInfo_t>& boards);
    void checkStatAlarms(const std::map<long, StatusAlm_t>& statistics);

    // ---- Refresh.cpp
    void refreshActiveAlm(const std::string& neFdn, ReportedAlarms& reported, AlarmHandles& newAlarms);

    // ---- MemoryDump.cpp
    long getCurAlmLogId(std::set<long>& logIds);
    long getMergerAlmLogId(std::set<long>& logIds);
    void outputMemInfo();

    // ---- writeback/WriteBack.cpp
    long storeIntoDB(int type, const ACE_Time_Value* timeout);

    // ---- writeback/Verification.cpp
    long autoVerifyCurAlmTableByMem();
    void setNeedVerifyFlag(bool needed);

private:
    static Role roleOf(const AlmListItem& list, long logId) {
        return logId == list.representative ? Role::Representative : Role::Repeat;
    }

    /// Project alarms, raised by planned work, are pruned first and left out of the statistics.
    static bool isProjectAlarm(const AlmRecord_t& alarm) { return alarm.getSpecialAlmStatus() != 0; }

    AlarmEntry representativeOf(const ListEntry& list) {
        return list ? m_alarms.find(list->representative) : AlarmEntry();
    }

    /// Calls `visit(list, representative)` for each list, with both stripes held.
    template <class Visit>
    void forEachRepresentative(Visit visit) {
        for (AlmListItem& list : m_lists) {
            if (const AlarmEntry representative = m_alarms.find(list.representative)) {
                visit(list, *representative);
            }
        }
    }

    /// Walks the lists and erases each for which `dissolve(list)` answers true, having deleted its alarms.
    template <class Dissolve>
    void eraseListsIf(Dissolve dissolve) {
        for (ListEntry list = m_lists.begin(); list;) {
            if (dissolve(*list)) {
                list = m_lists.erase(std::move(list));
            } else {
                ++list;
            }
        }
    }

    // ---- StartUp.cpp
    static long getAlmListExpireTime();
    void initCurAlm();
    void loadAlarm(AlarmHandle alarm);
    void rebuildLists(const std::map<long, std::string>& correlationIds);
    void initMergerAlarm(AlmListItem& list, long logId);

    // ---- Lists.cpp: how a list's representative and summary follow its alarms
    using ActOnAlarm = std::function<long(ListEntry& list, long logId)>;
    void forEachByList(const std::list<long>& logIds, ErrSeq& errSeq, const char* listMissing,
                       const ActOnAlarm& act);
    IdsByList getIdMapByLogId_cl(const std::list<long>& logIds, ErrSeq& errSeq);
    std::optional<long> newestOf(const RepeatSet& repeats);
    bool promote_cl(AlmListItem& list, const RepeatSet& candidates, ListSummary summary, RelatedOp& op);
    bool replaceRepresentative_cl(AlmListItem& list, long operateTimes, RelatedOp& op);
    std::optional<Occurrence> findFirstOccurTime_cl(const AlmListItem& list);
    bool noteLostRepeat_cl(const AlmListItem& list, long occurUtcTime, RelatedOp& op);
    void reportListsThatLostRepeats(RelatedOp& op);
    void sendRelatedOp(RelatedOp& op);

    // ---- Intake.cpp
    DelMergeKeyCache::Claim giveListIds(AlarmHandles& alarms);
    long takeIn(AlarmHandle& record, AlarmHandle& listReport, AlarmFilter& filter, const Actor& system,
                RelatedOp& op);
    long processFault_il_cl(const AlarmHandle& fault, AlarmHandle& listReport, RelatedOp& op);
    long processAlarmMerger_cl(AlmListItem& list, const AlarmHandle& fault, AlarmHandle& listReport,
                               RelatedOp& op);
    void fileFault(const AlarmHandle& fault, signed char subType, signed char eventFlag);
    long getListIdByCsn(long logId, long& listId);

    // ---- IntakeChanges.cpp
    long processAlarmChange_il_cl(AlarmHandle& change);

    // ---- Clearing.cpp
    long processAlarmClear_il_cl(AlarmHandle& clear, AlarmFilter& filter, const Actor& system, RelatedOp& op);
    long clearAlarm_cl(AlmListItem& list, long logId, const Clearing& clearing, AlarmFilter& filter,
                       ReportAs reportAs, AlarmHandle& report, RelatedOp& op);
    void clearSingleAlarm(AlarmHandle& alarm, const Clearing& clearing, Role role);
    void clearAndAckAlarm(AlarmHandle& alarm, const Clearing& clearing, Role role, RelatedOp& op);

    // ---- Acknowledging.cpp
    long ackAlarm_cl(AlmListItem& list, long logId, const Actor& actor, RelatedOp& op);
    long unackedAlarm(const AlmListItem& list, long logId, const Actor& actor, AlarmHandles& unacknowledged);
    void ackSingleAlarm(AlarmHandle& alarm, const Actor& actor, Role role, AlarmHandles& acknowledged);
    void unackSingleAlarm(AlarmHandle& alarm, const Actor& actor, Role role, AlarmHandles& unacknowledged);
    void autoAckRepeats_cl(AlmListItem& list, AlarmFilter* filter, const Actor& system, RelatedOp& op);
    long setListLocks(const std::list<long>& listIds, bool locked, AlarmHandles& representatives,
                      ErrSeq& errSeq);

    // ---- Deleting.cpp
    void doDelAlarm_cl(AlmListItem& list, AlarmEntry& alarm, Role role, RelatedOp& op);
    void reportListDeleted(AlarmHandle& representative, RelatedOp& op);
    void addDelMergeKey(const AlmRecord_t& representative);
    void deleteIfFinished_cl(AlmListItem& list, long repeatId, RelatedOp& op);
    bool isListFinished_cl(const AlmListItem& list);
    bool deleteListIfDue_cl(AlmListItem& list, const Actor& actor, RelatedOp& op);
    long deleteHistoryAlarm_cl(AlmListItem& list, const Actor& actor, RelatedOp& op);
    void finishAndDelete_cl(AlmListItem& list, AlarmEntry& alarm, Role role, const Clearing& clearing,
                            RelatedOp& op);
    long fullProcessInactiveAlarm_cl(AlmListItem& list, const Actor& actor, Repeats which, RelatedOp& op);
    long fullProcessActiveAlarm_cl(AlmListItem& list, const Clearing& clearing, Repeats which, RelatedOp& op);

    // ---- Pruning.cpp
    bool isOverloaded() const { return m_alarms.size() > m_maxCount; }
    void pruneIfOverloaded();
    bool fullProcess_il_cl(RelatedOp& op);
    long fullProcessMergedAlarm_il_cl(long need, const Clearing& clearing, Repeats which, RelatedOp& op);
    long fullProcessAlarmList_il_cl(long need, const Clearing& clearing, bool allLists, RelatedOp& op);
    long fullProcessDelUnclearedAlarm_il_cl(long need, const Clearing& clearing, RelatedOp& op);
    void sendEventForAlmListFullProcess(RelatedOp& op);
    void checkForDelay() const;
    long getDelAlmCacheState() const;

    // ---- Expiry.cpp
    bool expireList_cl(AlmListItem& list, long expirySeconds, const Actor& system, RelatedOp& op);
    void deleteHistoryMergedAlarm_cl(AlmListItem& list, RelatedOp& op);
    long crossCheckHistory();
    void dealRepeatedCurAlm(const std::list<long>& logIds);
    bool dropRepeatedAlarm_cl(AlmListItem& list, long logId, const Clearing& clearing, RelatedOp& op);

    // ---- AttributeChanges.cpp
    struct Setter {
        const AlmAttr* accessor;
        std::string value;
    };
    std::vector<Setter> settersOf(const NameValues& changes) const;
    long setAlarmAttr_cl(AlmListItem& list, long logId, const AlarmAttribute_t& attribute,
                         const std::vector<Setter>& setters, ChangeOp& changeOp);

    // ---- FieldChanges.cpp
    struct Renaming;
    void updateSingleAlarmNeFdn(long logId, Role role, Renaming& renaming);
    void queueChange(std::list<long> logIds, NameValues changes);

    // ---- Queries.cpp
    long queryIndexNoOrder(const TargetConditionCode& condition, long maxCount, std::deque<long>& logIds);
    long queryIndexOrder(const TargetConditionCode& condition, const std::vector<FieldSortItem_t>& sortItems,
                         long maxCount, std::deque<long>& logIds);

    // ---- ListLookups.cpp
    void findRepresentatives(const std::list<long>& listIds, const char* missingTitle, AlarmHandles& alarms,
                             ErrSeq& errSeq);

    // ---- Statistics.cpp
    void AddStatData(const std::string& key, const AlmRecord_t& alarm,
                     std::map<std::string, std::vector<long>>& statistics) const;

    // ---- writeback/WriteBack.cpp
    struct UpdateStep;
    /// The rows of the alarms that left memory with the set being stored are deleted once their history is
    /// written, so a store writes them only when that has failed.
    enum class Leavers { Wait, Write };
    bool askForSync(int type, const ACE_Time_Value* timeout);
    void endSync() { m_token.release(); }
    void prepareStoreBuffer();
    void discardBackSet();
    void writeDiscardLog();
    using MatchKeys = std::unordered_set<std::string>;
    bool storeNewLogs(Leavers leavers, const MatchKeys& ending = {});
    bool storeUpdates(Leavers leavers);
    LogIdSet namedByAttributeChanges(const char* column = nullptr) const;
    bool storeUpdate(const UpdateStep& step, const LogIdSet& toWriteAgain, Leavers leavers);
    void applyLaterValues(const LaterValues& later, AlarmHandles& alarms) const;
    void storeModLogs();
    long waitHisAlmLogged();
    void storeDumpLogs();
    MatchKeys keysBeforeTheirEnd(bool clearsWritten);
    LogIdSet getAlarmsByCsnSet(const LogIdSet& logIds, AlarmHandles& alarms);
    AlarmHandles alarmsToWrite(const LogIdSet& logIds, Leavers leavers, LogIdSet& waiting);

    // Fixed once the manager is shared.
    const unsigned long m_maxCount;
    const long m_levelCount;
    const CurAlmLogMgr m_table;
    AlmAttrFactory m_attributes;
    std::optional<AlarmDicardLogToFile> m_discardLog;
    bool m_isLoadComplete = false;
    std::set<long> m_unusableRows;  ///< Rows with a negative id, which the load left where they are.

    /// Held from flushing the deleted keys until the batch has claimed its list ids, so that no flush comes
    /// between the giving of an id and its claim.
    ACE_Thread_Mutex m_listIdMutex;

    /// Held from changing a column in memory until that change is queued, and for the swap of the buffer, so
    /// that changes reach the table in the order in which memory took them.
    ACE_Thread_Mutex m_attributeMutex;

    /// Pruning and the load take it for writing, whatever else changes lists for reading.
    FairLock m_tableLock{"CurrentAlarmTableLock"};
    ListTable m_lists;
    AlarmTable m_alarms;

    CurAlmDBBuffer m_buffer;
    DelMergeKeyCache m_deletedKeys;
    std::atomic<long> m_delHisAlmAtOnce = 0;
    std::atomic<bool> m_isFirstExpiry = true;

    SyncToken m_token;
    bool m_lastStoreSucceeded = true;
    bool m_needsVerification = false;
    int m_retryCount = 0;  ///< How often the back set was attempted before.

    AlarmLogDbTask m_historyWriter;
};

}  // namespace Kofafm
