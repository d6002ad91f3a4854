#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "alarmstore/outside/faultbase/TaskMgr.h"

namespace Kofafm {

/// A timer task that calls a member function of an object that it borrows, but never twice at once.
template <class Object, class MemFun>
class MemFunTimerTaskNoReEnter : public TimerTask {
public:
    static constexpr int kAlreadyRunning = 1;

    MemFunTimerTaskNoReEnter(std::string name, Object* object, MemFun memFun)
        : TimerTask(std::move(name)), m_pObject(object), m_pMemFun(memFun) {}

    int TimeOut(int taskId) override {
        if (m_iRunning.exchange(1) != 0) {
            return kAlreadyRunning;
        }
        const int answer = (m_pObject->*m_pMemFun)(taskId);
        m_iRunning = 0;
        return answer;
    }

private:
    Object* const m_pObject;
    const MemFun m_pMemFun;
    std::atomic<int> m_iRunning = 0;
};

template <class Object, class MemFun>
void makeMemFunTimerTask(std::unique_ptr<TimerTask>& task, std::string name, Object* object, MemFun memFun) {
    task = std::make_unique<MemFunTimerTaskNoReEnter<Object, MemFun>>(std::move(name), object, memFun);
}

}  // namespace Kofafm
