#pragma once

#include <ace/Thread_Mutex.h>
#include <ace/Time_Value.h>

#include <atomic>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/common/ErrSeq.h"
#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/curalarm/Callbacks.h"
#include "alarmstore/curalarm/Operations.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/alarmsql/MiniAlmRecord.h"
#include "alarmstore/outside/faultbase/FdnUpdateSource.h"
#include "alarmstore/outside/faultbase/SortHelper.h"
#include "alarmstore/outside/faultbase/TargetConditionCode.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"

namespace Kofafm {

class CurAlmMgrImpl;

/// The current alarms: all in memory, and written behind to the database.
///
/// Repeated faults form an *alarm list*: one *representative*, which carries the list's count and first
/// occurrence, and its *repeats*. An alarm that is cleared and acknowledged is *finished*. It leaves for the
/// history at once if it is a repeat; a representative leaves with its list when that expires.
///
/// Every operation is thread-safe. A change is in memory when its call returns, and in the database after
/// the next store. Unless said otherwise, operations answer FM_SUCCESS whatever they find, and add to their
/// outputs. Handles that come out share their record with memory and keep its values of that moment.
class ALARMSTORE_API CurAlmMgr {
public:
    // ---- Life cycle

    /// The process's manager, never null and never destroyed. The first call loads `table`.
    static CurAlmMgr* instance(const std::string& table);
    /// False when a database error cut the load short, so that memory lacks alarms that the table has.
    bool isLoadComplete() const;
    /// Stops the history writer. It stores nothing: the host does that first.
    void finalize();

    /// Above 0, a list that a clear or an acknowledgement finishes leaves at once instead of expiring. An
    /// expiry pass runs now, and it takes expired lists alone: those that had finished before leave as they
    /// expire.
    void setDelHisAlmAtOnce(int on);
    long getDelHisAlmAtOnce() const;

    /// Replace `alarms` with what clear matching starts from (all uncleared alarms, the newest first) and
    /// what merging starts from (all representatives, the newest list first). Of alarms or lists that share a
    /// key, the first is the one that the key belongs to, unless it is a persistent fault, which holds none.
    long getAlarmClearTable(AlarmHandles& alarms);
    long getAlarmMergerTable(AlarmHandles& alarms);

    // ---- Intake

    /// Takes in a batch that has been through clear matching. On return `alarms` holds what was taken in, as
    /// it was reported: refused records are gone, clears and changes have become the alarms that they
    /// concern, and a fault that joins a list comes back as the list's report if it is newer than the
    /// representative, and otherwise after a list report of it. Cleared alarms that `filter` selects are
    /// acknowledged. Above the maximum it prunes, and while the history is far behind it waits.
    long addRecords(AlarmHandles& alarms, AlarmFilter& filter);

    /// Whether memory holds more than one and a half times the maximum.
    bool isCurMemoryFull() const;
    long getUpperLimit() const;

    // ---- Write-back

    /// Writes one set of pending operations. FM_FAIL means that some of it is not stored: the next three
    /// calls try that set again, and the fourth puts it in the discard log and moves on. So everything
    /// recorded before two successful calls in a row is stored, unless four in a row had failed.
    /// A call that does not get its turn (see SyncType; the default time-out is 30 s) answers FM_SUCCESS.
    long storeIntoDB(int type, const ACE_Time_Value* timeout);

    /// When a verification was requested, as a discarded set does, queues what makes the table hold the
    /// same alarms as memory. FM_FAIL when the table cannot be read; the request then stays.
    long autoVerifyCurAlmTableByMem();
    /// Does nothing while the write-back is busy.
    void setNeedVerifyFlag(bool needed);

    /// Queues an attribute change for the table alone. The ids of rows not yet inserted are taken out of it.
    /// A later change, clear or acknowledgement of the alarm writes all of its own columns from memory again.
    void modAlmAttr(AlarmAttribute_t& attribute);
    unsigned long getDoingModBufSize() const;
    /// Whether the row of any of these alarms is waiting to be deleted.
    bool isDumpingLogs(const std::list<long>& logIds) const;
    /// How many alarms may wait for the history before the trace warns.
    void modifyMaxHisAlmCount(unsigned int count);

    // ---- Leaving for the history

