/*
 * Recounts the alarms of each list and compares the totals with what the list's representative
 * claims. Two walks fill two separate findings through process, which the visit flag steers to one
 * or the other; they may come in either order, but both must be over before outputCheckResult
 * compares them. Nothing is reset in between, so one object serves one check.
 */
#include "alarmstore/curalarm/visitors/OccurCountChkVisitor.h"

#include <algorithm>
#include <ostream>

namespace Kofafm {

bool OccurCountChkVisitor::process(const AlmRecord_t& alarm) {
    if (m_visitList) {
        visitAlarmList(alarm);
    } else {
        visitCurAlarm(alarm);
    }
    return true;
}

void OccurCountChkVisitor::visitAlarmList(const AlmRecord_t& representative) {
    // insert keeps the first entry, so a second representative with the same list id changes
    // nothing.
    m_representatives.byListId.insert(
        {representative.getListId(),
         {representative.getOccurCount(), representative.getFirstOccurUtcTime()}});
    if (representative.isFinished()) {
        m_representatives.finishedLogIds.insert(representative.getLogId());
    }
}

void OccurCountChkVisitor::visitCurAlarm(const AlmRecord_t& alarm) {
    const long time = alarm.getOccurUtcTime();
    // A list's first alarm enters with count 0 and its own time, and is then treated like the
    // later ones. Alarms at 50, 40 and 60 leave a count of 3 and a first time of 40.
    OccurInfo& counted = m_alarms.byListId.insert({alarm.getListId(), {0, time}}).first->second;
    ++counted.count;
    counted.firstUtcTime = std::min(counted.firstUtcTime, time);
    if (alarm.isFinished()) {
        m_alarms.finishedLogIds.insert(alarm.getLogId());
    }
}

void OccurCountChkVisitor::outputCheckResult(std::ostream& out) const {
    bool listsAreRight = true;
    for (const auto& [listId, counted] : m_alarms.byListId) {
        // `&=` and not `&&`, so that the lists after a wrong one are checked and reported too.
        listsAreRight &= checkList(listId, counted, out);
    }
    if (listsAreRight) {
        out << "OK:all alarm list count is right.list size:" << m_alarms.byListId.size() << '\n';
    }
    if (checkFinishedAlarms(out)) {
        out << "OK:all his alm is list alm.his alm size:" << m_alarms.finishedLogIds.size();
    }
}

bool OccurCountChkVisitor::checkList(long listId, const OccurInfo& counted, std::ostream& out) const {
    const auto error = [&](const char* text) -> std::ostream& { return out << text << "listId:" << listId; };
    const auto found = m_representatives.byListId.find(listId);
    // Without a representative there is nothing to compare, so this is the list's only error line.
    if (found == m_representatives.byListId.end()) {
        error("ERROR:List id not found error.") << '\n';
        return false;
    }
    const OccurInfo& claimed = found->second;
    if (counted.count != claimed.count) {
        error("ERROR:occurCnt is error.")
            << ",cur alm count:" << counted.count << ",list count:" << claimed.count << '\n';
    }
    if (counted.firstUtcTime != claimed.firstUtcTime) {
        error("ERROR:occurUtcTime is error.") << ",cur alm occurUtcTime:" << counted.firstUtcTime
                                              << ",list occurUtcTime:" << claimed.firstUtcTime << '\n';
    }
    return counted.count == claimed.count && counted.firstUtcTime == claimed.firstUtcTime;
}

bool OccurCountChkVisitor::checkFinishedAlarms(std::ostream& out) const {
    bool allAreRight = true;
    for (const long logId : m_alarms.finishedLogIds) {
        if (!m_representatives.finishedLogIds.contains(logId)) {
            out << "ERROR:his alm is error."
                << "Csn:" << logId << '\n';
            allAreRight = false;
        }
    }
    return allAreRight;
}

}  // namespace Kofafm
