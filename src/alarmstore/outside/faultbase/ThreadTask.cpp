/*
 * Runs a fixed number of threads through open(), svc() and finalize(), with the atomic status as
 * the signal to leave.
 */
#include "alarmstore/outside/faultbase/ThreadTask.h"

#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

CThreadTask::CThreadTask(std::string name, int threads) : m_name(std::move(name)), m_threads(threads) {
    thr_mgr(&m_threadManager);
}

int CThreadTask::open(void*) {
    const MutexGuard guard(m_lifeMutex);
    // Set before the threads exist: after an earlier finalize() they would otherwise find Stopping
    // and leave at once.
    m_status = FMTaskStatus::Running;
    if (activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, m_threads) == -1) {
        m_status = FMTaskStatus::Stopping;
        FM_TRACE(Failure, "CThreadTask::open, the threads of %s cannot be started", m_name);
        return -1;
    }
    // A thread that is still starting uses parts of ACE that an exit of the process destroys.
    for (int thread = 0; thread < m_threads; ++thread) {
        m_started.acquire();
    }
    return 0;
}

int CThreadTask::svc() {
    m_started.release();
    while (m_status != FMTaskStatus::Stopping) {
        ProcessTask();
    }
    return 0;
}

void CThreadTask::finalize() {
    const MutexGuard guard(m_lifeMutex);
    // Must precede wakeUp(), or a woken thread could find the task still running and wait again.
    m_status = FMTaskStatus::Stopping;
    wakeUp();
    wait();
}

}  // namespace Kofafm
