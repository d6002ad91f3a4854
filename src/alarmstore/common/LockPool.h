#pragma once

#include <array>
#include <cstddef>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

/// A few mutexes handed out in turn, so that a record's count costs a pointer and not a mutex of its own.
template <std::size_t Size>
class ALARMSTORE_PLATFORM_API LockPool {
public:
    /// The process's pool. It is defined once, in the platform's library, for the size that records use.
    static LockPool& instance();

    ACE_Thread_Mutex& nextMutex() {
        const MutexGuard guard(m_indexMutex);
        if (m_nextIndex == Size) {
            m_nextIndex = 0;
        }
        return m_mutexes[m_nextIndex++];
    }

private:
    std::array<ACE_Thread_Mutex, Size> m_mutexes;

    ACE_Thread_Mutex m_indexMutex;
    std::size_t m_nextIndex = 0;
};

template <>
LockPool<10>& LockPool<10>::instance();

/// Gives each new holder the next mutex of the process's pool.
template <std::size_t Size>
struct FMSmartPointPoolLockStrategy {
    static ACE_Thread_Mutex& nextMutex() { return LockPool<Size>::instance().nextMutex(); }
};

}  // namespace Kofafm
