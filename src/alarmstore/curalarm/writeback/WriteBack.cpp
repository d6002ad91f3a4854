#include <algorithm>
#include <unordered_set>

#include "alarmstore/common/ScopeGuard.h"
#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"

namespace Kofafm {
namespace {

/// A set is attempted once and then this often again before it is discarded.
constexpr int kMaxRetries = 3;

std::string matchKeyOf(const AlmRecord_t& alarm) {
    std::string key;
    QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(alarm, key, FM_INVALID_ID);
    return key;
}

}  // namespace

/// A step that copies some columns of its alarms from memory into their rows.
struct CurAlmMgrImpl::UpdateStep {
    LogIdSet CurAlmLogBufferSet::*logIds;
    LaterValues CurAlmLogBufferSet::*later;
    long (CurAlmLogMgr::*write)(const AlarmHandles&) const;
    const char* timer;
    const char* counted;
    const char* failed;

    static const UpdateStep kChange;
    static const UpdateStep kAll[];
};

const CurAlmMgrImpl::UpdateStep CurAlmMgrImpl::UpdateStep::kAll[] = {
    {&CurAlmLogBufferSet::m_chgLogBuffer, &CurAlmLogBufferSet::afterChange,
     &CurAlmLogMgr::processChangeAlarms, "AB@storeIntoDB_m_chgLogBuffer",
     "StoreIntoDB, changeAlm csnNum : %d, almNum : %d", "StoreIntoDB, changeAlm log failed. retry : %d"},
    {&CurAlmLogBufferSet::m_clearLogBuffer, &CurAlmLogBufferSet::afterClear,
     &CurAlmLogMgr::processClearAlarms, "AB@storeIntoDB_m_clearLogBuffer",
     "StoreIntoDB, clearAlm csnNum : %d, almNum : %d", "StoreIntoDB, clearAlm log failed. retry : %d"},
    {&CurAlmLogBufferSet::m_ackLogBuffer, &CurAlmLogBufferSet::afterAck,
     &CurAlmLogMgr::processAckorUnAckAlarms, "AB@storeIntoDB_m_ackLogBuffer",
     "StoreIntoDB, ackAlm csnNum : %d, almNum : %d", "StoreIntoDB, ackAlm log failed. retry : %d"},
    {&CurAlmLogBufferSet::m_unackLogBuffer, &CurAlmLogBufferSet::afterUnack,
     &CurAlmLogMgr::processAckorUnAckAlarms, "AB@storeIntoDB_m_unackLogBuffer",
     "StoreIntoDB, unackAlm csnNum : %d, almNum : %d", "StoreIntoDB, unackAlm log failed. retry : %d"},
};
const CurAlmMgrImpl::UpdateStep CurAlmMgrImpl::UpdateStep::kChange = kAll[0];

long CurAlmMgrImpl::storeIntoDB(int type, const ACE_Time_Value* timeout) {
    if (mustStop("CurAlmMgrImpl::storeIntoDB")) {
        return FM_FAIL;
    }
    if (!askForSync(type, timeout)) {
        return FM_SUCCESS;
    }
    const CCalculateTime timer("storeIntoDB", 0);
    const auto token = make_obj_guard(*this, &CurAlmMgrImpl::endSync);

    prepareStoreBuffer();
    m_lastStoreSucceeded = true;
    if (!m_buffer.back().delAlmBuff.empty()) {
        m_buffer.changeBack([this](CurAlmLogBufferSet& set) { m_historyWriter.postAlarms(&set.delAlmBuff); });
    }

    // A kill between the insert of a fault and the end of an older alarm of its key would bring back both
    // alive, where memory held one. So the clears go first, and a fault whose key an alarm that left memory
    // still holds in its row waits for that alarm's history.
    bool clearsWritten = storeUpdates(Leavers::Wait);
    // A change can move an alarm that left with the set off the serial that its row holds, which a start
    // would bring back beside a new fault of that serial. Written now, the row holds the key that memory
    // knows.
    if (!m_buffer.back().m_newLogBuffer.empty() && !m_buffer.back().m_chgLogBuffer.empty()) {
        storeUpdate(UpdateStep::kChange, namedByAttributeChanges(), Leavers::Write);
    }
    const bool heldBack = storeNewLogs(Leavers::Wait, keysBeforeTheirEnd(clearsWritten));
    storeModLogs();
    if (m_lastStoreSucceeded) {
        // What is left has had an attribute change too, which may have written an older value than memory's.
        clearsWritten = storeUpdates(Leavers::Wait) && clearsWritten;
    }
    if (waitHisAlmLogged() == FM_SUCCESS) {
        storeDumpLogs();
    } else {
        // Their rows stay, for the next attempt or the next start, which must not bring back what had ended.
        storeNewLogs(Leavers::Write);
        storeUpdates(Leavers::Write);
    }
    if (heldBack) {
        storeNewLogs(Leavers::Wait, keysBeforeTheirEnd(clearsWritten));
    }
    return m_lastStoreSucceeded ? FM_SUCCESS : FM_FAIL;
}

bool CurAlmMgrImpl::askForSync(int type, const ACE_Time_Value* timeout) {
    if (type == SyncType::WaitUnlessBusy && m_buffer.isBusy()) {
        return false;
    }
    return m_token.take(type != SyncType::NoWait, timeout);
}

void CurAlmMgrImpl::prepareStoreBuffer() {
    if (!m_lastStoreSucceeded && m_retryCount < kMaxRetries) {
        ++m_retryCount;
        FM_TRACE(Progress, "storeIntoDB failed, go on.retryTime:%d", m_retryCount);
        return;
    }
    if (!m_lastStoreSucceeded) {
        discardBackSet();
    }
    m_retryCount = 0;
    m_buffer.clearBackBuffer();
    const MutexGuard guard(m_attributeMutex);
    m_buffer.swapBuffer();
}

void CurAlmMgrImpl::discardBackSet() {
    const CurAlmLogBufferSet& set = m_buffer.back();
    FM_TRACE(Failure, "storeIntoDB failed, reach max retry time %d, discard follwing op : ", kMaxRetries);
    FM_TRACE(Failure, "storeIntoDB failed, m_newLogBuffer : %d, m_clearLogBuffer : %d",
             set.m_newLogBuffer.size(), set.m_clearLogBuffer.size());
    FM_TRACE(Failure, "storeIntoDB failed, m_ackLogBuffer : %d, m_unackLogBuffer : %d",
             set.m_ackLogBuffer.size(), set.m_unackLogBuffer.size());
    FM_TRACE(Failure, "storeIntoDB failed, m_chgLogBuffer : %d, m_modLogBuffer : %d",
             set.m_chgLogBuffer.size(), set.m_modLogBuffer.size());
    FM_TRACE(Failure, "storeIntoDB failed, m_dumpLogBuff : %d, delAlmBuff : %d", set.m_dumpLogBuff.size(),
             set.delAlmBuff.size());
    writeDiscardLog();
    m_needsVerification = true;
}

void CurAlmMgrImpl::writeDiscardLog() {
    const CurAlmLogBufferSet& set = m_buffer.back();
    const std::pair<const LogIdSet&, const char*> kinds[] = {
        {set.m_newLogBuffer, "NewLog"},    {set.m_clearLogBuffer, "ClearLog"},
        {set.m_ackLogBuffer, "AckLog"},    {set.m_unackLogBuffer, "UnAckLog"},
        {set.m_chgLogBuffer, "ChangeLog"}, {set.m_dumpLogBuff, "DumpLog"},
    };
    for (const auto& [logIds, operateType] : kinds) {
        if (!logIds.empty()) {
            AlarmHandles alarms;
            getAlarmsByCsnSet(logIds, alarms);
            m_discardLog->writeAlarms(alarms, operateType);
        }
    }
    if (!set.m_modLogBuffer.empty()) {
        m_discardLog->writeAttrs(set.m_modLogBuffer);
    }
    if (!set.delAlmBuff.empty()) {
        m_discardLog->writeAlarms(set.delAlmBuff, "DelLog");
    }
}

/// Answers whether it held back a fault, which stays pending, for later in the store or for its next attempt.
bool CurAlmMgrImpl::storeNewLogs(Leavers leavers, const MatchKeys& ending) {
    const LogIdSet& logIds = m_buffer.back().m_newLogBuffer;
    if (logIds.empty()) {
        return false;
    }
    const CCalculateTime timer("AB@storeIntoDB_m_newLogBuffer", logIds.size());
    LogIdSet waiting;
    AlarmHandles alarms = alarmsToWrite(logIds, leavers, waiting);
    const std::size_t heldBack = ending.empty() ? 0 : alarms.remove_if([&](const AlarmHandle& alarm) {
        if (!ending.contains(matchKeyOf(alarm.read()))) {
            return false;
        }
        waiting.insert(alarm.read().Csn);
        return true;
    });
    if (alarms.empty() && (leavers == Leavers::Write || heldBack > 0)) {
        return heldBack > 0;
    }
    FM_TRACE(Progress, "StoreIntoDB, addRecords csnNum : %d, almNum : %d.", logIds.size(), alarms.size());

    AlarmHandles failed;
    if (m_table.addRecords(alarms, failed) != FM_SUCCESS) {
        FM_TRACE(Failure, "StoreIntoDB, addRecords, failed : %d, retry:%d", failed.size(), m_retryCount);
        m_lastStoreSucceeded = false;
    }
    m_buffer.changeBack([&](CurAlmLogBufferSet& set) {
        // A verification can queue an insert after attribute changes, which must not undo what it brings.
        for (AlarmAttribute_t& attribute : set.m_modLogBuffer) {
            attribute.logIds.remove_if([&](long logId) { return set.m_newLogBuffer.contains(logId); });
        }
        set.m_newLogBuffer = std::move(waiting);
        for (const AlarmHandle& alarm : failed) {
            set.m_newLogBuffer.insert(alarm.read().Csn);
        }
    });
    return heldBack > 0;
}

/// Ids that a pending attribute change names stay in their sets, to be written once more after it. Answers
/// whether the clears were written.
bool CurAlmMgrImpl::storeUpdates(Leavers leavers) {
    const LogIdSet toWriteAgain = namedByAttributeChanges();
    bool clearsWritten = true;
    for (const UpdateStep& step : UpdateStep::kAll) {
        if (!storeUpdate(step, toWriteAgain, leavers) &&
            step.logIds == &CurAlmLogBufferSet::m_clearLogBuffer) {
            clearsWritten = false;
        }
    }
    return clearsWritten;
}

/// The ids that the pending attribute changes name, or those of the changes that set `column`.
LogIdSet CurAlmMgrImpl::namedByAttributeChanges(const char* column) const {
    LogIdSet named;
    for (const AlarmAttribute_t& attribute : m_buffer.back().m_modLogBuffer) {
        if (column != nullptr && std::ranges::none_of(attribute.changes, [&](const FMNameValue_t& change) {
                return change.name == column;
            })) {
            continue;
        }
        for (const long logId : attribute.logIds) {
            named.insert(logId);
        }
    }
    return named;
}

/// Answers false when the step failed.
bool CurAlmMgrImpl::storeUpdate(const UpdateStep& step, const LogIdSet& toWriteAgain, Leavers leavers) {
    const LogIdSet& logIds = m_buffer.back().*step.logIds;
    if (logIds.empty()) {
        return true;
    }
    const CCalculateTime timer(step.timer, logIds.size());
    LogIdSet kept;
    AlarmHandles alarms = alarmsToWrite(logIds, leavers, kept);
    if (leavers == Leavers::Write && alarms.empty()) {
        return true;
    }
    applyLaterValues(m_buffer.back().*step.later, alarms);
    FM_TRACE(Progress, step.counted, logIds.size(), alarms.size());
    if ((m_table.*step.write)(alarms) != FM_SUCCESS) {
        FM_TRACE(Failure, step.failed, m_retryCount);
        m_lastStoreSucceeded = false;
        return false;
    }
    for (const long logId : toWriteAgain) {
        if (logIds.contains(logId)) {
            kept.insert(logId);
        }
    }
    m_buffer.changeBack([&](CurAlmLogBufferSet& set) { set.*step.logIds = std::move(kept); });
    return true;
}

/// The handles copy on write, so memory keeps its own values.
void CurAlmMgrImpl::applyLaterValues(const LaterValues& later, AlarmHandles& alarms) const {
    if (later.empty()) {
        return;
    }
    for (AlarmHandle& alarm : alarms) {
        if (const auto values = later.find(alarm.read().Csn); values != later.end()) {
            for (const auto& [accessor, value] : settersOf(values->second)) {
                accessor->setStrValue(alarm.write(), value.c_str());
            }
        }
    }
}

void CurAlmMgrImpl::storeModLogs() {
    const std::list<AlarmAttribute_t>& attributes = m_buffer.back().m_modLogBuffer;
    if (attributes.empty()) {
        return;
    }
    const CCalculateTime timer("AB@storeIntoDB_m_modLogBuffer", attributes.size());
    while (!attributes.empty()) {
        if (m_table.setAlmAttr(attributes.front()) != FM_SUCCESS) {
            FM_TRACE(Failure, "StoreIntoDB, modAlm log failed. retry : %d", m_retryCount);
            m_lastStoreSucceeded = false;
            return;
        }
        m_buffer.changeBack([](CurAlmLogBufferSet& set) { set.m_modLogBuffer.pop_front(); });
    }
}

/// FM_SUCCESS when the rows of the removed alarms may be deleted.
long CurAlmMgrImpl::waitHisAlmLogged() {
    const std::size_t handedOver = m_buffer.back().delAlmBuff.size();
    if (handedOver == 0) {
        return FM_SUCCESS;
    }
    const long status = m_historyWriter.waitResult();
    m_buffer.changeBack([this](CurAlmLogBufferSet& set) { set.delAlmBuff = m_historyWriter.takeFailed(); });
    if (status == FM_SUCCESS) {
        return FM_SUCCESS;
    }
    m_lastStoreSucceeded = false;
    FM_TRACE(Failure,
             "AB@StoreIntoDB, add hisAlm to tbl_alm_log_** failed. alarm : %d, failed : %d, retryTime : %d",
             handedOver, m_buffer.back().delAlmBuff.size(), m_retryCount);

    // The last attempt gives the alarms up to the discard log. On the way to a stop their rows stay instead,
    // for the next start to find.
    const bool givesUp = m_retryCount == kMaxRetries && !m_historyWriter.isStopping() && !isServiceStopping();
    return givesUp ? FM_SUCCESS : FM_FAIL;
}

void CurAlmMgrImpl::storeDumpLogs() {
    const LogIdSet& logIds = m_buffer.back().m_dumpLogBuff;
    if (logIds.empty()) {
        return;
    }
    if (m_table.delHisAlmFromLog(logIds) != FM_SUCCESS) {
        FM_TRACE(Failure, "AB@StoreIntoDB, delete curAlm log failed. alarm %d, retry:%d", logIds.size(),
                 m_retryCount);
        m_lastStoreSucceeded = false;
        return;
    }
    m_buffer.changeBack([](CurAlmLogBufferSet& set) { set.m_dumpLogBuff = {}; });
}

/// The keys that an older alarm may still hold alive in its row: one that left memory with the set, uncleared
/// or with its clear, until its history is written or its row deleted; one whose clear an attribute change
/// may yet write over; and, unless the clears were written, one that was cleared. None while no fault waits
/// to be inserted.
CurAlmMgrImpl::MatchKeys CurAlmMgrImpl::keysBeforeTheirEnd(bool clearsWritten) {
    const CurAlmLogBufferSet& set = m_buffer.back();
    MatchKeys keys;
    if (set.m_newLogBuffer.empty()) {
        return keys;
    }
    const auto holdKey = [&](const AlmRecord_t& alarm) {
        if (std::string key = matchKeyOf(alarm); !key.empty()) {
            keys.insert(std::move(key));
        }
    };
    LogIdSet unused;
    if (!clearsWritten) {
        for (const AlarmHandle& alarm : alarmsToWrite(set.m_clearLogBuffer, Leavers::Wait, unused)) {
            holdKey(alarm.read());
        }
    }
    for (const AlarmHandle& alarm :
         alarmsToWrite(namedByAttributeChanges(Column::IsCleared), Leavers::Wait, unused)) {
        holdKey(alarm.read());
    }
    for (const AlarmHandle& alarm : set.delAlmBuff) {
        const AlmRecord_t& left = alarm.read();
        if (set.m_dumpLogBuff.contains(left.Csn) &&
            (!left.isCleared() || set.m_clearLogBuffer.contains(left.Csn))) {
            holdKey(left);
        }
    }
    return keys;
}

/// Appends the alarms that are in memory, and answers the ids of the others.
LogIdSet CurAlmMgrImpl::getAlarmsByCsnSet(const LogIdSet& logIds, AlarmHandles& alarms) {
    LogIdSet missing;
    for (const long logId : logIds) {
        if (const AlarmEntry alarm = m_alarms.find(logId)) {
            alarms.push_back(*alarm);
        } else {
            missing.insert(logId);
        }
    }
    return missing;
}

/// An alarm that has left memory is written as memory last gave it. Its row stays until its history is
/// written, which may take this store and more, or only the next one if it left after this set was closed; a
/// kill in between must not bring back an alarm that an operator or pruning had ended. The ids that wait for
/// the history of this set, or that are gone, are left in `waiting`; once that has failed, only they are
/// written, and the others are left instead, whose rows the first passes wrote or could not write.
AlarmHandles CurAlmMgrImpl::alarmsToWrite(const LogIdSet& logIds, Leavers leavers, LogIdSet& waiting) {
    AlarmHandles alarms;
    if (leavers == Leavers::Write) {
        waiting = m_buffer.findRemoved(logIds, alarms, true);
    } else if (LogIdSet missing = getAlarmsByCsnSet(logIds, alarms); !missing.empty()) {
        waiting = m_buffer.findRemoved(std::move(missing), alarms, false);
    }
    return alarms;
}

}  // namespace Kofafm
