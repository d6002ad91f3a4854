#include "alarmstore/common/Post.h"
#include "alarmstore/curalarm/CurAlmMgrImpl.h"

namespace Kofafm {

/// The frame of every operation by log id: under the table lock, list by list and id by id, both ascending.
/// What `act` answers for an id, unless that is success, goes to `errSeq`. When it erases the list, the rest
/// of that list's ids are done with. `listMissing` is a trace format for list id and log id, or null.
void CurAlmMgrImpl::forEachByList(const std::list<long>& logIds, ErrSeq& errSeq, const char* listMissing,
                                  const ActOnAlarm& act) {
    const ReadGuard guard = m_tableLock.read();
    for (const auto& [listId, idsOfList] : getIdMapByLogId_cl(logIds, errSeq)) {
        ListEntry list = m_lists.find(listId);
        if (!list) {
            for (const long logId : idsOfList) {
                addToErrSeq(errSeq, logId, FM_ALARM_NOT_FOUND);
                if (listMissing != nullptr) {
                    FM_TRACE(Failure, listMissing, listId, logId);
                }
            }
        }
        for (auto logId = idsOfList.begin(); list && logId != idsOfList.end(); ++logId) {
            if (const long status = act(list, *logId); status != FM_SUCCESS) {
                addToErrSeq(errSeq, *logId, status);
            }
        }
    }
}

CurAlmMgrImpl::IdsByList CurAlmMgrImpl::getIdMapByLogId_cl(const std::list<long>& logIds, ErrSeq& errSeq) {
    CFMLongTrace missing("getIdMapByLogId_cl,not found the Csn:");
    IdsByList idsByList;
    for (const long logId : logIds) {
        if (const AlarmEntry alarm = m_alarms.find(logId)) {
            idsByList.try_emplace(idsByList.end(), alarm->read().getListId())->second.insert(logId);
        } else {
            addToErrSeq(errSeq, logId, FM_ALARM_NOT_FOUND);
            missing.Append(logId);
        }
    }
    return idsByList;
}

/// Of equally new repeats, the one with the lowest log id.
std::optional<long> CurAlmMgrImpl::newestOf(const RepeatSet& repeats) {
    std::optional<long> newest;
    Recency newestRecency;
    for (const long logId : repeats.ids()) {
        const AlarmEntry alarm = m_alarms.find(logId);
        if (alarm && (!newest || recencyOf(alarm->read()) > newestRecency)) {
            newest = logId;
            newestRecency = recencyOf(alarm->read());
        }
    }
    return newest;
}

/// Makes the newest of the candidates the representative, if there is one, and reports it. What becomes of
/// the former representative is up to the caller.
bool CurAlmMgrImpl::promote_cl(AlmListItem& list, const RepeatSet& candidates, ListSummary summary,
                               RelatedOp& op) {
    const std::optional<long> successorId = newestOf(candidates);
    if (!successorId) {
        return false;
    }
    list.representative = *successorId;
    list.eraseRepeat(*successorId);

    const AlarmEntry successor = m_alarms.find(*successorId);
    ++summary.operateTimes;
    summary.writeTo(successor->write());
    op._otherAlms.push_back(snapshotForReport(*successor, SubType::ListReport, ALM_EVENT_WHOLE_LIST));
    return true;
}

/// Hands a list whose representative has left memory to one of its repeats; false when it has none.
bool CurAlmMgrImpl::replaceRepresentative_cl(AlmListItem& list, long operateTimes, RelatedOp& op) {
    const std::optional<Occurrence> first = findFirstOccurTime_cl(list);
    if (!first) {
        return false;
    }
    const ListSummary summary{static_cast<long>(list.repeats().size()), *first, operateTimes};
    return promote_cl(list, list.active, summary, op) || promote_cl(list, list.inactive, summary, op);
}

/// The occurrence of the list's earliest alarm. A repeat without a time counts only until another is met.
std::optional<Occurrence> CurAlmMgrImpl::findFirstOccurTime_cl(const AlmListItem& list) {
    std::optional<Occurrence> first;
    Recency firstRecency;
    for (const long logId : list.members()) {
        const AlarmEntry alarm = m_alarms.find(logId);
        if (alarm && (!first || first->utcTime == 0 || recencyOf(alarm->read()) < firstRecency)) {
            first = Occurrence::of(alarm->read());
            firstRecency = recencyOf(alarm->read());
        }
    }
    return first;
}

/// Lowers the list's count, and leaves its first occurrence to the dispatch, which looks for it once however
/// many repeats went. False when the list has no representative any more.
bool CurAlmMgrImpl::noteLostRepeat_cl(const AlmListItem& list, long occurUtcTime, RelatedOp& op) {
    const AlarmEntry entry = m_alarms.find(list.representative);
    if (!entry) {
        return false;
    }
    AlmRecord_t& representative = entry->write();
    representative.setOccurCount(representative.getOccurCount() - 1);
    long& work = op._firstOccurLists.try_emplace(list.listId, RelatedOp::kReportOnly).first->second;
    if (representative.getFirstOccurUtcTime() >= occurUtcTime) {
        work = RelatedOp::kRecompute;
    }
    return true;
}

void CurAlmMgrImpl::reportListsThatLostRepeats(RelatedOp& op) {
    const ReadGuard guard = m_tableLock.read();
    for (const auto& [listId, work] : std::exchange(op._firstOccurLists, {})) {
        const ListEntry list = m_lists.find(listId);
        if (!list) {
            continue;
        }
        const auto first = work == RelatedOp::kRecompute ? findFirstOccurTime_cl(*list) : std::nullopt;
        if (const AlarmEntry representative = m_alarms.find(list->representative)) {
            ListSummary summary = ListSummary::of(representative->read());
            summary.first = first.value_or(summary.first);
            ++summary.operateTimes;
            summary.writeTo(representative->write());
            op._otherAlms.push_back(
                snapshotForReport(*representative, SubType::ListReport, ALM_EVENT_LIST_ONLY));
        }
    }
}

/// Called with no lock held.
void CurAlmMgrImpl::sendRelatedOp(RelatedOp& op) {
    post(PostProcess::Cleared, op._clearAlms);
    if (op._bSendOMCClear && !op._clearAlms.empty()) {
        OMCAlarmSender::sendOMCClearAlarmEvent(op._clearAlms);
    }
    post(PostProcess::Acknowledged, op._ackAlms);
    post(PostProcess::Deleted, op._delAlms);
    if (!op._firstOccurLists.empty()) {
        reportListsThatLostRepeats(op);
    }
    post(PostProcess::Reported, op._otherAlms);
}

}  // namespace Kofafm
