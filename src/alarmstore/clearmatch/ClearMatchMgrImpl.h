#pragma once

#include <deque>
#include <set>
#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/common/IdBlock.h"
#include "alarmstore/curalarm/tables/FMHashMap.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/FdnUpdateSource.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"
#include "alarmstore/outside/faultmsg/Messages.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

using FaultMatchInfoKeyOf = KeyMember;

/// A clear that waits for its fault.
struct ClrAlmBufItem_t {
    AlarmHandle clearAlm;
    FaultMatchInfo_t matchInfo;
    long insertTime = 0;
};

/// The engine behind CFMClearMatchMgr: one entry for each uncleared fault, by match key, and a buffer for the
/// clears of the IP strategy that arrive before their fault. Thread-safe.
class ALARMSTORE_API CFMClearMatchMgrImpl {
public:
    /// Reads the settings, and starts the periodic check when clears are to be buffered.
    CFMClearMatchMgrImpl();

    /// Starts from the uncleared current alarms but the persistent faults, which hold no key. Of two with one
    /// key, the first that it meets keeps it.
    long initAlarmMatchInfo();

    // ---- Matching

    /// Writes the ids into the shared record. Besides FM_SUCCESS and FM_FAIL, a fault may be answered with
    ///  - FM_MATCH_REPEATED_FAULT: nothing was done, for the stored fault must be cleared first;
    ///  - FM_MATCH_BUFFERED_CLEAR: it is filed, and `bufferedClear` is to be processed next.
    long ProcessAlarm(AlarmHandle& alarm, AlarmHandle& bufferedClear);

    /// Matches the clear that is made up for FM_MATCH_REPEATED_FAULT. No element sent it, so without a match
    /// it is neither buffered nor sent on.
    long ProcessImpliedClear(AlarmHandle& clear);

    // ---- Keys. An entry whose new key is taken is gone; the one that has the key stays.

    long delAlmClearMatchInfoEvent(const NameValues& keys);
    long updateAlmClearMatchInfoEvent(const NameValues& keys);
    /// Renames an element in the keys of these faults, and in the buffered clears.
    void updateNefdn(const NameValues& fdnChange, std::set<long>& logIds);
    void printClearMatchKeyToFile();

    // ---- The buffer

    /// Takes out the newest clear of the fault's key that did not occur before it: FM_MATCH_BUFFERED_CLEAR,
    /// or FM_SUCCESS without one.
    long CheckClearBuf(const FaultMatchInfo_t& faultInfo, AlmRecord_t& fault, AlarmHandle& bufferedClear);
    /// The periodic check: drops the clears that overflow the buffer or have waited too long.
    long ManageClrBuf();
    void getClearAlmFromBuff(const std::string& neFdn, unsigned int endNo, AlarmHandles& clears);

protected:
    /// Under the match mutex. FM_INVALID_ID when there is none.
    long getPreLogId();

private:
    using MatchTable = FMHashMap<FaultMatchInfo_t, FaultMatchInfoKeyOf>;
    enum class ClearOrigin { Element, Implied };

    static bool hasIpStrategy(const AlmRecord_t& alarm);
    static long ProcessSendAlmEvent(const AlarmHandles& alarms, PostProcess code);

    void GetSettingValue();
    long ProcessFaultAlarm(AlmRecord_t& fault, AlarmHandle& bufferedClear);
    long ProcessClearAlarm(AlarmHandle& clear, ClearOrigin origin = ClearOrigin::Element);
    long ProcessChangeAlarm(AlarmHandle& change);
    long processPersistent(AlmRecord_t& alarm);

    // Under the match mutex.
    bool reserveLogId();
    bool giveIds(AlmRecord_t& fault);
    long takeOver(MatchTable::iterator fault, AlmRecord_t& clear);
    long changeSerial(MatchTable::iterator fault, const std::string& oldKey, AlmRecord_t& change);
    void bufferEarlyClear(const AlarmHandle& clear, FaultMatchInfo_t info);
    void moveKey(const FMNameValue_t& change, const char* lossFormat);

    void renameKeys(const FdnUpdateSource& rename, const std::set<long>& logIds);
    void renameBufferedClears(const FdnUpdateSource& rename);

    long m_lClrBufSize = 0;
    long m_lClrBufLiveTime = 0;
    bool m_bClearAlmSynFlag = false;
    bool m_bPersistMode = false;

    ACE_Thread_Mutex m_matchMutex;  ///< Taken before m_clrBufMutex.
    MatchTable m_matchInfoTable;
    IdBlock m_preLogIds{IdType::PreLogId, "CFMClearMatchMgrImpl::getPreLogId fail, return code:%ld"};
    long m_reservedLogId = FM_INVALID_ID;  ///< For the next fault.

    ACE_Thread_Mutex m_clrBufMutex;
    std::deque<ClrAlmBufItem_t> m_dClrAlmBuf;  ///< The newest is at the front.
};

}  // namespace Kofafm
