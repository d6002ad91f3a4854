/*
 * Collects pending database operations in a front set while a back set is being stored. The add
 * methods file their entries under the front mutex; swapBuffer then exchanges the two sets, and
 * the token's holder works on the back one. Values given to a row alone are noted beside the
 * updates recorded earlier, so that those do not put memory's older values back.
 */
#include "alarmstore/curalarm/writeback/CurAlmDBBuffer.h"

#include <algorithm>

#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

constexpr std::size_t kBusyAbove = 1000;

// Keeps `later` in step with an attribute change. A change of the row alone is noted for the ids
// in `updated` and replaces an older value of the same name; a change that memory took too just
// drops such a value, as memory's is now the newer. Row-alone changes X=1 and then X=2 leave X=2,
// and a change of X in memory and row then leaves no X.
void noteLaterValues(const AlarmAttribute_t& attribute, ChangeOf changeOf, const LogIdSet& updated,
                     LaterValues& later) {
    const bool rowAlone = changeOf == ChangeOf::RowAlone;
    for (const long logId : attribute.logIds) {
        if (rowAlone ? updated.contains(logId) : later.contains(logId)) {
            NameValues& values = later[logId];
            for (const FMNameValue_t& change : attribute.changes) {
                values.remove_if([&](const FMNameValue_t& older) { return older.name == change.name; });
                if (rowAlone) {
                    values.push_back(change);
                }
            }
        }
    }
}

}  // namespace

std::size_t CurAlmLogBufferSet::operationCount() const {
    return m_newLogBuffer.size() + m_clearLogBuffer.size() + m_ackLogBuffer.size() + m_unackLogBuffer.size() +
           m_chgLogBuffer.size() + m_dumpLogBuff.size() + m_modLogBuffer.size();
}

CurAlmDBBuffer::CurAlmDBBuffer(unsigned int maxHisAlmCount) : _maxHisAlmCount(maxHisAlmCount) {
    FM_TRACE(Progress, "CurAlmDBBuffer,_maxHisAlmCount = %d", _maxHisAlmCount);
}

void CurAlmDBBuffer::addNewLogCsn(long logId) {
    const MutexGuard guard(m_frontMutex);
    m_front->m_newLogBuffer.insert(logId);
}

void CurAlmDBBuffer::addClearLog(const AlmRecord_t& alarm) {
    addUnlessNew(alarm.Csn, &CurAlmLogBufferSet::m_clearLogBuffer, &CurAlmLogBufferSet::afterClear);
}

void CurAlmDBBuffer::addChangeLog(const AlmRecord_t& alarm) {
    addUnlessNew(alarm.Csn, &CurAlmLogBufferSet::m_chgLogBuffer, &CurAlmLogBufferSet::afterChange);
}

void CurAlmDBBuffer::addAckLog(const AlmRecord_t& alarm) {
    addUnlessNew(alarm.Csn, &CurAlmLogBufferSet::m_ackLogBuffer, &CurAlmLogBufferSet::afterAck,
                 &CurAlmLogBufferSet::m_unackLogBuffer);
}

void CurAlmDBBuffer::addUnackLog(const AlmRecord_t& alarm) {
    addUnlessNew(alarm.Csn, &CurAlmLogBufferSet::m_unackLogBuffer, &CurAlmLogBufferSet::afterUnack,
                 &CurAlmLogBufferSet::m_ackLogBuffer);
}

// Values noted after an earlier update of this alarm are dropped at the end, because the update
// recorded now is to be written with memory's present ones.
void CurAlmDBBuffer::addUnlessNew(long logId, IdSet into, LaterValues CurAlmLogBufferSet::*later,
                                  IdSet outOf) {
    const MutexGuard guard(m_frontMutex);
    CurAlmLogBufferSet& front = *m_front;
    if (front.m_newLogBuffer.contains(logId)) {
        return;
    }
    if (outOf != nullptr) {
        (front.*outOf).erase(logId);
    }
    (front.*into).insert(logId);
    (front.*later).erase(logId);
}

