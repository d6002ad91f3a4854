/*
 * Visitors that filter the alarms shown to them and copy the matches, or just their ids, into
 * containers. Each process returns true whether or not it took the alarm.
 */
#include "alarmstore/curalarm/visitors/CollectingVisitors.h"

#include <algorithm>

#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/faultbase/Settings.h"

namespace Kofafm {

bool AlarmForMapVisitor::process(const AlmRecord_t& alarm) {
    // Keeps the first record for a log id; a later one with the same id is ignored.
    m_alarms->try_emplace(alarm.getLogId(), alarm);
    return true;
}

bool AlarmForMapVisitor::processNotFound(long logId) {
    m_notFound->push_back(logId);
    return true;
}

bool AlarmForLstVisitor::process(const AlmRecord_t& alarm) {
    m_alarms->push_back(alarm);
    return true;
}

bool AlarmForLstVisitor::processNotFound(long logId) {
    m_notFound->push_back(logId);
    return true;
}

bool ActiveCorAlmVisitor::process(const AlmRecord_t& alarm) {
    if (!alarm.isCleared() && !alarm.getRootId().empty()) {
        m_alarms->push_back(alarm);
    }
    return true;
}

bool ActiveAlmVisitor::process(const AlmRecord_t& alarm) {
    const bool belongs = alarm.NEFDNId == m_fdn || CAlmValidCheck::isFdnParent(m_fdn, alarm.FDNId, true);
    if (!belongs || alarm.isCleared()) {
        return true;
    }
    // The flag picks one output, and a null pointer there means that the match is dropped.
    if (m_collectRecords && m_alarms != nullptr) {
        m_alarms->push_back(alarm);
    } else if (!m_collectRecords && m_logIds != nullptr) {
        m_logIds->push_back(alarm.getLogId());
    }
    return true;
}

bool GetAlmsByNefdnDevcsnsVisitor::process(const AlmRecord_t& alarm) {
    // The element is compared first, so that an alarm of another element with the same CSN does
    // not use up the entry. Once erased, the CSN is not matched a second time.
    if (alarm.NEFDNId == m_neFdn && m_wanted.erase(alarm.getAgentCsn()) != 0) {
        m_alarms.push_back(alarm);
    }
    return true;
}

bool CurAlmByFDNVisitor::process(const AlmRecord_t& alarm) {
    if (m_logIds != nullptr && hasStatus(alarm) && liesUnderAnFdn(alarm)) {
        m_logIds->push_back(alarm.getLogId());
    }
    return true;
}

bool CurAlmByFDNVisitor::hasStatus(const AlmRecord_t& alarm) const {
    switch (m_status) {
        case kUncleared:
            return !alarm.isCleared();
        case kUnacknowledged:
            return !alarm.isAcknowledged();
        case kUnfinished:
            return !alarm.isFinished();
        case kAcknowledgedUncleared:
            return alarm.IsConfirmed != 0 && !alarm.isCleared();
        default:
            return false;
    }
}

bool CurAlmByFDNVisitor::liesUnderAnFdn(const AlmRecord_t& alarm) const {
    const char separator = CKofaSettingOP::instance()->getFDNSplitter();
    // An alarm under several of the FDNs is still taken once, and an empty list of FDNs matches
    // nothing.
    return std::ranges::any_of(*m_fdns, [&](const std::string& fdn) {
        return CAlmValidCheck::CheckFdnParent(fdn, alarm.FDNId, separator);
    });
}

bool MORightVisitor::process(const AlmRecord_t& alarm) {
    // Ids are not made unique: by list id, two alarms of list 7 on one element add 7 twice.
    _neIdMap[alarm.NEFDNId].push_back(m_byListId ? alarm.getListId() : alarm.getLogId());
    return true;
}

}  // namespace Kofafm
