#pragma once

#include <ace/Condition_Thread_Mutex.h>
#include <ace/Time_Value.h>

#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

/// Lets one store or verification run at a time.
class SyncToken {
public:
    /// Whether the caller got the token. With `mayWait` it waits up to the time-out (null: 30 seconds),
    /// unless the holder has had the token for so long that it is evidently stuck.
    bool take(bool mayWait, const ACE_Time_Value* timeout);
    void release();

private:
    ACE_Thread_Mutex m_mutex{"AlarmListSynFlagLock"};
    ACE_Condition_Thread_Mutex m_released{m_mutex};
    bool m_isHeld = false;
    long m_heldSince = 0;
};

}  // namespace Kofafm
