/*
 * Acknowledges and unacknowledges current alarms, by log id or by a filter, and locks or unlocks
 * alarm lists. Each path finds the alarm, checks that the change is allowed, writes it into the
 * record and then hands the record to m_buffer. Reports gather in a RelatedOp or a handle list and
 * are sent after the walk over the lists. An acknowledgement can finish an alarm: a finished
 * repeat is deleted at once, while a representative leaves through deleteListIfDue_cl, which
 * decides about the list as a whole. A locked list refuses the acknowledgement of its
 * representative by log id.
 */
#include "alarmstore/common/Post.h"
#include "alarmstore/curalarm/CurAlmMgrImpl.h"

namespace Kofafm {
namespace {

// Serves both directions. An unacknowledgement does not blank the operator and times but
// overwrites them with those of whoever took the acknowledgement back.
void writeAcknowledgement(AlmRecord_t& alarm, bool acknowledged, const Actor& actor, Role role) {
    alarm.setAckStatus(acknowledged ? 1 : 0);
    alarm.setAckOperator(actor.operatorId);
    alarm.setAckUtcTime(actor.time);
    alarm.setAckDst(actor.dst);
    markStatusChange(alarm, role);
}

// A null filter selects nothing.
bool selects(AlarmFilter* filter, const AlarmHandle& alarm) {
    return filter != nullptr && filter->isMatched(alarm.read());
}

}  // namespace

// Answers FM_SUCCESS even when single ids fail; the caller has to look in errSeq for those.
long CurAlmMgrImpl::ackAlarmByLogId(long operatorId, long time, const std::list<long>& logIds,
                                    ErrSeq& errSeq) {
    RelatedOp op;
    const Actor actor = Actor::at(operatorId, time);
    const char* const listMissing =
        "Can not find list index in CurAlmMgrImpl::ackAlarmByLogId. listid %d, logid : %d";
    forEachByList(logIds, errSeq, listMissing, [&](ListEntry& list, long logId) {
        const long status = ackAlarm_cl(*list, logId, actor, op);
        // Asked whatever the status was, so a representative that was acknowledged earlier still
        // gets its list checked. Repeats skip this, because ackAlarm_cl deletes them itself.
        if (logId == list->representative && deleteListIfDue_cl(*list, actor, op)) {
            m_lists.remove(list);
        }
        return status;
    });
    sendRelatedOp(op);
    return FM_SUCCESS;
}

// Checks run from the outside in: presence, then the list's lock, then the alarm's own state. So
// an acknowledged representative of a locked list answers FM_LIST_LOCKED and not FM_ALREADY_ACKED.
long CurAlmMgrImpl::ackAlarm_cl(AlmListItem& list, long logId, const Actor& actor, RelatedOp& op) {
    AlarmEntry alarm = m_alarms.find(logId);
    if (!alarm) {
        FM_TRACE(Failure, "Can not find current alarm in CurAlmMgrImpl::ackAlarm_cl. listid %d, logid : %d",
                 list.listId, logId);
        return FM_ALARM_NOT_FOUND;
    }
    const Role role = roleOf(list, logId);
    // The lock protects the representative only; repeats of a locked list can still be
    // acknowledged.
    if (list.locked && role == Role::Representative) {
        FM_TRACE(Failure, "CurAlmMgrImpl::ackAlarm_cl, alarm has been locked, nefdn:%s, csn:%ld, devcsn:%ld",
                 alarm->read().NEFDNId, logId, alarm->read().DevCsn);
        return FM_LIST_LOCKED;
    }
    if (alarm->read().isAcknowledged()) {
        return FM_ALREADY_ACKED;
    }
    ackSingleAlarm(*alarm, actor, role, op._ackAlms);
    // Must follow ackSingleAlarm, since the acknowledgement is what may have finished the repeat.
    // A finished representative is left in place for the caller, who holds the list entry needed
    // to remove the list.
    if (role == Role::Repeat && alarm->read().isFinished()) {
        doDelAlarm_cl(list, alarm, role, op);
    }
    return FM_SUCCESS;
}

// Nothing is deleted here, as an alarm that loses its acknowledgement has to stay in memory. That
// is why a plain list of handles is enough and no RelatedOp is needed.
long CurAlmMgrImpl::unackAlarmByLogId(long operatorId, long time, const std::list<long>& logIds,
                                      ErrSeq& errSeq) {
    AlarmHandles unacknowledged;
    const Actor actor = Actor::at(operatorId, time);
    forEachByList(logIds, errSeq, nullptr, [&](const ListEntry& list, long logId) {
        return unackedAlarm(*list, logId, actor, unacknowledged);
    });
    post(PostProcess::Unacknowledged, unacknowledged);
    return FM_SUCCESS;
}

long CurAlmMgrImpl::unackedAlarm(const AlmListItem& list, long logId, const Actor& actor,
                                 AlarmHandles& unacknowledged) {
    const AlarmEntry alarm = m_alarms.find(logId);
    if (!alarm) {
        FM_TRACE(
            Failure,
            "CurAlmMgrImpl::unackedAlarm, can not find need unacked source alarm, list id : %d, log id %d",
            list.listId, list.representative);
        return FM_ALARM_NOT_FOUND;
    }
    // Refuses alarms that are not acknowledged and those that are cleared already.
    if (!alarm->read().canBeUnacknowledged()) {
        return FM_CANNOT_UNACK;
    }
    unackSingleAlarm(*alarm, actor, roleOf(list, logId), unacknowledged);
    return FM_SUCCESS;
}

void CurAlmMgrImpl::ackSingleAlarm(AlarmHandle& alarm, const Actor& actor, Role role,
                                   AlarmHandles& acknowledged) {
    // The record is written first, because the isFinished test, the report and the log entry below
    // all have to see the new state.
    writeAcknowledgement(alarm.write(), true, actor, role);
    // A finished alarm may be written again in a moment, on its way out. Better that the short-lived report
    // is the copy, than that the history has to gather its records from all over the heap.
    acknowledged.push_back(alarm.read().isFinished() ? makeAlarm(alarm.read()) : alarm);
    m_buffer.addAckLog(alarm.read());
}

void CurAlmMgrImpl::unackSingleAlarm(AlarmHandle& alarm, const Actor& actor, Role role,
                                     AlarmHandles& unacknowledged) {
    writeAcknowledgement(alarm.write(), false, actor, role);
    // No copy is needed as in ackSingleAlarm, since an unacknowledged alarm is not finished and so
    // not about to leave.
    unacknowledged.push_back(alarm);
    m_buffer.addUnackLog(alarm.read());
}

// Walks all lists, repeats first and then the representative, and acknowledges in the system's
// name what the filter selects. ackedCount counts both kinds together: two repeats and one
// representative give 3.
long CurAlmMgrImpl::autoAckAlarm(AlarmFilter* filter, long& ackedCount) {
    RelatedOp op;
    {
        // The block ends the table lock before sendRelatedOp runs.
        const ReadGuard guard = m_tableLock.read();
        const Actor system = Actor::systemNow();
        // An answer of true from the lambda has the list erased, false keeps it.
        eraseListsIf([&](AlmListItem& list) {
            autoAckRepeats_cl(list, filter, system, op);
            AlarmEntry representative = m_alarms.find(list.representative);
            if (!representative) {
                FM_TRACE(
                    Failure,
                    "Can not find current alarm in CurAlmMgrImpl::autoAckAlarm. Last alarm : listid %d, logid : %d",
                    list.listId, list.representative);
                // The list's representative is gone from memory, so another member has to take
                // over. The list is dropped only if no replacement was made.
                return !replaceRepresentative_cl(list, 0, op);
            }
            if (!selects(filter, *representative)) {
                return false;
            }
            ackSingleAlarm(*representative, system, Role::Representative, op._ackAlms);
            // The entry is let go before deleteListIfDue_cl, which gets the list and not this
            // entry.
            representative.release();
            return deleteListIfDue_cl(list, system, op);
        });
    }
    ackedCount = static_cast<long>(op._ackAlms.size());
    sendRelatedOp(op);
    FM_TRACE(Progress, "CurAlmMgrImpl::autoAckAlarm: acked alarm : %d, deleted alarm : %d",
             op._ackAlms.size(), op._delAlms.size());
    return FM_SUCCESS;
}

// Looks at the cleared repeats only, since they need nothing but the acknowledgement to be
// finished.
void CurAlmMgrImpl::autoAckRepeats_cl(AlmListItem& list, AlarmFilter* filter, const Actor& system,
                                      RelatedOp& op) {
    // ids() is a copy, and has to be: eraseRepeat in the loop changes the set, and frees it
    // altogether with its last id.
    for (const long logId : list.inactive.ids()) {
        AlarmEntry repeat = m_alarms.find(logId);
        if (!repeat) {
            FM_TRACE(
                Failure,
                "Can not find current alarm in CurAlmMgrImpl::autoAckAlarm. Merged alarm : listid %d, logid : %d",
                list.listId, logId);
            // The list names an alarm that memory no longer has, so the stale id is dropped.
            list.eraseRepeat(logId);
        } else if (selects(filter, *repeat)) {
            ackSingleAlarm(*repeat, system, Role::Repeat, op._ackAlms);
            // No isFinished test as in ackAlarm_cl, because every id in this set belongs to a
            // cleared alarm.
            doDelAlarm_cl(list, repeat, Role::Repeat, op);
        }
    }
}

long CurAlmMgrImpl::lockAlmList(const std::list<long>& listIds, AlarmHandles& representatives,
                                ErrSeq& errSeq) {
    const FuncTraceWrapper scope("CurAlmMgrImpl::lockAlmList");
    return setListLocks(listIds, true, representatives, errSeq);
}

long CurAlmMgrImpl::unlockAlmList(const std::list<long>& listIds, AlarmHandles& representatives,
                                  ErrSeq& errSeq) {
    const FuncTraceWrapper scope("CurAlmMgrImpl::unlockAlmList");
    return setListLocks(listIds, false, representatives, errSeq);
}

// Shared by both directions. `representatives` has to come in empty, because its size is compared
// with the number of ids to find the answer.
long CurAlmMgrImpl::setListLocks(const std::list<long>& listIds, bool locked, AlarmHandles& representatives,
                                 ErrSeq& errSeq) {
    const ReadGuard guard = m_tableLock.read();
    for (const long listId : listIds) {
        const ListEntry list = m_lists.find(listId);
        if (!list) {
            FM_TRACE(Warning, "CurAlmMgrImpl::lockAlmList, not found list, lsitId:%d", listId);
            addToErrSeq(errSeq, listId, FM_ALARM_NOT_FOUND);
            continue;
        }
        // A list that is already as wanted is reported, and handled all the same.
        if (locked && list->locked) {
            // No `continue` here, so one list can be filed twice: a locked list whose
            // representative is acknowledged goes under FM_LIST_ALREADY_LOCKED and then under
            // FM_ACKED_LIST_NOT_LOCKABLE.
            FM_TRACE(Failure, "CurAlmMgrImpl::lockAlmList, alm list has been locked, listId : %d", listId);
            addToErrSeq(errSeq, listId, FM_LIST_ALREADY_LOCKED);
        } else if (!locked && !list->locked) {
            FM_TRACE(Failure, "CurAlmMgrImpl::lockAlmList, alm list has been unlocked, listId : %d", listId);
            addToErrSeq(errSeq, listId, FM_LIST_ALREADY_UNLOCKED);
        }

        const AlarmEntry representative = m_alarms.find(list->representative);
        if (!representative) {
            FM_TRACE(Warning, "CurAlmMgrImpl::lockAlmList, not found alarm, lsitId:%d", listId);
            // Without its representative the list keeps the lock state it had.
            addToErrSeq(errSeq, listId, FM_ALARM_NOT_FOUND);
        } else if (locked && representative->read().isAcknowledged()) {
            FM_TRACE(Failure,
                     "CurAlmMgrImpl::lockAlmList, acked alarm is not allowed to lock listId:%ld, csn:%ld",
                     listId, list->representative);
            addToErrSeq(errSeq, listId, FM_ACKED_LIST_NOT_LOCKABLE);
        } else {
            list->locked = locked;
            representatives.push_back(*representative);
        }
    }
    // Each handled list gave one representative. Of three ids, three give FM_SUCCESS, two
    // FM_PART_SUCCESS and none FM_FAIL; no ids at all give FM_SUCCESS, as 0 equals 0. Lists that
    // were already as wanted count as handled, so FM_SUCCESS can come with entries in errSeq.
    if (representatives.size() == listIds.size()) {
        return FM_SUCCESS;
    }
    return representatives.empty() ? FM_FAIL : FM_PART_SUCCESS;
}

}  // namespace Kofafm
