/*
 * Runs the engine's buffer check at a fixed interval through the task manager. Starting the timer
 * registers a task that borrows the single instance, and each run takes the read lock and calls
 * ManageClrBuf on the engine, if one is set. Setting the engine takes the write lock, so it cannot
 * change in the middle of a check. The timer must be stopped before the instance is destroyed,
 * because the task holds a plain pointer to it.
 */
#include "alarmstore/clearmatch/TimerCheckClrBufTsk.h"

#include "alarmstore/clearmatch/ClearMatchMgrImpl.h"
#include "alarmstore/clearmatch/MemFunTimerTask.h"
#include "alarmstore/common/Singleton.h"
#include "alarmstore/outside/faultbase/Counter.h"
#include "alarmstore/outside/faultbase/Settings.h"

namespace Kofafm {
namespace {

constexpr const char* kTaskName = "CTimerCheckClrBufTsk::TimeOut";

}  // namespace

ACE_Thread_Mutex CTimerCheckClrBufTsk::m_InstanceMutex;
std::atomic<CTimerCheckClrBufTsk*> CTimerCheckClrBufTsk::m_instance = nullptr;

CTimerCheckClrBufTsk* CTimerCheckClrBufTsk::instance() {
    return createOnce(m_instance, m_InstanceMutex, [] { return new CTimerCheckClrBufTsk; });
}

void CTimerCheckClrBufTsk::destroy() {
    const MutexGuard guard(m_InstanceMutex);
    delete m_instance.exchange(nullptr);
}

CTimerCheckClrBufTsk::CTimerCheckClrBufTsk() {
    // Read only here, so every later start of the timer uses the same interval.
    CKofaSettingOP::instance()->getClrBufChkInter(m_lCheckInterval);
}

void CTimerCheckClrBufTsk::setClearMatchImpl(CFMClearMatchMgrImpl* engine) {
    const WriteGuard guard(m_implLock);
    m_pImpl = engine;
}

long CTimerCheckClrBufTsk::startTimer() {
    // Every engine starts the timer. A registration whose id was overwritten would outlive this object.
    stopTimer();
    std::unique_ptr<TimerTask> task;
    makeMemFunTimerTask(task, kTaskName, this, &CTimerCheckClrBufTsk::TimeOut);
    m_lTimerTaskId = CFMTaskMgr::Instance()->RegisteTimerTask(task, 0, m_lCheckInterval);
    return FM_SUCCESS;
}

void CTimerCheckClrBufTsk::stopTimer() {
    CFMTaskMgr::Instance()->UnRegisteTimerTask(m_lTimerTaskId);
}

int CTimerCheckClrBufTsk::TimeOut(int) {
    CFMCounter runs(kTaskName, 0);
    if (const long count = runs.addCount(1); count > 1) {
        FM_TRACE(Progress, "CHECK_COUNT_REPEAT_RET:%s:lTotalNum(%d) > 0 ", kTaskName, count);
        return 0;
    }
    // Held for the whole check: once setClearMatchImpl(nullptr) has returned, no run uses the old
    // engine any more.
    const ReadGuard guard(m_implLock);
    if (m_pImpl != nullptr) {
        m_pImpl->ManageClrBuf();
    }
    return 0;
}

}  // namespace Kofafm