    /// Removes the expired lists. The first pass after start-up also repairs what a kill left behind.
    long autoDelAlmListByTime();
    /// Removes the alarms that stand in the history already. FM_FAIL when the service is stopping.
    long autoVerifyCurAlmByHisAlm();
    /// Removes the finished lists whose representative is among the log ids given for them, and stores.
    void deleteAlmForDump(std::map<long, std::set<long>>& logIdsByList);
    /// Clears, acknowledges and removes all alarms of an element. The flag is not used.
    void delNEAlarms(const std::string& neFdn, bool& flag);

    // ---- Operator actions. Times are UTC; an id that does not turn up in `errSeq` succeeded.

    long ackAlarmByLogId(long operatorId, long time, const std::list<long>& logIds, ErrSeq& errSeq);
    long unackAlarmByLogId(long operatorId, long time, const std::list<long>& logIds, ErrSeq& errSeq);
    /// Replaces `cleared` with the alarms that this call cleared; those that `filter` selects are
    /// acknowledged.
    long clearAlarmByLogId(long operatorId, long time, const std::list<long>& logIds, AlarmFilter& filter,
                           AlarmHandles& cleared, ErrSeq& errSeq, long clearType);
    /// Acknowledges, as the system, the representatives and cleared repeats that `filter` selects.
    long autoAckAlarm(AlarmFilter* filter, long& ackedCount);

    /// The representative of a locked list cannot be acknowledged. Locks end with the process.
    /// `representatives`, empty on entry, gets one for each list handled, and `errSeq` gets list ids.
    /// FM_SUCCESS when all were handled, FM_FAIL when none, FM_PART_SUCCESS otherwise.
    long lockAlmList(std::list<long> listIds, AlarmHandles& representatives, ErrSeq& errSeq);
    long unlockAlmList(std::list<long> listIds, AlarmHandles& representatives, ErrSeq& errSeq);

    // ---- Changes of stored alarms

    /// Changes columns of alarms; never their log id or list id. With `sendEvent` the changed alarms also go
    /// to the event channel and northbound. FM_FAIL, with nothing changed, when a million changes are
    /// pending.
    long setAlarmAttrByLogId(const AlarmAttribute_t& attribute, std::list<long>& failedIds,
                             ChangeOp& changeOp, bool sendEvent, bool storeToDB);
    /// Writes the names of the changed columns into the alarm's change flag.
    void setAlmChangeFlg(const AlarmAttribute_t& attribute, AlmRecord_t& alarm, long oldPara8);

    /// Renames an element in its alarms. `fdnIds` maps old to new object numbers where they change.
    /// Replaces `unclearedIds` with what clear matching must re-key. An alarm on an object elsewhere, of an
    /// element under the old FDN, takes that element's new FDN and keeps its number and type; clear matching
    /// must re-key it by that element, and `unclearedIds` does not list it.
    long updateNefdn(const FdnUpdateSource& rename, const std::map<long, long>& fdnIds, long newNeFdnId,
                     std::set<long>& unclearedIds);
    /// Offers every representative and uncleared repeat to the rule.
    void applyAckNotClearRules(SeverityRule rule);
    /// Sets one flag of an alarm's flag word. FM_ALARM_NOT_FOUND when it is not in memory.
    long modifyAlarmIdentifier(long logId, long flagNumber, long on);
    /// Takes a link off its alarms.
    void deleteLink(const std::string& linkFdn);
    /// FM_FAIL for a mode that is no RedefineMode. `errSeq` is not used.
    int levelRedefine(const std::list<long>& logIds, long mode, long level, ErrSeq& errSeq);

    // ---- Queries

    /// Replaces `logIds` with those of the matching alarms. FM_QUERY_MAX_REACHED as soon as there are
    /// `maxCount` of them; 0 means no limit.
    long queryAlarmIndex(const TargetConditionCode& condition, const std::vector<FieldSortItem_t>& sortItems,
                         long maxCount, std::deque<long>& logIds);
    /// The same, giving the alarms; with FM_QUERY_MAX_REACHED it gives none.
    long queryAlarm(const TargetConditionCode& condition, const std::vector<FieldSortItem_t>& sortItems,
                    long maxCount, AlarmHandles& alarms);

