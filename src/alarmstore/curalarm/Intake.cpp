/*
 * Takes a batch of incoming records into memory and passes on what was accepted. List ids are
 * given to faults before the table lock is taken; the records are then routed one by one under its
 * read guard. A fault opens a list, joins one as a repeat or takes it over, while a clear or
 * change is first traced to the stored alarm it names. Refused records are erased from the
 * caller's batch, so posting sees just the accepted ones and the list reports added beside them.
 * Posting and follow-up work wait until the lock is released.
 */
#include "alarmstore/common/Post.h"
#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/curalarm/merging/MergeMatchMgr.h"

namespace Kofafm {
namespace {

// A null handle is no fault, so it survives the removal in giveListIds and is refused later by
// takeIn.
bool isFault(const AlarmHandle& alarm) {
    return alarm && alarm.read().Cat == SubType::Fault;
}

}  // namespace

// Answers success even when records were refused; the caller can tell a refusal only by the
// record's absence from the batch.
long CurAlmMgrImpl::addRecords(AlarmHandles& alarms, AlarmFilter& filter) {
    // Declared outside the locked block because sendRelatedOp reads it after the release, and that
    // call may take the table lock itself.
    RelatedOp op;
    {
        // The claim needs a name to live through the loop, in which processFault_il_cl takes
        // entries from m_deletedKeys. Being declared before the guard, it ends after the lock is
        // released.
        const DelMergeKeyCache::Claim listIds = giveListIds(alarms);
        const ReadGuard guard = m_tableLock.read();
        const CCalculateTime timer("CurAlmMgrImpl::addRecords", alarms.size());
        FM_TRACE(Progress, "AB@22IN@Cur:%ld,%ld", alarms.size(), m_alarms.size());
        // Taken once, so the clears of one batch share the same actor.
        const Actor system = Actor::systemNow();
        for (auto record = alarms.begin(); record != alarms.end();) {
            AlarmHandle listReport;
            if (takeIn(*record, listReport, filter, system, op) != FM_SUCCESS) {
                record = alarms.erase(record);
                continue;
            }
            if (listReport) {
                // The report goes in front of the record that caused it and is not visited by the
                // loop: [A, B] with a report for B becomes [A, report, B]. The iterator must still
                // point at B after the insert.
                alarms.insert(record, std::move(listReport));
            }
            ++record;
        }
    }
    post(PostProcess::Reported, alarms);
    sendRelatedOp(op);

    pruneIfOverloaded();
    checkForDelay();
    return FM_SUCCESS;
}

/// Called with no lock held: creating the merge manager reads the lists.
DelMergeKeyCache::Claim CurAlmMgrImpl::giveListIds(AlarmHandles& alarms) {
    CFMMergeMatchMgr* merging = CFMMergeMatchMgr::instance();
    if (merging == nullptr) {
        // Whatever list id a fault carries would put it into a stranger's list.
        alarms.remove_if(isFault);
        // An empty claim is enough here: no fault is left, and clears and changes get their list
        // id from the stored alarm.
        return {m_deletedKeys, {}};
    }
    std::vector<long> listIds;
    listIds.reserve(alarms.size());

    // Still held while the returned claim is built, so these list ids are claimed before another
    // call of this method can take unclaimed keys.
    const MutexGuard guard(m_listIdMutex);
    // Old keys leave the merge manager before it processes the batch, so that this matching no
    // longer meets them.
    for (const auto& [listId, deleted] : m_deletedKeys.takeUnclaimed()) {
        merging->deleteKeyOfList(deleted.mergeKey, listId);
    }
    merging->process(alarms);
    for (const AlarmHandle& alarm : alarms) {
        if (isFault(alarm)) {
            listIds.push_back(alarm.read().getListId());
        }
    }
    return {m_deletedKeys, std::move(listIds)};
}

// Any answer but success makes addRecords drop the record. The list report is filled only when a
// fault joins a list without taking it over.
long CurAlmMgrImpl::takeIn(AlarmHandle& record, AlarmHandle& listReport, AlarmFilter& filter,
                           const Actor& system, RelatedOp& op) {
    if (!record) {
        // The two bytes are a full-width comma in the GBK code page.
        FM_TRACE(Failure, "CurAlmMgrImpl::addRecords\xA3\xACnewAlarm is empty pointer");
        return FM_FAIL;
    }
    const signed char kind = record.read().getEventSubType();
    if (kind == SubType::Fault) {
        return processFault_il_cl(record, listReport, op);
    }
    if (kind != SubType::Clear && kind != SubType::Change && kind != SubType::SerialChange) {
        return FM_FAIL;
    }
    long listId = 0;
    if (const long status = getListIdByCsn(record.read().getRelatedLogId(), listId); status != FM_SUCCESS) {
        return status;
    }
    // Must be set before the dispatch, because processAlarmChange_il_cl finds the list by this id.
    record.shared().setListId(listId);
    return kind == SubType::Clear ? processAlarmClear_il_cl(record, filter, system, op)
                                  : processAlarmChange_il_cl(record);
}

// Leaves the list id untouched on failure. The alarm's entry is given up on return, which is why
// processAlarmChange_il_cl looks the source up again.
long CurAlmMgrImpl::getListIdByCsn(long logId, long& listId) {
    const AlarmEntry alarm = m_alarms.find(logId);
    if (!alarm) {
        FM_TRACE(Failure, "change or clear alm not find source alarm Csn:%d", logId);
        return FM_LOGID_NOT_FOUND;
    }
    listId = alarm->read().getListId();
    return FM_SUCCESS;
}

long CurAlmMgrImpl::processFault_il_cl(const AlarmHandle& fault, AlarmHandle& listReport, RelatedOp& op) {
    const long logId = fault.read().Csn;
    const long listId = fault.read().getListId();
    // Zero passes; only negative ids are refused.
    if (logId < 0 || listId < 0) {
        return FM_FAIL;
    }
    // The entry found here is a temporary that ends with the condition, so it is not held when
    // fileFault inserts.
    if (m_alarms.find(logId)) {
        // The stored alarm stays, and must not be named by a second list or twice by its own.
        FM_TRACE(Failure, "CurAlmMgrImpl::addRecords, log id is in use, Csn:%d", logId);
        return FM_FAIL;
    }
    // Either opens a list with this fault as its representative or answers the one already there,
    // which processAlarmMerger_cl then extends.
    const auto [isNew, list] = m_lists.insert({listId, logId});
    if (!isNew) {
        return processAlarmMerger_cl(*list, fault, listReport, op);
    }

    ListSummary summary = ListSummary::ofSingle(fault.read());
    // A list id still remembered from a deleted list goes on counting: with 7 operations
    // remembered, the new list starts at 8 and goes out as a list report instead of a plain fault.
    const std::optional<DelMergeKeyCache::Entry> reopened = m_deletedKeys.take(listId);
    if (reopened) {
        summary.operateTimes = reopened->operateTimes + 1;
    }
    summary.writeTo(fault.shared());
    fileFault(fault, reopened ? SubType::ListReport : SubType::Fault, ALM_EVENT_REPRESENTATIVE);
    return FM_SUCCESS;
}

long CurAlmMgrImpl::processAlarmMerger_cl(AlmListItem& list, const AlarmHandle& fault,
                                          AlarmHandle& listReport, RelatedOp& op) {
    AlarmEntry entry = m_alarms.find(list.representative);
    if (!entry) {
        FM_TRACE(Failure,
                 "CurAlmMgrImpl::processAlarmMerger_cl, can not find last alarm, list id : %d, log id %d",
                 list.listId, list.representative);
        return FM_FAIL;
    }
    AlmRecord_t& representative = entry->write();
    ListSummary summary = ListSummary::of(representative);
    // The new fault is added before the choice below, so whichever alarm ends up representing the
    // list carries the full summary.
    summary.add(Occurrence::of(fault.read()));
    ++summary.operateTimes;

    // A cleared representative gives way even to an older fault. One that is not cleared gives way
    // only to a strictly newer fault, so a tie leaves it in place.
    const bool takesOver = representative.isCleared() || recencyOf(fault.read()) > recencyOf(representative);
    if (!takesOver) {
        summary.writeTo(representative);
        listReport = snapshotForReport(*entry, SubType::ListReport, ALM_EVENT_LIST_ONLY);
        // Released before fileFault inserts, so the two alarms are not held together. The snapshot
        // has to be taken before this.
        entry.release();
        list.fileRepeat(fault.read().Csn, fault.read().isCleared());
        fileFault(fault, SubType::Fault, ALM_EVENT_REPEAT);
        return FM_SUCCESS;
    }

    // From here the list names the new fault, while the reference still leads to the former alarm
    // until its entry is released.
    const long formerId = std::exchange(list.representative, fault.read().Csn);
    list.fileRepeat(formerId, representative.isCleared());
    representative.setOccurCount(summary.count);
    entry.release();
    summary.writeTo(fault.shared());
    fileFault(fault, SubType::ListReport, ALM_EVENT_REPRESENTATIVE);
    deleteIfFinished_cl(list, formerId, op);
    return FM_SUCCESS;
}

/// The caller's record goes out with the given marks, while memory keeps a plain fault.
void CurAlmMgrImpl::fileFault(const AlarmHandle& fault, signed char subType, signed char eventFlag) {
    fault.shared().setEventSubType(subType);
    fault.shared().setAlarmEventFlag(eventFlag);
    AlarmHandle stored = fault;
    // Even a repeat is stored with the representative mark; its real role is worked out from the
    // list, as processAlarmChange_il_cl does with roleOf.
    if (subType != SubType::Fault || eventFlag != ALM_EVENT_REPRESENTATIVE) {
        stored->setEventSubType(SubType::Fault);
        stored->setAlarmEventFlag(ALM_EVENT_REPRESENTATIVE);
    }
    // File the alarm before recording it: a store that runs in between skips ids it cannot find. Record it
    // under its stripe, so that nothing else is recorded about it first.
    const auto filed = m_alarms.insert(std::move(stored));
    // Records the caller's marked fault, not the plain one kept in memory.
    m_buffer.addNewLog(fault.read());
}

}  // namespace Kofafm