void CurAlmDBBuffer::addModLog(AlarmAttribute_t& attribute, ChangeOf changeOf) {
    const MutexGuard guard(m_frontMutex);
    CurAlmLogBufferSet& front = *m_front;
    attribute.logIds.remove_if([&](long logId) { return front.m_newLogBuffer.contains(logId); });
    if (!attribute.logIds.empty()) {
        front.m_modLogBuffer.push_back(attribute);
        noteLaterValues(attribute, changeOf, front.m_clearLogBuffer, front.afterClear);
        noteLaterValues(attribute, changeOf, front.m_ackLogBuffer, front.afterAck);
        noteLaterValues(attribute, changeOf, front.m_unackLogBuffer, front.afterUnack);
        noteLaterValues(attribute, changeOf, front.m_chgLogBuffer, front.afterChange);
    }
}

void CurAlmDBBuffer::addDelLog(const AlarmHandle& alarm) {
    const long logId = alarm.read().Csn;
    const MutexGuard guard(m_frontMutex);
    // The limit only triggers a trace; the alarm is queued regardless. With a limit of 2, the
    // fourth alarm is the first to be traced.
    if (m_front->delAlmBuff.size() > _maxHisAlmCount) {
        FM_TRACE(Failure, "hisAlm in mem is over %d, Csn:%d", _maxHisAlmCount, logId);
    }
    m_front->delAlmBuff.push_back(alarm);
    // A row that was still to be inserted needs no deletion, so dropping the insert is enough. If
    // the insert has already gone to the back set, the id is not found here and the deletion is
    // filed for a later store.
    if (!m_front->m_newLogBuffer.erase(logId)) {
        m_front->m_dumpLogBuff.insert(logId);
    }
}

void CurAlmDBBuffer::addDumpLog(long logId) {
    const MutexGuard guard(m_frontMutex);
    m_front->m_dumpLogBuff.insert(logId);
}

std::size_t CurAlmDBBuffer::getDelAlmBuffSize() const {
    const MutexGuard guard(m_frontMutex);
    return m_front->delAlmBuff.size();
}

unsigned long CurAlmDBBuffer::getDoingModBufSize() const {
    const MutexGuard guard(m_frontMutex);
    return m_front->m_modLogBuffer.size();
}

void CurAlmDBBuffer::modifyMaxHisAlmCount(unsigned int count) {
    const MutexGuard guard(m_frontMutex);
    _maxHisAlmCount = count;
}

bool CurAlmDBBuffer::isBusy() const {
    MutexGuard frontGuard(m_frontMutex);
    const std::size_t inFront = m_front->operationCount();
    frontGuard.release();

    const ReadGuard backGuard(m_backLock);
    return inFront + m_back->operationCount() > kBusyAbove;
}

bool CurAlmDBBuffer::isDumpingLogs(const std::list<long>& logIds) const {
    const auto dumpsAny = [&](const CurAlmLogBufferSet& set) {
        return std::ranges::any_of(logIds, [&](long logId) { return set.m_dumpLogBuff.contains(logId); });
    };
    // Front before back: in the other order, a swap between the two looks could carry an id from
    // the front into the back set already searched.
    if (const MutexGuard guard(m_frontMutex); dumpsAny(*m_front)) {
        return true;
    }
    const ReadGuard guard(m_backLock);
    return dumpsAny(*m_back);
}

LogIdSet CurAlmDBBuffer::findRemoved(LogIdSet logIds, AlarmHandles& alarms, bool back) const {
    const auto copyFrom = [&](const CurAlmLogBufferSet& set) {
        for (const AlarmHandle& alarm : set.delAlmBuff) {
            // Erasing each found id leaves the others as the answer, and appends no id twice.
            if (logIds.erase(alarm.read().Csn) > 0) {
                alarms.push_back(alarm);
            }
        }
    };
    if (back) {
        copyFrom(*m_back);
    } else {
        const MutexGuard guard(m_frontMutex);
        copyFrom(*m_front);
    }
    return logIds;
}

void CurAlmDBBuffer::clearBackBuffer() {
    changeBack([](CurAlmLogBufferSet& set) { set = {}; });
}

void CurAlmDBBuffer::swapBuffer() {
    // Whatever the back set still holds becomes part of the front and would be stored again, so it
    // has to be emptied before the swap. The locks are taken in the order that the header lays
    // down.
    const MutexGuard frontGuard(m_frontMutex);
    const WriteGuard backGuard(m_backLock);
    m_front.swap(m_back);
}

}  // namespace Kofafm
