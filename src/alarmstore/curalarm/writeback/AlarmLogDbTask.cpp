/*
 * Hands one list of alarms at a time to the writer's thread and brings the outcome back.
 * postAlarms marks the job as busy, ProcessTask writes it and clears the mark, and waitResult
 * sleeps until then. All of them share one condition, hence the broadcasts.
 */
#include "alarmstore/curalarm/writeback/AlarmLogDbTask.h"

#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

AlarmLogDbTask::AlarmLogDbTask() : CThreadTask("AlarmLogDbTask", 1) {
    const FuncTraceWrapper scope("AlarmLogDbTask::AlarmLogDbTask");
}

AlarmLogDbTask::~AlarmLogDbTask() {
    // Done here, while the mutex, the condition and wakeUp of this class still exist; in the base
    // destructor they are gone.
    finalize();
}

void AlarmLogDbTask::postAlarms(AlarmHandles* alarms) {
    const MutexGuard guard(_mutex);
    m_isBusy = true;
    m_inputAlarmList = alarms;
    m_failed.clear();
    m_result = FM_SUCCESS;
    m_changed.broadcast();
}

int AlarmLogDbTask::ProcessTask() {
    const MutexGuard guard(_mutex);
    while (!m_isBusy && !isStopping()) {
        m_changed.wait();
    }
    if (isStopping()) {
        return 0;
    }
    if (m_inputAlarmList != nullptr) {
        m_result = CAlarmLogMgr::instance()->addRecords(*m_inputAlarmList, m_failed);
    } else {
        FM_TRACE(Failure, "AlarmLogDbTask::ProcessTask: m_inputAlarmList is NULL!");
    }
    m_isBusy = false;
    m_changed.broadcast();
    return 0;
}

long AlarmLogDbTask::waitResult() {
    const MutexGuard guard(_mutex);
    while (m_isBusy && !isStopping()) {
        m_changed.wait();
    }
    // Still busy means that the stop came before the writer took the job, so the whole list counts
    // as failed.
    if (m_isBusy) {
        m_isBusy = false;
        m_result = FM_FAIL;
        if (m_inputAlarmList != nullptr) {
            m_failed = *std::exchange(m_inputAlarmList, nullptr);
        }
    }
    return m_result;
}

AlarmHandles AlarmLogDbTask::takeFailed() {
    const MutexGuard guard(_mutex);
    return std::exchange(m_failed, {});
}

int AlarmLogDbTask::wakeUp() {
    // Both the writer and a store may be waiting.
    const MutexGuard guard(_mutex);
    m_changed.broadcast();
    return 0;
}

}  // namespace Kofafm