    long getAlarmByLogId(const std::list<long>& logIds, AlarmHandles& alarms, ErrSeq& errSeq);
    /// Replaces `alarms`; finished alarms are left out without a word.
    long getAlarmByIndex(const std::list<long>& logIds, std::list<AlmRecord_t>& alarms, ErrSeq& errSeq);
    /// Replaces `records`; unknown ids and columns are left out.
    long getAlarmAttrByIndex(const std::list<long>& logIds, const std::list<std::string>& columns,
                             std::list<Kofafmdb::MiniAlmRecord>& records);
    /// Keeps, ascending, the ids that an AlarmOperation can act on. FM_FAIL for another operation.
    long filterLogIdByStatus(const std::list<long>& inLogIds, std::list<long>& outLogIds, char operation);
    /// The largest log id in the table, or FM_FAIL in its place.
    long GetMaxCsn();

    /// The alarms on or under an object: those not finished, or only those not acknowledged.
    void getLogIDByFdn(const std::string& fdn, bool unacknowledgedOnly, std::list<long>& logIds);
    /// Maps the log ids of the uncleared alarms with these serial numbers (the keys) to them, and replaces
    /// `notFound` with the entries that no alarm has. FM_FAIL for an empty FDN or map.
    long getLogIDByFdnAndDevCsn(const std::string& fdn, const std::map<long, long>& devCsns,
                                std::map<long, long>& found, std::map<long, long>& notFound);
    /// Pairs incoming alarms with unfinished current ones of the same match key.
    void FindAckAndclearAlarm(const AlarmHandles& incoming, AlarmHandles& remaining, std::list<long>& logIds);

    // ---- Look-ups by list

    bool isExistAlmByListId(long listId);
    /// The lists whose representative `filter` selects.
    long getListId(AlarmFilter* filter, std::deque<long>& listIds);
    /// The representatives of the lists; `errSeq` gets list ids.
    long getAlarmListByIndex(const std::list<long>& listIds, std::list<AlmRecord_t>& alarms, ErrSeq& errSeq);
    long getAlarmListByIndex(const std::list<long>& listIds, AlarmHandles& alarms, ErrSeq& errSeq);
    /// The alarms of the lists that a ListOperation can act on, ascending.
    long getLogIdByListIdAndStatus(const std::list<long>& listIds, std::list<long>& logIds, char operation);
    /// Does nothing.
    long getLogIdByListId(const std::list<long>& listIds, std::list<long>& logIds, AlarmFilter* filter);
    /// The uncleared alarms of a list.
    void getCsnsByListId(long listId, std::list<long>& logIds);
    void getAllNEInAlmList(std::set<std::string>& neFdns);

    // ---- Visits. Each alarm is seen whole, but others may change while the walk goes on.

    long visitCurrentAlarm(AlarmVisitor* visitor);
    /// The representatives only.
    long visitAlarmList(AlarmVisitor* visitor);
    long visitCurrentAlarmByListId(const std::list<long>& listIds, AlarmVisitor* visitor);
    long visitCurrentAlarmByLogId(const std::list<long>& logIds, AlarmVisitor* visitor);
    /// Missing ids go to `notFound` and not to the visitor.
    long visitCurrentAlarmByLogId(const std::list<long>& logIds, AlarmVisitor* visitor,
                                  std::list<long>& notFound);

    // ---- Statistics and reconciliation

    /// Counts the representatives by link, or by the first board that they lie on (see boardStatInfo_t).
    void getLinkStatData(std::map<std::string, std::vector<long>>& statistics);
    void getBoardAlarmStatInitData(const std::string& neFdn, long unused, long severityCount,
                                   std::list<boardStatInfo_t>& boards);
    /// Reports every list about which the statistics, given by list id, are wrong.
    void checkStatAlarms(const std::map<long, StatusAlm_t>& statistics);
    /// Sends clears to mediation for the element's alarms that it no longer reports, and gives the reported
    /// ones that are not current. Memory changes only when the host feeds those in.
    void refreshActiveAlm(const std::string& neFdn, ReportedAlarms& reported, AlarmHandles& newAlarms);

    // ---- Diagnostics

    long getCurAlmCntInMem() const;
    long getAlmListCntInMem() const;
    /// The log ids in memory: as the alarms have them, and as the lists name them.
    long getCurAlmLogId(std::set<long>& logIds);
    long getMergerAlmLogId(std::set<long>& logIds);
    /// Writes all lists and alarms to the debug file "cur_alarm_data".
    void outputMemInfo();

private:
    CurAlmMgr() = default;

    static ACE_Thread_Mutex _instanceMutex;
    static std::atomic<CurAlmMgr*> _instance;

    std::shared_ptr<CurAlmMgrImpl> _impl;
};

}  // namespace Kofafm
