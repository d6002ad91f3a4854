/*
 * Clears alarms, either because a clear came in from an element or because a caller named their
 * log ids. Both ways fill a Clearing and meet in clearAlarm_cl, which writes the clear,
 * acknowledges the alarm if the filter selects it, and then refiles it in its list. A cleared
 * representative gives way to an uncleared repeat if one can take over. Whether the whole list is
 * finished is for the callers to ask afterwards, since they hold the entry that removing it needs.
 */
#include "alarmstore/curalarm/CurAlmMgrImpl.h"

namespace Kofafm {
namespace {

void writeElementTime(AlmRecord_t& alarm, const Clearing& clearing) {
    // Given values are written as they are, even a time of 0 when there is no cache to turn to.
    if (clearing.neTime != 0 || clearing.cache == nullptr) {
        alarm.setClearNeTime(clearing.neTime);
        alarm.setClearDst(clearing.dst);
        return;
    }
    const auto [cached, isNew] = clearing.cache->try_emplace(alarm.NEFDNId);
    CMOTimeInfo& elementClock = cached->second;
    // The clock is asked once for each element in an operation: fifty alarms of one element cost
    // one query, and the other forty-nine read the cached answer.
    if (isNew) {
        QZFMTimeCondMgr::instance()->GetNECurrentTime(alarm.NEFDNId, clearing.utcTime, elementClock);
    }
    alarm.setClearNeTime(elementClock.time);
    alarm.setClearDst(QZFMTimeUtil::TolmDstOffset(elementClock.dstOffset, clearing.dst));
}

}  // namespace

/// On success the handle holds the cleared alarm in place of the clear.
long CurAlmMgrImpl::processAlarmClear_il_cl(AlarmHandle& handle, AlarmFilter& filter, const Actor& system,
                                            RelatedOp& op) {
    const AlmRecord_t& clear = handle.read();
    ListEntry list = m_lists.find(clear.getListId());
    if (!list) {
        FM_TRACE(
            Failure,
            "CurAlmMgrImpl::processAlarmClear_il_cl, not found source list, list id : %d, dev csn : %d, alarm id : %d",
            clear.getListId(), clear.getAgentCsn(), clear.getAlarmId());
        return FM_ALARM_NOT_FOUND;
    }
    // Copies out what is needed, because clearAlarm_cl puts the cleared alarm into the same
    // handle; `clear` must not be read after that call. The cache stays null, so the element time
    // of the clear itself is used.
    const Clearing clearing{.operatorId = Operators::Element,
                            .utcTime = clear.getOccurUtcTime(),
                            .neTime = clear.getOccurNeTime(),
                            .dst = clear.getOccurDst(),
                            .type = clear.getClearType() != 0 ? clear.getClearType() : ClearType::Normal,
                            .system = system};
    const long status =
        clearAlarm_cl(*list, clear.getRelatedLogId(), clearing, filter, ReportAs::Clear, handle, op);
    if (status == FM_SUCCESS && deleteListIfDue_cl(*list, system, op)) {
        m_lists.remove(list);
    }
    return status;
}

long CurAlmMgrImpl::clearAlarmByLogId(long operatorId, long time, const std::list<long>& logIds,
                                      AlarmFilter& filter, AlarmHandles& cleared, ErrSeq& errSeq,
                                      long clearType) {
    RelatedOp op{._bSendOMCClear = true};
    TimeInfoCache elementClocks;
    // Starts as the system's clear and then takes the caller's operator and time. `system` stays
    // as it was, so automatic acknowledgements still run in the system's name.
    Clearing clearing = Clearing::bySystem(clearType, elementClocks);
    clearing.operatorId = operatorId;
    clearing.utcTime = time;

    forEachByList(logIds, errSeq, nullptr, [&](ListEntry& list, long logId) {
        AlarmHandle report;
        const long status = clearAlarm_cl(*list, logId, clearing, filter, ReportAs::Stored, report, op);
        if (status == FM_SUCCESS) {
            op._clearAlms.push_back(std::move(report));
        }
        // Reads the representative anew after the clear. If a repeat was promoted, logId no longer
        // matches and the list stays.
        if (logId == list->representative && deleteListIfDue_cl(*list, clearing.system, op)) {
            m_lists.remove(list);
        }
        return status;
    });
    // Has to come before the move below, which empties _clearAlms.
    sendRelatedOp(op);
    cleared = std::move(op._clearAlms);
    return FM_SUCCESS;
}

long CurAlmMgrImpl::clearAlarm_cl(AlmListItem& list, long logId, const Clearing& clearing,
                                  AlarmFilter& filter, ReportAs reportAs, AlarmHandle& report,
                                  RelatedOp& op) {
    const Role role = roleOf(list, logId);
    // A repeat outside the active set is cleared already or not in this list. Both answer
    // FM_ALARM_NOT_FOUND; FM_ALREADY_CLEARED is for alarms that get past this test, such as a
    // cleared representative.
    if (role == Role::Repeat && !list.active.contains(logId)) {
        FM_TRACE(Failure, "CurAlmMgrImpl::clearAlarm_cl, not found source alarm, list id : %d, log id : %d",
                 list.listId, logId);
        return FM_ALARM_NOT_FOUND;
    }
    AlarmEntry alarm = m_alarms.find(logId);
    if (!alarm) {
        FM_TRACE(
            Failure,
            "CurAlmMgrImpl::clearAlarm_cl, can not find need clear source alarm, list id : %d, log id %d",
            list.listId, list.representative);
        return FM_ALARM_NOT_FOUND;
    }
    if (alarm->read().isCleared()) {
        return FM_ALREADY_CLEARED;
    }

    clearSingleAlarm(*alarm, clearing, role);
    // Taken after the clear is written and before the acknowledgement, so that a Clear snapshot
    // reports the clear alone.
    report = reportAs == ReportAs::Clear ? snapshotForReport(*alarm, SubType::Clear) : *alarm;
    if (filter.isMatched(alarm->read())) {
        ackSingleAlarm(*alarm, clearing.system, role, op._ackAlms);
    }
    // Read while the entry is still held; promote_cl needs it after the release.
    const ListSummary summary = ListSummary::of(alarm->read());
    alarm.release();

    // A cleared alarm represents its list only while no uncleared one can.
    if (role == Role::Repeat || promote_cl(list, list.active, summary, op)) {
        list.fileRepeat(logId, true);
        deleteIfFinished_cl(list, logId, op);
    }
    return FM_SUCCESS;
}

void CurAlmMgrImpl::clearSingleAlarm(AlarmHandle& handle, const Clearing& clearing, Role role) {
    AlmRecord_t& alarm = handle.write();
    writeElementTime(alarm, clearing);
    alarm.setClearStatus(1);
    alarm.setClearUtcTime(clearing.utcTime);
    alarm.setClearType(clearing.type);
    alarm.ClearOperator = clearing.operatorId;
    alarm.setRelatedLogId(alarm.Csn);
    // Holds the time of processing, which can differ from the clear time given by an element or a
    // caller.
    alarm.para2 = clearing.system.time;
    markStatusChange(alarm, role);
    // Comes last, so that the logged record has all fields of the clear.
    m_buffer.addClearLog(alarm);
}

/// Finishes an alarm that has to leave memory, with whichever of the two it still lacks.
void CurAlmMgrImpl::clearAndAckAlarm(AlarmHandle& alarm, const Clearing& clearing, Role role, RelatedOp& op) {
    // The clear goes first, so that the alarm counts as finished when ackSingleAlarm asks, and its
    // acknowledgement report is a copy of its own.
    if (!alarm.read().isCleared()) {
        clearSingleAlarm(alarm, clearing, role);
        op._clearAlms.push_back(alarm);
    }
    if (!alarm.read().isAcknowledged()) {
        ackSingleAlarm(alarm, clearing.system, role, op._ackAlms);
    }
}

}  // namespace Kofafm
