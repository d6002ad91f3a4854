#pragma once

#include <ace/Condition_Thread_Mutex.h>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/faultbase/ThreadTask.h"

namespace Kofafm {

/// The history writer: puts removed alarms into the history on a thread of its own, while the store goes on
/// with the current table. It takes one job at a time.
class AlarmLogDbTask : public CThreadTask {
public:
    AlarmLogDbTask();
    ~AlarmLogDbTask() override;

    /// The list is borrowed, and nobody changes it until waitResult has answered.
    void postAlarms(AlarmHandles* alarms);

    /// Waits for the job. A stopped writer withdraws it and answers FM_FAIL.
    long waitResult();

    /// After a failed job: exactly the alarms that did not reach the history.
    AlarmHandles takeFailed();

    bool isStopping() const { return GetStatusGuard() == FMTaskStatus::Stopping; }

    int ProcessTask() override;
    int wakeUp() override;

private:
    /// Held for the whole history write, so a job is never seen half done.
    ACE_Thread_Mutex _mutex{"AlarmLogDbTask::_mutex"};
    ACE_Condition_Thread_Mutex m_changed{_mutex};
    AlarmHandles* m_inputAlarmList = nullptr;
    AlarmHandles m_failed;
    long m_result = FM_SUCCESS;
    bool m_isBusy = false;
};

}  // namespace Kofafm
