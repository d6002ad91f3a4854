/*
 * Answers queries about lists without altering a list or an alarm. The lookups by id find the list
 * first and then its alarms, and allow for a list whose representative is not in memory. An id
 * that leads nowhere does not stop a batch: it is traced, put in the error sequence or passed
 * over, depending on the method. Results are added to the caller's containers, which are not
 * emptied first.
 */
#include "alarmstore/curalarm/CurAlmMgrImpl.h"

namespace Kofafm {
namespace {

/// Whether a ListOperation can act on this alarm of a list.
bool canActOn(char operation, const AlmRecord_t& alarm, Role role) {
    // Both kinds of clear select the same alarms, and an unknown operation selects none, so the
    // caller gets no ids for it and no error.
    switch (operation) {
        case ListOperation::Acknowledge:
            return !alarm.isAcknowledged();
        case ListOperation::Unacknowledge:
            return alarm.canBeUnacknowledged();
        case ListOperation::Clear:
        case ListOperation::ForceClear:
            return !alarm.isCleared();
        case ListOperation::Representative:
            return role == Role::Representative;
        default:
            return false;
    }
}

}  // namespace

// True as soon as the list exists, even if its representative is not in memory.
bool CurAlmMgrImpl::isExistAlmByListId(long listId) {
    return bool(m_lists.find(listId));
}

long CurAlmMgrImpl::getListId(AlarmFilter* filter, std::deque<long>& listIds) {
    forEachRepresentative([&](const AlmListItem& list, const AlarmHandle& representative) {
        // A null filter matches nothing, so the result is then empty and not the full set of
        // lists.
        if (filter != nullptr && filter->isMatched(representative.read())) {
            listIds.push_back(list.listId);
        }
    });
    return FM_SUCCESS;
}

// Copies whole records out. Success is answered even when ids were not found; the error sequence
// tells which.
long CurAlmMgrImpl::getAlarmListByIndex(const std::list<long>& listIds, std::list<AlmRecord_t>& alarms,
                                        ErrSeq& errSeq) {
    AlarmHandles representatives;
    findRepresentatives(
        listIds, "CurAlmMgrImpl::getAlarmListByIndex,not found the alarm listId:", representatives, errSeq);
    for (const AlarmHandle& representative : representatives) {
        alarms.push_back(representative.read());
    }
    return FM_SUCCESS;
}

// Hands out the handles themselves, with no record copied into the result here.
long CurAlmMgrImpl::getAlarmListByIndex(const std::list<long>& listIds, AlarmHandles& alarms,
                                        ErrSeq& errSeq) {
    findRepresentatives(listIds, "CurAlmMgrImpl::getAlarmListByIndex2,not found the alarm listId:", alarms,
                        errSeq);
    return FM_SUCCESS;
}

void CurAlmMgrImpl::findRepresentatives(const std::list<long>& listIds, const char* missingTitle,
                                        AlarmHandles& alarms, ErrSeq& errSeq) {
    CFMLongTrace missing(missingTitle);
    // Keeps the order of the given ids, and an id given twice yields its representative twice.
    for (const long listId : listIds) {
        const ListEntry list = m_lists.find(listId);
        if (const AlarmEntry representative = representativeOf(list)) {
            alarms.push_back(*representative);
        } else {
            // The separator tells the two failures apart in the trace: a comma for a list without
            // its representative, a semicolon for no list at all. The error sequence gets the same
            // code for both.
            missing.Append(listId, list ? "," : ";");
            addToErrSeq(errSeq, listId, FM_ALARM_NOT_FOUND);
        }
    }
}

long CurAlmMgrImpl::getLogIdByListIdAndStatus(const std::list<long>& listIds, std::list<long>& logIds,
                                              char operation) {
    CFMLongTrace missing("CurAlmMgrImpl::getLogIdByListIdAndStatus,not found the alarm listId:");
    // A list id given twice adds its log ids only once.
    std::set<long> collected;
    for (const long listId : listIds) {
        const ListEntry list = m_lists.find(listId);
        if (!list) {
            missing.Append(listId);
            continue;
        }
        // Without its representative a list adds nothing, even if repeats could be acted on. The
        // entry ends with this condition, before the loop looks up the members.
        if (!representativeOf(list)) {
            missing.Append(listId, "/");
            missing.Append(list->representative);
            continue;
        }
        for (const long logId : list->members()) {
            const AlarmEntry alarm = m_alarms.find(logId);
            // Members not in memory are passed over without a trace.
            if (alarm && canActOn(operation, alarm->read(), roleOf(*list, logId))) {
                collected.insert(logId);
            }
        }
    }
    setToList(collected, logIds);
    return FM_SUCCESS;
}

void CurAlmMgrImpl::getCsnsByListId(long listId, std::list<long>& logIds) {
    const ListEntry list = m_lists.find(listId);
    if (!list) {
        return;
    }
    // The representative goes first and only if uncleared. The active repeats follow without a
    // look at whether they are in memory; an unknown list adds nothing.
    if (const AlarmEntry representative = representativeOf(list);
        representative && !representative->read().isCleared()) {
        logIds.push_back(list->representative);
    }
    std::ranges::copy(list->active.ids(), std::back_inserter(logIds));
}

// Looks at representatives only, so an element that occurs just among the repeats is not named.
void CurAlmMgrImpl::getAllNEInAlmList(std::set<std::string>& neFdns) {
    forEachRepresentative([&](const AlmListItem&, const AlarmHandle& representative) {
        neFdns.insert(representative.read().NEFDNId);
    });
}

}  // namespace Kofafm
