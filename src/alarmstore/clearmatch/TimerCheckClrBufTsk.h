#pragma once

#include <atomic>

#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

class CFMClearMatchMgrImpl;

/// Has the task manager look after the engine's buffer of early clears, periodically.
class CTimerCheckClrBufTsk {
public:
    static CTimerCheckClrBufTsk* instance();
    /// The timer must have been stopped.
    static void destroy();

    /// Borrows the engine; with null, the runs do nothing. Waits for a check that is under way.
    void setClearMatchImpl(CFMClearMatchMgrImpl* engine);

    long startTimer();
    /// Once this returns, no run is under way and none begins.
    void stopTimer();

    /// One run.
    int TimeOut(int taskId);

private:
    static constexpr long kNoTask = -1;

    CTimerCheckClrBufTsk();
    virtual ~CTimerCheckClrBufTsk() = default;

    static ACE_Thread_Mutex m_InstanceMutex;
    static std::atomic<CTimerCheckClrBufTsk*> m_instance;

    long m_lCheckInterval = 0;
    long m_lTimerTaskId = kNoTask;

    ACE_RW_Thread_Mutex m_implLock;
    CFMClearMatchMgrImpl* m_pImpl = nullptr;
};

}  // namespace Kofafm
