// CFMClearMatchMgrImpl: start-up, and the upkeep of the match keys.

#include "alarmstore/clearmatch/ClearMatchMgrImpl.h"

#include "alarmstore/clearmatch/TimerCheckClrBufTsk.h"
#include "alarmstore/common/KeyDump.h"
#include "alarmstore/curalarm/CurAlmMgr.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/faultbase/Settings.h"

namespace Kofafm {

CFMClearMatchMgrImpl::CFMClearMatchMgrImpl() {
    m_matchInfoTable.addRoom(roomForAlarms());
    GetSettingValue();
}

void CFMClearMatchMgrImpl::GetSettingValue() {
    const CKofaSettingOP& settings = *CKofaSettingOP::instance();
    settings.getClrBufSize(m_lClrBufSize);
    settings.getClrBufLiveTime(m_lClrBufLiveTime);
    // With a live time of 0 or less the timer is not started here.
    if (m_lClrBufLiveTime > 0) {
        CTimerCheckClrBufTsk::instance()->startTimer();
    }
    settings.getClearAlmSynFlag(m_bClearAlmSynFlag);
}

// Builds the table anew from the uncleared current alarms. The mutex is held throughout, so no
// thread that takes it can match against a half-filled table. When the alarms cannot be read, the
// table stays empty and Init() fails.
long CFMClearMatchMgrImpl::initAlarmMatchInfo() {
    CCalculateTime timer("CFMClearMatchMgrImpl::initAlarmMatchInfo", 0);
    const MutexGuard guard(m_matchMutex);
    // Read before the loop, which depends on it to tell which alarms hold no key. Any style other
    // than 0 turns the mode on.
    m_bPersistMode = CAlmPersistSettingMgr::Instance()->GetPersistStyle() != 0;
    m_matchInfoTable.clear();

    AlarmHandles uncleared;
    if (CurAlmMgr::instance(Table::CurrentAlarms)->getAlarmClearTable(uncleared) != FM_SUCCESS) {
        FM_TRACE(Failure, "CFMClearMatchMgrImpl::initAlarmMatchInfo  fail ");
        return FM_FAIL;
    }
    for (const AlarmHandle& handle : uncleared) {
        const AlmRecord_t& alarm = handle.read();
        // As on intake: a persistent fault holds no key, and must not take the clear of the one that does.
        if (m_bPersistMode && CAlmPersistSettingMgr::IsAlarmHasPersistFlag(alarm)) {
            continue;
        }
        FaultMatchInfo_t info{.alarmId = alarm.getAlarmId(),
                              .preLogId = alarm.getPreLogId(),
                              .logId = alarm.Csn,
                              .occurUtcTime = alarm.getOccurUtcTime(),
                              .strategy = QZFMAlarmDefineUtil::GetAlarmMatchStrategy(alarm)};
        // Fills in the key, which the initializer above left empty. An alarm for which no key can
        // be made is traced and left out, but does not make the start fail.
        if (QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(alarm, info.key, info.strategy) == FM_SUCCESS) {
            m_matchInfoTable.insert_unique(std::move(info));
        } else {
            FM_TRACE(Failure, "QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy fail!");
        }
    }
    // Counts the keys held and not the alarms read: of 10 uncleared alarms with 2 persistent ones
    // and 1 without a key, at most 7 are counted.
    timer.setHandleNum(m_matchInfoTable.size());
    return FM_SUCCESS;
}

long CFMClearMatchMgrImpl::delAlmClearMatchInfoEvent(const NameValues& keys) {
    FM_TRACE(Progress, "manu delAlmClearMatchInfoEvent, num:%d", keys.size());
    for (const FMNameValue_t& key : keys) {
        // Locked anew for each key, so that a long list does not hold up matching. Other threads
        // may therefore match between two deletions.
        const MutexGuard guard(m_matchMutex);
        m_matchInfoTable.erase(key.name);
    }
    return FM_SUCCESS;
}

// In each pair `name` is the old key and `value` the new one. A key that is already taken is
// traced by moveKey(), and the answer is still FM_SUCCESS.
long CFMClearMatchMgrImpl::updateAlmClearMatchInfoEvent(const NameValues& keys) {
    FM_TRACE(Detail, "CFMClearMatchMgrImpl::updateAlmClearMatchInfoEvent");
    for (const FMNameValue_t& change : keys) {
        const MutexGuard guard(m_matchMutex);
        moveKey(change, "upClearMathinfo error!, oldkey(%s, %d), newkey existed(%s, %d)");
    }
    return FM_SUCCESS;
}

void CFMClearMatchMgrImpl::updateNefdn(const NameValues& fdnChange, std::set<long>& logIds) {
    const CCalculateTime timer("CFMClearMatchMgrImpl::updateNefdn", 1);
    // Parsed once, for the keys of stored faults as well as for the clears that still wait for
    // theirs.
    const FdnUpdateSource rename(fdnChange);
    renameKeys(rename, logIds);
    renameBufferedClears(rename);
}

// Works in two passes under one lock. Moving a key changes the table, which must not happen while
// the first loop walks through it; and the lock keeps other threads from changing the collected
// keys before they are moved.
void CFMClearMatchMgrImpl::renameKeys(const FdnUpdateSource& rename, const std::set<long>& logIds) {
    const MutexGuard guard(m_matchMutex);
    NameValues keyChanges;
    for (const FaultMatchInfo_t& fault : m_matchInfoTable) {
        std::string newKey;
        // Only faults that the caller names by log id are renamed. With faults 1, 2 and 3 in the
        // table and the ids {1, 3}, fault 2 keeps its key, as does one for which no new key can be
        // made.
        if (logIds.contains(fault.logId) &&
            QZFMAlarmDefineUtil::getAlmNewKey(rename.oldFdn, rename.oldNeFdn, rename.newFdn, rename.newNeFdn,
                                              fault.key, fault.strategy, newKey) == FM_SUCCESS) {
            keyChanges.push_back({fault.key, std::move(newKey)});
        }
    }
    for (const FMNameValue_t& change : keyChanges) {
        moveKey(change, "upNefdnCMInfo error!, oldkey(%s, %d), newkey existed(%s, %d)");
    }
}

// The caller must hold m_matchMutex. The callback reports a move whose new key another fault
// already holds. `lossFormat` must take a string and a number twice: the old key with the log id
// of the moved fault, then the existing key with its holder's log id.
void CFMClearMatchMgrImpl::moveKey(const FMNameValue_t& change, const char* lossFormat) {
    m_matchInfoTable.rekey(change.name, change.value, [&](const auto& moved, const auto& other) {
        FM_TRACE(Failure, lossFormat, change.name, moved.logId, other.key, other.logId);
    });
}

void CFMClearMatchMgrImpl::printClearMatchKeyToFile() {
    appendKeyDump("matchInfo.log", "alarm match key infos :", "preLogId    logId   clearMatchkey  ",
                  [this](std::ostream& out) {
                      // Taken inside the callback, so the lock covers just the writing of the
                      // rows. Matching waits for that long. The values follow the order of the
                      // column titles above.
                      const MutexGuard guard(m_matchMutex);
                      for (const FaultMatchInfo_t& fault : m_matchInfoTable) {
                          out << fault.preLogId << kKeyDumpGap << fault.logId << kKeyDumpGap
                              << TraceClient::escaped(fault.key) << '\n';
                      }
                  });
}

}  // namespace Kofafm
