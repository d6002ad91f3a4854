// CFMClearMatchMgrImpl: what happens to each record of a batch.

#include "alarmstore/clearmatch/ClearMatchMgrImpl.h"
#include "alarmstore/common/Post.h"
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"

namespace Kofafm {
namespace {

/// As a strategy: the record's own.
constexpr long kOwnStrategy = FM_INVALID_ID;

/// The process mode of a clear that the rest of the service wants to hear of when it matches nothing.
constexpr long kReportIfUnmatched = 9;

long allocateLogId() {
    const long logId = FMIdMgr::instance()->allocateId(IdType::LogId);
    if (logId == FM_INVALID_ID) {
        FM_TRACE(Failure, "CFMClearMatchMgrImpl, no log id could be allocated, the record is refused.");
    }
    return logId;
}

// A clear or change gets no log id of its own: its Csn becomes the log id of the fault it refers
// to.
void referTo(const FaultMatchInfo_t& fault, AlmRecord_t& record) {
    record.setPreLogId(fault.preLogId);
    record.setRelatedLogId(fault.logId);
    record.Csn = fault.logId;
}

/// Ordinary elements name the alarm that changed by its serial number, whatever its strategy.
long strategyOfChange(const AlmRecord_t& change) {
    const bool ownStrategy =
        change.getEventSubType() == SubType::SerialChange || CAlmValidCheck::isFromManagementSystem(change);
    return ownStrategy ? kOwnStrategy : MatchStrategy::BySerial;
}

}  // namespace

// Decides whether occurrence times count: with this strategy clears may be buffered, a later
// repeat may replace the stored fault, and a clear older than its fault is refused. Without it
// only the key matters.
bool CFMClearMatchMgrImpl::hasIpStrategy(const AlmRecord_t& alarm) {
    return QZFMAlarmDefineUtil::IsVelkIpStrategy(alarm.getClearMatchStrategy());
}

long CFMClearMatchMgrImpl::ProcessAlarm(AlarmHandle& alarm, AlarmHandle& bufferedClear) {
    const FuncTraceWrapper scope("CFMClearMatchMgrImpl::ProcessAlarm");
    if (!alarm) {
        return FM_FAIL;
    }
    AlmRecord_t& record = alarm.shared();
    // Comes before the choice by category, so a record with the persist flag never reaches the
    // match table, whatever its category.
    if (m_bPersistMode && CAlmPersistSettingMgr::IsAlarmHasPersistFlag(record)) {
        return processPersistent(record);
    }
    switch (record.Cat) {
        // Only a fault can fill `bufferedClear`; the other cases leave it as the caller passed it.
        case SubType::Fault:
            return ProcessFaultAlarm(record, bufferedClear);
        case SubType::Clear:
            return ProcessClearAlarm(alarm);
        case SubType::Event:
            // An event matches nothing, so it takes a fresh log id directly, without the match
            // mutex and without touching the id reserved for the next fault.
            record.Csn = allocateLogId();
            return record.Csn != FM_INVALID_ID ? FM_SUCCESS : FM_FAIL;
        case SubType::Change:
        case SubType::SerialChange:
            return ProcessChangeAlarm(alarm);
        default:
            return FM_SUCCESS;
    }
}

long CFMClearMatchMgrImpl::processPersistent(AlmRecord_t& alarm) {
    if (alarm.Cat != SubType::Fault) {
        FM_TRACE(Failure, "CFMClearMatchMgrImpl::ProcessAlarm,not fault alarm, no need persist.");
        return FM_FAIL;
    }
    // Nothing is entered in the table here. The mutex is needed because giveIds uses the reserved
    // log id and the block of pre-log ids.
    const MutexGuard guard(m_matchMutex);
    return giveIds(alarm) ? FM_SUCCESS : FM_FAIL;
}

// ---- Faults

long CFMClearMatchMgrImpl::ProcessFaultAlarm(AlmRecord_t& fault, AlarmHandle& bufferedClear) {
    const FuncTraceWrapper scope("CFMClearMatchMgrImpl::ProcessFaultAlarm");
    FaultMatchInfo_t info;
    if (QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy(fault, info, kOwnStrategy) != FM_SUCCESS) {
        FM_TRACE(Failure, "CFMClearMatchMgrImpl::ProcessFaultAlarm, CreateAlmMatchInfo FAIL.");
        return FM_FAIL;
    }
    // Hashed before the lock is taken, and used for both the search and the insertion, to keep the
    // time under the mutex short.
    const KeyHash hash(info.key);

    MutexGuard guard(m_matchMutex);
    const auto stored = m_matchInfoTable.find(info.key, hash);
    if (stored == m_matchInfoTable.end()) {
        // The ids come before the insertion, so that a fault refused for want of a log id leaves
        // no entry that would make its next report look repeated.
        if (!giveIds(fault)) {
            return FM_FAIL;
        }
        // Read back from the record, because giveIds may only just have assigned it.
        info.preLogId = fault.getPreLogId();
        info.logId = fault.Csn;
        // The entry goes in before the buffer is searched, so a clear handed out here finds it
        // when it is processed next. Both steps share one hold of the match mutex; a clear
        // arriving meanwhile waits and then meets the entry.
        return CheckClearBuf(*m_matchInfoTable.insert_equal(std::move(info), hash), fault, bufferedClear);
    }

    // Only a strictly later fault may replace the stored one. With the stored fault at 100, a
    // repeat at 100 is refused and one at 101 is answered with FM_MATCH_REPEATED_FAULT, provided a
    // log id could be reserved. The stored entry is not changed here.
    const bool supersedes = hasIpStrategy(fault) && fault.getOccurUtcTime() > stored->occurUtcTime;
    // The stored fault must not be cleared for the sake of one that is then refused.
    const long status = supersedes && reserveLogId() ? FM_MATCH_REPEATED_FAULT : FM_FAIL;
    // The iterator must not be used past this point, since another thread may now remove the
    // entry. The trace below needs only the record and the local key.
    guard.release();

    FM_TRACE(Failure,
             supersedes             ? "Repeated,Vlk:%s,%d,%d,%s"
             : hasIpStrategy(fault) ? "Repeated,Vlk1,:%s, devcsn:%d, almid:%d, Key:%s"
                                    : "Repeated:%s,%d,%d,%s",
             fault.NEFDNId, fault.getAgentCsn(), fault.getAlarmId(), info.key);
    return status;
}

// Calling this again keeps the id already held, so a fault that is answered as repeated and then
// comes back does not use up a second one.
bool CFMClearMatchMgrImpl::reserveLogId() {
    if (m_reservedLogId == FM_INVALID_ID) {
        m_reservedLogId = allocateLogId();
    }
    return m_reservedLogId != FM_INVALID_ID;
}

bool CFMClearMatchMgrImpl::giveIds(AlmRecord_t& fault) {
    if (!reserveLogId()) {
        return false;
    }
    // Taking the id and emptying the reservation in one step keeps two faults from getting the
    // same log id.
    fault.Csn = std::exchange(m_reservedLogId, FM_INVALID_ID);
    // A fault that already brings a pre-log id keeps it; zero means that it has none yet.
    if (fault.getPreLogId() == 0) {
        fault.setPreLogId(getPreLogId());
    }
    return true;
}

long CFMClearMatchMgrImpl::getPreLogId() {
    const FuncTraceWrapper scope("CFMClearMatchMgrImpl::getPreLogId");
    return m_preLogIds.next();
}

// ---- Clears

long CFMClearMatchMgrImpl::ProcessImpliedClear(AlarmHandle& clear) {
    return clear ? ProcessClearAlarm(clear, ClearOrigin::Implied) : FM_FAIL;
}

long CFMClearMatchMgrImpl::ProcessClearAlarm(AlarmHandle& clear, ClearOrigin origin) {
    const FuncTraceWrapper scope("CFMClearMatchMgrImpl::ProcessClearAlarm");
    FaultMatchInfo_t info;
    if (QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy(clear.read(), info, kOwnStrategy) != FM_SUCCESS) {
        FM_TRACE(Failure, "CFMClearMatchMgrImpl::ProcessClearAlarm, CreateAlmMatchInfo FAIL.");
        return FM_FAIL;
    }
    const KeyHash hash(info.key);

    MutexGuard guard(m_matchMutex);
    // Once an entry is found, takeOver has the last word: a clear that it refuses as too old is
    // neither buffered nor reported.
    if (const auto fault = m_matchInfoTable.find(info.key, hash); fault != m_matchInfoTable.end()) {
        return takeOver(fault, clear.shared());
    }
    FM_TRACE(Progress, "CFMClearMatchMgrImpl::ProcessClearAlarm, invalid  match size:%d,%s",
             m_matchInfoTable.size(), info.key);
    if (origin == ClearOrigin::Implied) {
        return FM_FAIL;
    }

    // Copy first: once the clear is buffered, the thread that brings its fault may write to it.
    AlarmHandles report;
    if (clear.read().getProcessMode() == kReportIfUnmatched) {
        report.push_back(makeAlarm(clear.read()));
    }
    // Still under the mutex, or the fault could slip in between and find no clear waiting.
    bufferEarlyClear(clear, std::move(info));
    guard.release();

    // Posted after the mutex is released, so other records can be matched meanwhile. The list is
    // empty unless the process mode asked for a report.
    ProcessSendAlmEvent(report, PostProcess::UnmatchedClear);
    // The answer is the same whether the clear was buffered or not; a buffered one comes back
    // through `bufferedClear` of a later fault.
    return FM_FAIL;
}

// The caller holds the match mutex, which keeps the iterator valid. On refusal the entry stays and
// the clear is unchanged.
long CFMClearMatchMgrImpl::takeOver(MatchTable::iterator fault, AlmRecord_t& clear) {
    // For a fault at 100, a clear at 99 is refused and one at 100 is accepted, the same rule by
    // which CheckClearBuf picks a buffered clear.
    if (hasIpStrategy(clear) && clear.getOccurUtcTime() < fault->occurUtcTime) {
        FM_TRACE(Progress, "CFMClearMatchMgrImpl::ProcessClearAlarm, clearTime/OccurUtcTime2:%d,%d,%s",
                 clear.getOccurUtcTime(), fault->occurUtcTime, fault->key);
        return FM_FAIL;
    }
    clear.setAlarmId(fault->alarmId);
    referTo(*fault, clear);
    // Has to come last, because the lines above still read the entry. From here on a new fault
    // with this key counts as a first one.
    m_matchInfoTable.extract(fault);
    return FM_SUCCESS;
}

long CFMClearMatchMgrImpl::ProcessSendAlmEvent(const AlarmHandles& alarms, PostProcess code) {
    post(code, alarms);
    return FM_SUCCESS;
}

// ---- Changes

long CFMClearMatchMgrImpl::ProcessChangeAlarm(AlarmHandle& change) {
    const FuncTraceWrapper scope("CFMClearMatchMgrImpl::ProcessChangeAlarm");
    AlmRecord_t& record = change.shared();
    const bool changesSerial = record.getEventSubType() == SubType::SerialChange;
    // Intake refuses a change without a serial number; the entry must not move for one that ends that way.
    if (record.DevCsn == 0 || (changesSerial && record.get(ExtParam::NewSerial) == 0)) {
        FM_TRACE(Failure,
                 "CFMClearMatchMgrImpl::ProcessChangeAlarm, illegal change alarm, nefdn:%s, fdn:%s, almid:%d",
                 record.NEFDNId, record.getMoDn(), record.getAlarmId());
        return FM_FAIL;
    }
    // A key that cannot be built stays empty, and no fault has that one.
    FaultMatchInfo_t info;
    QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy(record, info, strategyOfChange(record));
    const KeyHash hash(info.key);

    // Held to the end, since changeSerial goes on working with the iterator found here.
    const MutexGuard guard(m_matchMutex);
    const auto fault = m_matchInfoTable.find(info.key, hash);
    if (fault == m_matchInfoTable.end()) {
        FM_TRACE(Failure, "ProcessChangeAlarm, no src alm, nefdn:%s, devCsn:%d, almId:%d, fdn:%s",
                 record.NEFDNId, record.getAgentCsn(), record.getAlarmId(), record.getMoDn());
        return FM_FAIL;
    }
    // Written before the serial number is changed, so even a discarded change carries the ids of
    // its fault, and the traces in changeSerial can name it.
    referTo(*fault, record);
    return changesSerial ? changeSerial(fault, info.key, record) : FM_SUCCESS;
}

long CFMClearMatchMgrImpl::changeSerial(MatchTable::iterator fault, const std::string& oldKey,
                                        AlmRecord_t& change) {
    // The new key is built from the record, so the new serial number must be in place first. For a
    // change from 7 to 12, `oldKey` was built while the record still said 7, and the key below is
    // built with 12.
    change.setAgentCsn(change.get(ExtParam::NewSerial));
    FaultMatchInfo_t changed;
    QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy(change, changed, kOwnStrategy);

    // Finding the same entry is no conflict: it means that the key came out unchanged. If another
    // fault holds the new key, the change is refused and both entries stay as they are.
    if (const auto other = m_matchInfoTable.find(changed.key);
        other != m_matchInfoTable.end() && other != fault) {
        FM_TRACE(Failure,
                 "Change devsn, ori Key(%d, %s), changed Key(%d, %s), change alarm(oricsn:%d) discarded.",
                 fault->logId, oldKey, other->logId, other->key, change.Csn);
        return FM_FAIL;
    }
    // Moves the entry, so that later clears and changes whose key carries the new serial number
    // find it.
    m_matchInfoTable.rekey(oldKey, changed.key, [](const auto&...) {});
    FM_TRACE(Progress, "ProcessChangeAlarm, delete old key(%s), insert match key(%s), oricsn:%d", oldKey,
             changed.key, change.Csn);
    return FM_SUCCESS;
}

}  // namespace Kofafm
