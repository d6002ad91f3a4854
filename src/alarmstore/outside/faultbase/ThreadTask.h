#pragma once

#include <ace/Task.h>
#include <ace/Thread_Semaphore.h>

#include <atomic>
#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

enum class FMTaskStatus { Created = 0, Running = 1, Stopping = 2 };

/// Threads that call ProcessTask again and again until the task is finalized. A derived class finalizes in
/// its destructor at the latest.
class ALARMSTORE_PLATFORM_API CThreadTask : public ACE_Task<ACE_MT_SYNCH> {
public:
    CThreadTask(std::string name, int threads);

    /// Starts the threads. When they cannot be started, the task counts as stopping and -1 is answered.
    int open(void* unused = nullptr) override;
    int svc() override;

    /// One turn of work. A turn that waits must end when it is woken and the task is stopping.
    virtual int ProcessTask() = 0;
    virtual int wakeUp() = 0;
    /// Marks the task as stopping, wakes it and waits for its threads. May be called again.
    virtual void finalize();

    FMTaskStatus GetStatusGuard() const { return m_status; }

private:
    const std::string m_name;
    const int m_threads;
    ACE_Thread_Semaphore m_started{0};
    std::atomic<FMTaskStatus> m_status = FMTaskStatus::Created;

    /// Lets one thread at a time start or join the threads.
    ACE_Thread_Mutex m_lifeMutex;
    /// Not ACE's own manager, which is destroyed at the end of the process even under running threads.
    ACE_Thread_Manager m_threadManager;
};

}  // namespace Kofafm
