#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/curalarm/writeback/LogIdSet.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

/// By log id, the values that a row alone was given after an update of it was recorded. The update writes
/// them in place of memory's, which are older.
using LaterValues = std::map<long, NameValues>;

/// Whether memory has taken an attribute change too.
enum class ChangeOf { MemoryAndRow, RowAlone };

/// What one store has to write. The sets hold log ids only: the store writes the values that the alarms have
/// when it runs, so many changes of one alarm cost one write.
struct CurAlmLogBufferSet {
    LogIdSet m_newLogBuffer;
    LogIdSet m_clearLogBuffer;
    LogIdSet m_ackLogBuffer;
    LogIdSet m_unackLogBuffer;
    LogIdSet m_chgLogBuffer;
    std::list<AlarmAttribute_t> m_modLogBuffer;  ///< In the order of arrival.
    LogIdSet m_dumpLogBuff;                      ///< Rows to delete.
    AlarmHandles delAlmBuff;                     ///< Alarms that left memory, for the history.

    LaterValues afterClear;
    LaterValues afterAck;
    LaterValues afterUnack;
    LaterValues afterChange;

    /// Alarms waiting for the history are not counted.
    std::size_t operationCount() const;
};

/// The operations that have yet to reach the database. Any thread records into the front set, and never waits
/// for the database; the holder of the write-back's token works on the back set.
///
/// An alarm whose row is yet to be inserted collects no other entries, as the insert will carry its values.
class CurAlmDBBuffer {
public:
    explicit CurAlmDBBuffer(unsigned int maxHisAlmCount);

    void addNewLog(const AlmRecord_t& alarm) { addNewLogCsn(alarm.Csn); }
    void addNewLogCsn(long logId);
    void addClearLog(const AlmRecord_t& alarm);
    void addChangeLog(const AlmRecord_t& alarm);
    /// Of these two, only the later stays.
    void addAckLog(const AlmRecord_t& alarm);
    void addUnackLog(const AlmRecord_t& alarm);
    /// Takes the ids of rows yet to be inserted out of `attribute`.
    void addModLog(AlarmAttribute_t& attribute, ChangeOf changeOf = ChangeOf::MemoryAndRow);
    /// The alarm goes to the history, and then its row is deleted.
    void addDelLog(const AlarmHandle& alarm);
    /// The row is deleted, without a history write.
    void addDumpLog(long logId);

    std::size_t getDelAlmBuffSize() const;
    unsigned long getDoingModBufSize() const;
    void modifyMaxHisAlmCount(unsigned int count);
    /// Whether more than 1000 operations are pending in the two sets.
    bool isBusy() const;
    bool isDumpingLogs(const std::list<long>& logIds) const;

    // For the holder of the token, who is the only one to change the back set and so reads it freely.

    const CurAlmLogBufferSet& back() const { return *m_back; }
    /// Appends those of the alarms that have left memory since the last swap or, with `back`, those that
    /// left with the back set and wait for their history. Answers the ids of the others.
    LogIdSet findRemoved(LogIdSet logIds, AlarmHandles& alarms, bool back) const;
    template <class Change>
    void changeBack(Change change) {
        const WriteGuard guard(m_backLock);
        change(*m_back);
    }
    void clearBackBuffer();
    void swapBuffer();

private:
    using IdSet = LogIdSet CurAlmLogBufferSet::*;

    void addUnlessNew(long logId, IdSet into, LaterValues CurAlmLogBufferSet::*later, IdSet outOf = nullptr);

    mutable ACE_Thread_Mutex m_frontMutex;
    unsigned int _maxHisAlmCount;
    std::unique_ptr<CurAlmLogBufferSet> m_front = std::make_unique<CurAlmLogBufferSet>();

    mutable ACE_RW_Thread_Mutex m_backLock;  ///< Taken after the front mutex.
    std::unique_ptr<CurAlmLogBufferSet> m_back = std::make_unique<CurAlmLogBufferSet>();
};

}  // namespace Kofafm
