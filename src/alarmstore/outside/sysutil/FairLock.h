#pragma once

#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

/// A read-write lock whose waiting writer holds new readers back; a plain one lets overlapping readers keep
/// it out for ever. So a reader must neither take it a second time nor wait for a thread that is about to.
class FairLock {
public:
    explicit FairLock(const char* name = nullptr) : m_lock(name) {}

    [[nodiscard]] ReadGuard read() {
        const MutexGuard next(m_entrance);
        return ReadGuard(m_lock);
    }

    [[nodiscard]] WriteGuard write() {
        const MutexGuard next(m_entrance);
        return WriteGuard(m_lock);
    }

private:
    ACE_Thread_Mutex m_entrance;  ///< Held by the one thread that gets the lock next.
    ACE_RW_Thread_Mutex m_lock;
};

}  // namespace Kofafm
