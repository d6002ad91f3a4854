/*
 * Answers questions about the current alarms, nearly all from the table in memory; only the
 * highest log id comes from the database. A query runs in two steps: the condition and the sort
 * order first yield log ids, and the alarms are then fetched by these ids. An alarm can disappear
 * between the steps, so the lookups by id expect missing ones and go on without them. Other
 * methods select log ids by status, by FDN, by device serial number or by match key, and leave the
 * alarms unchanged.
 */
#include <algorithm>

#include "alarmstore/common/SortKeyLess.h"
#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"

namespace Kofafm {
namespace {

/// Appends a log id, and answers whether that reached the limit.
bool appendReachesLimit(std::deque<long>& logIds, long logId, long maxCount) {
    // The id is stored before the check, so a limit of 3 gives three ids and the third call
    // answers true. This holds even if no further alarm would match. A limit of 0 means no limit.
    logIds.push_back(logId);
    return maxCount != 0 && std::ssize(logIds) >= maxCount;
}

/// Whether an AlarmOperation can act on the alarm; nothing for an unknown operation.
std::optional<bool> canActOn(char operation, const AlmRecord_t& alarm) {
    // Forcing a clear makes no difference here: both clears need an alarm that is not cleared yet.
    switch (operation) {
        case AlarmOperation::Acknowledge:
            return !alarm.isAcknowledged();
        case AlarmOperation::Unacknowledge:
            return alarm.canBeUnacknowledged();
        case AlarmOperation::Clear:
        case AlarmOperation::ForceClear:
            return !alarm.isCleared();
        default:
            return std::nullopt;
    }
}

Kofafmdb::MiniAlmAttr_t readColumn(const std::string& name, const AlmAttr& accessor,
                                   const AlmRecord_t& alarm) {
    if (accessor.getType() == AlmAttr::kInteger) {
        return {.name = name, .intValue = accessor.getIntValue(alarm)};
    }
    const char* text = accessor.getStrValue(alarm);
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one.
    return {.name = name, .strValue = text != nullptr ? text : ""};
}

std::string matchKeyOf(const AlmRecord_t& alarm) {
    std::string key;
    if (QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(alarm, key, FM_INVALID_ID) != FM_SUCCESS) {
        FM_TRACE(Progress, "FindAckAndclearAlarm, GetAlmMatchKeyByStrategy failed!");
    }
    return key;
}

}  // namespace

long CurAlmMgrImpl::queryAlarmIndex(const TargetConditionCode& condition,
                                    const std::vector<FieldSortItem_t>& sortItems, long maxCount,
                                    std::deque<long>& logIds) {
    const FuncTraceWrapper scope("CurAlmMgrImpl::queryAlarmIndex");
    CCalculateTime timer("CurAlmMgrImpl::queryAlarmIndex", 1);
    logIds.clear();
    // Without a sort order the search can stop at the first matches up to the limit. With one, all
    // matches have to be gathered and sorted before the limit can cut the result.
    const long status = sortItems.empty() ? queryIndexNoOrder(condition, maxCount, logIds)
                                          : queryIndexOrder(condition, sortItems, maxCount, logIds);
    timer.setHandleNum(logIds.size());
    return status;
}

long CurAlmMgrImpl::queryIndexNoOrder(const TargetConditionCode& condition, long maxCount,
                                      std::deque<long>& logIds) {
    const FuncTraceWrapper scope("CurAlmMgrImpl::queryIndexNoOrder");
    const ReadGuard guard = m_tableLock.read();
    for (const AlarmHandle& alarm : m_alarms) {
        if (condition.getResultWithoutRightCheck(alarm.read()) &&
            appendReachesLimit(logIds, alarm.read().Csn, maxCount)) {
            return FM_QUERY_MAX_REACHED;
        }
    }
    return FM_SUCCESS;
}

long CurAlmMgrImpl::queryIndexOrder(const TargetConditionCode& condition,
                                    const std::vector<FieldSortItem_t>& sortItems, long maxCount,
                                    std::deque<long>& logIds) {
    const FuncTraceWrapper scope("CurAlmMgrImpl::QueryIndexOrder");
    const bool byLogIdAlone = sortItems.size() == 1 && sortItems.front().field == SortField::LogId;
    if (!byLogIdAlone) {
        FM_TRACE(Detail, "CurAlmMgrImpl::QueryIndexOrder, begin to join sort, sortItem.size=%d ",
                 sortItems.size());
    }
    // The sorter gets every match, whatever the limit. With 5000 matches and a limit of 100, all
    // 5000 are sorted and the first 100 ids are returned.
    AlarmSorter sorter(sortItems);
    for (const AlarmHandle& alarm : m_alarms) {
        if (condition.getResultWithoutRightCheck(alarm.read())) {
            sorter.add(alarm.read());
        }
    }
    for (const long logId : sorter.sortedLogIds()) {
        if (appendReachesLimit(logIds, logId, maxCount)) {
            return FM_QUERY_MAX_REACHED;
        }
    }
    if (byLogIdAlone) {
        FM_TRACE(Detail, "CurAlmMgrImpl::queryIndexOrder, csn sort end, sortItem.size=%d ", logIds.size());
    }
    return FM_SUCCESS;
}

long CurAlmMgrImpl::queryAlarm(const TargetConditionCode& condition,
                               const std::vector<FieldSortItem_t>& sortItems, long maxCount,
                               AlarmHandles& alarms) {
    std::deque<long> logIds;
    // Reaching the limit is also a status other than success, so in that case the caller gets this
    // status and no alarms are added.
    if (const long status = queryAlarmIndex(condition, sortItems, maxCount, logIds); status != FM_SUCCESS) {
        return status;
    }
    // Alarms that vanished after the index was built are noted here and then dropped, so the
    // caller may receive fewer alarms than matched.
    ErrSeq goneMeanwhile;
    return getAlarmByLogId({logIds.begin(), logIds.end()}, alarms, goneMeanwhile);
}

// Adds handles to what the list already holds, in the order of the ids. Missing alarms show only
// in errSeq, since the status is success even if none was found.
long CurAlmMgrImpl::getAlarmByLogId(const std::list<long>& logIds, AlarmHandles& alarms, ErrSeq& errSeq) {
    for (const long logId : logIds) {
        if (const AlarmEntry alarm = m_alarms.find(logId)) {
            alarms.push_back(*alarm);
        } else {
            addToErrSeq(errSeq, logId, FM_ALARM_NOT_FOUND);
        }
    }
    return FM_SUCCESS;
}

long CurAlmMgrImpl::getAlarmByIndex(const std::list<long>& logIds, std::list<AlmRecord_t>& alarms,
                                    ErrSeq& errSeq) {
    // Unlike getAlarmByLogId, this starts with an empty result and hands out copies of the
    // records.
    alarms.clear();
    CFMLongTrace missing("CurAlmMgrImpl::getAlarmByIndex,not found the alarm logId:");
    for (const long logId : logIds) {
        const AlarmEntry alarm = m_alarms.find(logId);
        if (!alarm) {
            missing.Append(logId);
            addToErrSeq(errSeq, logId, FM_ALARM_NOT_FOUND);
        } else if (!alarm->read().isFinished()) {
            alarms.push_back(alarm->read());
        }
    }
    return FM_SUCCESS;
}

long CurAlmMgrImpl::getAlarmAttrByIndex(const std::list<long>& logIds, const std::list<std::string>& columns,
                                        std::list<Kofafmdb::MiniAlmRecord>& records) {
    records.clear();
    std::vector<std::pair<std::string, const AlmAttr*>> accessors;
    // The column names are resolved once, before the alarms are visited. An unknown column is
    // skipped, so the attributes must be matched by name and not by their position in the request.
    for (const std::string& column : columns) {
        if (const AlmAttr* accessor = m_attributes.getAttr(column.c_str())) {
            accessors.emplace_back(column, accessor);
        }
    }
    CFMLongTrace missing("CurAlmMgrImpl::getAlarmAttrByIndex,not found the alarm logId:");
    for (const long logId : logIds) {
        const AlarmEntry alarm = m_alarms.find(logId);
        if (!alarm) {
            missing.Append(logId);
            // A missing alarm gets no record at all and is not reported to the caller, who has to
            // compare the ids by Csn.
            continue;
        }
        records.push_back({.Csn = logId});
        for (const auto& [column, accessor] : accessors) {
            records.back().attrs.push_back(readColumn(column, *accessor, alarm->read()));
        }
    }
    return FM_SUCCESS;
}

long CurAlmMgrImpl::filterLogIdByStatus(const std::list<long>& inLogIds, std::list<long>& outLogIds,
                                        char operation) {
    CFMLongTrace missing("CurAlmMgrImpl::filterLogIdByStatus, not found the alarm inLogIds: ");
    // The set drops duplicates and sorts: if 7, 3 and 7 all suit the operation, 3 and 7 are kept.
    std::set<long> kept;
    for (const long logId : inLogIds) {
        const AlarmEntry alarm = m_alarms.find(logId);
        if (!alarm) {
            missing.Append(logId);
            continue;
        }
        const std::optional<bool> suits = canActOn(operation, alarm->read());
        // The operation is judged only against an alarm that was found. On this failure outLogIds
        // has not been touched, as it is written after the loop.
        if (!suits) {
            FM_TRACE(Failure, "CurAlmMgrImpl::filterLogIdByStatus, invalid nOperateType: %d", operation);
            return FM_FAIL;
        }
        if (*suits) {
            kept.insert(logId);
        }
    }
    setToList(kept, outLogIds);
    return FM_SUCCESS;
}

long CurAlmMgrImpl::GetMaxCsn() const {
    // Remains 0 if the query succeeds without supplying a value.
    long maxCsn = 0;
    if (CFMDBUtil::getMaxFieldValue(m_table.getCurTblName(), Column::Csn, maxCsn) != FM_SUCCESS) {
        FM_TRACE(Failure, "getMaxCsn, get Max Csn Fail.");
        // The failure code comes back in the place of a log id, so the caller has to tell the two
        // apart.
        return FM_FAIL;
    }
    FM_TRACE(Progress, "getMaxCsn, maxCsn:%d", maxCsn);
    return maxCsn;
}

void CurAlmMgrImpl::getLogIDByFdn(const std::string& fdn, bool unacknowledgedOnly, std::list<long>& logIds) {
    for (const AlarmHandle& stored : m_alarms) {
        const AlmRecord_t& alarm = stored.read();
        // The flag changes the test instead of adding one. With it, a cleared alarm still counts
        // as long as nobody has acknowledged it.
        const bool isLeftOut = unacknowledgedOnly ? alarm.isAcknowledged() : alarm.isFinished();
        if (!isLeftOut && CAlmValidCheck::isFdnParent(fdn, alarm.FDNId, true)) {
            logIds.push_back(alarm.Csn);
        }
    }
    FM_TRACE(Progress, "getLogIDByFdn,szFdn:%s, CsnNum:%d,bFiltAckAlmFlag:%d", fdn, logIds.size(),
             unacknowledgedOnly);
}

// The keys of devCsns are the serial numbers sought, while found maps the other way, from log id
// to serial number. If 5, 6 and 7 are sought, and 5 has only a cleared alarm and 6 a live one,
// then found holds 6, notFound holds 7, and 5 is in neither.
long CurAlmMgrImpl::getLogIDByFdnAndDevCsn(const std::string& fdn, const std::map<long, long>& devCsns,
                                           std::map<long, long>& found, std::map<long, long>& notFound) {
    if (fdn.empty() || devCsns.empty()) {
        FM_TRACE(Progress, "getLogIDByFdnAndDevCsn, Parameters error! FDN:[%s], lstDevCsn.size:[%d]", fdn,
                 devCsns.size());
        return FM_FAIL;
    }
    // A cleared alarm makes its serial number known, but only a live one uses it up.
    std::map<long, long> withoutLiveAlarm = devCsns;
    notFound = devCsns;
    for (const AlarmHandle& stored : m_alarms) {
        const AlmRecord_t& alarm = stored.read();
        if (withoutLiveAlarm.contains(alarm.DevCsn) && CAlmValidCheck::isFdnParent(fdn, alarm.FDNId, true)) {
            notFound.erase(alarm.DevCsn);
            if (!alarm.isCleared()) {
                // Once its live alarm is found, a serial number is no longer sought, so a second
                // live alarm with the same number is not added.
                withoutLiveAlarm.erase(alarm.DevCsn);
                found.emplace(alarm.Csn, alarm.DevCsn);
            }
        }
    }
    if (!notFound.empty()) {
        FM_TRACE(Progress,
                 "getLogIDByFdnAndDevCsn, some alarms not found, FDN:[%s], lstUnknownDevCsn.size:[%d]", fdn,
                 notFound.size());
    }
    FM_TRACE(Progress, "getLogIDByFdnAndDevCsn,strFdn:[%s], devCsnNum:[%d]", fdn, found.size());
    return FM_SUCCESS;
}

void CurAlmMgrImpl::FindAckAndclearAlarm(const AlarmHandles& incoming, AlarmHandles& remaining,
                                         std::list<long>& logIds) {
    if (incoming.empty()) {
        return;
    }
    // Group and alarm id serve as a cheap first test, so that match keys are built only for
    // current alarms of a kind that has come in.
    std::set<AlarmInfo_t> kinds;
    std::map<std::string, AlarmHandle> incomingByKey;
    for (const AlarmHandle& alarm : incoming) {
        if (alarm) {
            kinds.insert({alarm.read().getGroupId(), alarm.read().Id});
            incomingByKey[matchKeyOf(alarm.read())] = alarm;
        }
    }
    std::map<std::string, long> currentByKey;
    for (const AlarmHandle& stored : m_alarms) {
        const AlmRecord_t& alarm = stored.read();
        if (!alarm.isFinished() && kinds.contains({alarm.getGroupId(), alarm.Id})) {
            // One log id is held per key; if several current alarms share a key, the last one
            // visited stands for them.
            currentByKey[matchKeyOf(alarm)] = alarm.Csn;
        }
    }
    getSuccIDsAndRemainAlm(currentByKey, incomingByKey, logIds, remaining);
}

}  // namespace Kofafm
