#include <algorithm>

#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/faultmsg/MessageSendTool.h"

namespace Kofafm {
namespace {

/// The statistics count every status but Finished.
constexpr long kCountedStatuses = 3;

long statusOf(const AlmRecord_t& alarm) {
    return AlmRecord_t::getStatus(alarm.IsConfirmed, alarm.IsCleared);
}

/// Counts the alarm under its status and severity, unless there is no counter for those.
bool count(const AlmRecord_t& alarm, long severityCount, std::vector<long>& counters) {
    const long status = statusOf(alarm);
    if (status < 1 || status > kCountedStatuses || alarm.AlmLevel < 1 || alarm.AlmLevel > severityCount) {
        return false;
    }
    // A row longer than all the counters leads beyond them just the same, and cannot overflow.
    const std::size_t rowLength = std::min<std::size_t>(severityCount, counters.size());
    const std::size_t index = (status - 1) * rowLength + (alarm.AlmLevel - 1);
    if (index >= counters.size()) {
        return false;
    }
    ++counters[index];
    return true;
}

bool agrees(const StatusAlm_t& entry, const AlmRecord_t& representative) {
    return entry.status == statusOf(representative) && entry.fdn == representative.FDNId &&
           entry.severity == representative.AlmLevel && entry.neFdn == representative.NEFDNId &&
           entry.linkFdn == representative.LinkFDNId;
}

AlarmHandle vanishedList(long listId, const StatusAlm_t& entry) {
    AlmRecord_t record;
    record.setListId(listId);
    record.NEFDNId = entry.neFdn;
    record.FDNId = entry.fdn;
    record.LinkFDNId = entry.linkFdn;
    record.AlmLevel = entry.severity;
    record.setAlmOperateTimes(entry.operateTimes);
    countOperation(record);
    getAlmStatus(entry.status, record.IsConfirmed, record.IsCleared);
    return makeAlarm(std::move(record));
}

void tellStatistics(PostProcess code, const AlarmHandles& alarms) {
    CFMMessageSendTool::instance()->sendFaultPostProcessMessage(code, {}, alarms, false);
}

}  // namespace

void CurAlmMgrImpl::getLinkStatData(std::map<std::string, std::vector<long>>& statistics) {
    forEachRepresentative([&](const AlmListItem&, const AlarmHandle& representative) {
        const AlmRecord_t& alarm = representative.read();
        if (CAlmValidCheck::isLinkAlarm(alarm) && !isProjectAlarm(alarm)) {
            AddStatData(alarm.LinkFDNId, alarm, statistics);
        }
    });
}

void CurAlmMgrImpl::AddStatData(const std::string& key, const AlmRecord_t& alarm,
                                std::map<std::string, std::vector<long>>& statistics) const {
    std::vector<long>& counters = statistics.try_emplace(key, kCountedStatuses * m_levelCount).first->second;
    if (!alarm.isFinished() && !count(alarm, m_levelCount, counters)) {
        FM_TRACE(Failure, "Invalid CAlarmListMgr::AddStatData, status : %d, level : %d", statusOf(alarm),
                 alarm.AlmLevel);
    }
}

void CurAlmMgrImpl::getBoardAlarmStatInitData(const std::string& neFdn, long severityCount,
                                              std::list<boardStatInfo_t>& boards) {
    forEachRepresentative([&](const AlmListItem&, const AlarmHandle& representative) {
        const AlmRecord_t& alarm = representative.read();
        if (alarm.NEFDNId != neFdn || isProjectAlarm(alarm)) {
            return;
        }
        const auto board = std::ranges::find_if(boards, [&](const boardStatInfo_t& candidate) {
            return matchObject(candidate.fdn, alarm.FDNId);
        });
        if (board != boards.end()) {
            count(alarm, severityCount, board->counters);
        }
    });
}

void CurAlmMgrImpl::checkStatAlarms(const std::map<long, StatusAlm_t>& statistics) {
    const CCalculateTime timer("checkStatAlarms", statistics.size());
    for (const AlmListItem& list : m_lists) {
        const AlarmEntry representative = m_alarms.find(list.representative);
        if (!representative) {
            FM_TRACE(Progress, "checkStatAlarms, Csn:%d, ListId:%d not found in curAlm.", list.representative,
                     list.listId);
            continue;
        }
        const auto entry = statistics.find(list.listId);
        const bool isKnown = entry != statistics.end();
        if (isProjectAlarm(representative->read()) ||
            (isKnown && agrees(entry->second, representative->read()))) {
            continue;
        }
        if (isKnown) {
            countOperation(representative->write());
        }
        FM_TRACE(Progress, "checkStatAlarms, csn:%d, NEFDN:%s, FDN:%s", list.representative,
                 representative->read().NEFDNId, representative->read().FDNId);
        tellStatistics(PostProcess::Resynchronised, {*representative});
    }

    AlarmHandles vanished;
    for (const auto& [listId, entry] : statistics) {
        if (!isExistAlmByListId(listId)) {
            FM_TRACE(Progress, "checkStatAlarms,not exist in list.listId:%d, nefdn:%s, fdn:%s", listId,
                     entry.neFdn, entry.fdn);
            vanished.push_back(vanishedList(listId, entry));
        }
    }
    if (!vanished.empty()) {
        tellStatistics(PostProcess::Vanished, vanished);
    }
}

}  // namespace Kofafm
