#pragma once

#include <memory>
#include <string>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

class ALARMSTORE_PLATFORM_API TimerTask {
public:
    explicit TimerTask(std::string name) : m_name(std::move(name)) {}
    virtual ~TimerTask() = default;

    /// One run. The argument is the task's id; the answer is not looked at.
    virtual int TimeOut(int taskId) = 0;

    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

/// Runs timer tasks, one at a time, on a thread of its own, by the platform's Clock. Thread-safe, but a
/// task never calls the manager.
class ALARMSTORE_PLATFORM_API CFMTaskMgr {
public:
    static CFMTaskMgr* Instance();

    /// Takes the task over and answers its id. It runs first after the delay plus one interval, and then once
    /// in every interval, which is at least a second.
    long RegisteTimerTask(std::unique_ptr<TimerTask>& task, long delaySeconds, long intervalSeconds);

    /// Once this returns, the task is not running and never runs again. An unknown id is passed over.
    void UnRegisteTimerTask(long id);

    /// Drops every task and ends the thread; the next registration starts it again.
    void stop();
};

}  // namespace Kofafm
