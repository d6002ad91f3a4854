/*
 * Picks long-lasting uncleared alarms out of a walk and sends fault copies of them in batches.
 * process fills the batch and sendAlarm empties it, at 200 alarms or on destruction.
 */
#include "alarmstore/curalarm/visitors/AlmDurationVisitor.h"

#include "alarmstore/outside/faultmsg/MessageSendTool.h"
#include "alarmstore/outside/sysutil/Clock.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

AlmDurationVisitor::AlmDurationVisitor(std::set<long>& reported, std::set<long>& current)
    : m_now(Clock::seconds()), m_current(current), m_reported(reported) {}

AlmDurationVisitor::~AlmDurationVisitor() {
    sendAlarm();
}

bool AlmDurationVisitor::process(const AlmRecord_t& alarm) {
    // With m_now at 1000 the limit is 700: an alarm from 700 counts as long-lasting, one from 701
    // does not yet.
    if (alarm.isCleared() || alarm.getOccurUtcTime() > m_now - ALARM_DURATION_TIME) {
        return true;
    }
    // Recorded ahead of the check below, so that an alarm already reported stays known for the
    // next walk.
    m_current.insert(alarm.getLogId());
    if (m_reported.contains(alarm.getLogId())) {
        return true;
    }
    AlmRecord_t report = alarm;
    report.setEventSubType(SubType::Fault);
    report.setAlarmEventFlag(ALM_EVENT_LIST_ONLY);
    m_batch.push_back(makeAlarm(std::move(report)));
    m_batchLogIds.insert(alarm.getLogId());
    if (m_batch.size() >= MAX_ALARM_SEND_PER_TIME) {
        sendAlarm();
    }
    return true;
}

void AlmDurationVisitor::sendAlarm() {
    if (m_batch.empty()) {
        return;
    }
    CFMMessageSendTool::instance()->sendFaultDurationPostMessage(PostProcess::LongLasting, {}, m_batch, true);
    FM_TRACE(Progress, "AlmDurationVisitor::sendAlarm Csn:%s", Set2String(m_batchLogIds));
    m_batch.clear();
    m_batchLogIds.clear();
}

}  // namespace Kofafm
