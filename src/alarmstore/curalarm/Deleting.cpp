#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"

namespace Kofafm {

/// Sends one alarm from memory to the history, and releases its entry. A representative takes its list with
/// it: the caller deletes the repeats as well and erases the list.
void CurAlmMgrImpl::doDelAlarm_cl(AlmListItem& list, AlarmEntry& alarm, Role role, RelatedOp& op) {
    if (role == Role::Representative) {
        reportListDeleted(*alarm, op);
    }
    const long logId = alarm->read().Csn;
    const long occurUtcTime = alarm->read().getOccurUtcTime();
    // Queue the alarm before it leaves the table, so that a running store finds it in one or the other.
    m_buffer.addDelLog(*alarm);
    m_alarms.remove(alarm);

    if (role == Role::Repeat) {
        list.eraseRepeat(logId);
        if (!noteLostRepeat_cl(list, occurUtcTime, op)) {
            FM_TRACE(
                Failure,
                "Can not find current alarm in CurAlmMgrImpl::doDelAlarm_cl. Last alarm : listid %d, logid : %d",
                list.listId, list.representative);
        }
    }
}

void CurAlmMgrImpl::reportListDeleted(AlarmHandle& representative, RelatedOp& op) {
    markOperation(representative.write(), ALM_EVENT_WHOLE_LIST);
    addDelMergeKey(representative.read());
    op._delAlms.push_back(representative);
}

void CurAlmMgrImpl::addDelMergeKey(const AlmRecord_t& representative) {
    DelMergeKeyCache::Entry entry{.operateTimes = representative.getAlmOperateTimes() + 1};
    QZFMAlarmDefineUtil::CreatetMergeMatchInfo(representative, entry.mergeKey);
    m_deletedKeys.add(representative.getListId(), std::move(entry));
}

/// A finished repeat does not wait for its list to expire.
void CurAlmMgrImpl::deleteIfFinished_cl(AlmListItem& list, long repeatId, RelatedOp& op) {
    if (AlarmEntry repeat = m_alarms.find(repeatId); repeat && repeat->read().isFinished()) {
        doDelAlarm_cl(list, repeat, Role::Repeat, op);
    }
}

/// An attribute change can finish a representative while its repeats are still live; the list then stays.
bool CurAlmMgrImpl::isListFinished_cl(const AlmListItem& list) {
    const AlarmEntry representative = m_alarms.find(list.representative);
    return representative && representative->read().isFinished() && list.active.empty();
}

/// Deletes the alarms of a finished list when such lists leave at once. If so, the caller erases the list.
bool CurAlmMgrImpl::deleteListIfDue_cl(AlmListItem& list, const Actor& actor, RelatedOp& op) {
    if (m_delHisAlmAtOnce <= 0 || !isListFinished_cl(list)) {
        return false;
    }
    deleteHistoryAlarm_cl(list, actor, op);
    return true;
}

/// Deletes the alarms of a finished list, and answers how many they were.
long CurAlmMgrImpl::deleteHistoryAlarm_cl(AlmListItem& list, const Actor& actor, RelatedOp& op) {
    const long repeats = fullProcessInactiveAlarm_cl(list, actor, Repeats::Every, op);
    AlarmEntry representative = m_alarms.find(list.representative);
    if (!representative) {
        FM_TRACE(
            Failure,
            "Can not find current alarm in CurAlmMgrImpl::deleteHistoryAlarm_cl. Last alarm : listid %d, logid : %d",
            list.listId, list.representative);
        return repeats;
    }
    doDelAlarm_cl(list, representative, Role::Representative, op);
    return repeats + 1;
}

void CurAlmMgrImpl::finishAndDelete_cl(AlmListItem& list, AlarmEntry& alarm, Role role,
                                       const Clearing& clearing, RelatedOp& op) {
    clearAndAckAlarm(*alarm, clearing, role, op);
    doDelAlarm_cl(list, alarm, role, op);
}

/// Acknowledges and deletes cleared repeats, and answers how many.
long CurAlmMgrImpl::fullProcessInactiveAlarm_cl(AlmListItem& list, const Actor& actor, Repeats which,
                                                RelatedOp& op) {
    long deleted = 0;
    for (const long logId : list.inactive.ids()) {
        AlarmEntry repeat = m_alarms.find(logId);
        if (!repeat) {
            FM_TRACE(Failure, "fullProcessInactiveAlarm_cl,Csn:%d, listId:%d not found.", logId, list.listId);
            continue;
        }
        if (which == Repeats::Project && !isProjectAlarm(repeat->read())) {
            continue;
        }
        if (!repeat->read().isAcknowledged()) {
            ackSingleAlarm(*repeat, actor, Role::Repeat, op._ackAlms);
        }
        doDelAlarm_cl(list, repeat, Role::Repeat, op);
        ++deleted;
    }
    return deleted;
}

/// Clears, acknowledges and deletes uncleared repeats, and answers how many.
long CurAlmMgrImpl::fullProcessActiveAlarm_cl(AlmListItem& list, const Clearing& clearing, Repeats which,
                                              RelatedOp& op) {
    long deleted = 0;
    for (const long logId : list.active.ids()) {
        AlarmEntry repeat = m_alarms.find(logId);
        if (!repeat) {
            FM_TRACE(Failure, "fullProcessActiveAlarm_cl,Csn:%d, listId:%d not found.", logId, list.listId);
            continue;
        }
        if (which != Repeats::Every) {
            const AlmRecord_t& alarm = repeat->read();
            if (alarm.getClearCategory() != kManualClearCategory) {
                break;  // The alarms of a list are of one kind.
            }
            if (!alarm.isAcknowledged() || (which == Repeats::Project && !isProjectAlarm(alarm))) {
                continue;
            }
        }
        finishAndDelete_cl(list, repeat, Role::Repeat, clearing, op);
        ++deleted;
    }
    return deleted;
}

void CurAlmMgrImpl::deleteAlmForDump(const IdsByList& logIdsByList) {
    const CCalculateTime timer("CurAlmMgrImpl::deleteAlmForDump", 0);
    RelatedOp op;
    {
        const ReadGuard guard = m_tableLock.read();
        const Actor system = Actor::systemNow();
        for (const auto& [listId, logIds] : logIdsByList) {
            ListEntry list = m_lists.find(listId);
            if (list && logIds.contains(list->representative) && isListFinished_cl(*list)) {
                const long deleted = deleteHistoryAlarm_cl(*list, system, op);
                FM_TRACE(Progress, "deleteAlmForDump,del cnt:%d", deleted);
                m_lists.remove(list);
            }
        }
    }
    sendRelatedOp(op);
    storeIntoDB(SyncType::Wait, nullptr);
}

void CurAlmMgrImpl::delNEAlarms(const std::string& neFdn) {
    const CCalculateTime timer("delNEAlarms", 1);
    TimeInfoCache elementClocks;
    const Clearing clearing = Clearing::bySystem(ClearType::Normal, elementClocks);
    RelatedOp op;
    {
        const ReadGuard guard = m_tableLock.read();
        eraseListsIf([&](AlmListItem& list) {
            AlarmEntry representative = m_alarms.find(list.representative);
            if (!representative || !CAlmValidCheck::isFdnParent(neFdn, representative->read().FDNId, true)) {
                return false;
            }
            finishAndDelete_cl(list, representative, Role::Representative, clearing, op);
            fullProcessInactiveAlarm_cl(list, clearing.system, Repeats::Every, op);
            fullProcessActiveAlarm_cl(list, clearing, Repeats::Every, op);
            return true;
        });
    }
    FM_TRACE(Progress, "delNEAlarms, strOid:%s, delNum:%d, ackNum:%d, clearNum:%d", neFdn, op._delAlms.size(),
             op._ackAlms.size(), op._clearAlms.size());
    sendRelatedOp(op);
}

}  // namespace Kofafm
