#pragma once

#include <atomic>

#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

/// The managers' `instance()`: answers the object, and has `create` make it under the mutex when there is
/// none. When `create` answers null, the next call tries again.
template <class T, class Create>
T* createOnce(std::atomic<T*>& instance, ACE_Thread_Mutex& mutex, Create create) {
    if (T* existing = instance.load(std::memory_order_acquire)) {
        return existing;
    }
    const MutexGuard guard(mutex);
    if (instance.load() == nullptr) {
        instance.store(create());
    }
    return instance.load();
}

}  // namespace Kofafm
