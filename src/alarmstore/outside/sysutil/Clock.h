#pragma once

#include <ace/Condition_Thread_Mutex.h>
#include <ace/Time_Value.h>

#include <chrono>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// The one source of the current time and of every wait, so that a test can replace it.
class ALARMSTORE_PLATFORM_API Clock {
public:
    virtual ~Clock() = default;

    static Clock& instance();
    /// The clock must outlive its use; null brings the system's clock back.
    static void replace(Clock* clock);

    virtual ACE_Time_Value now() const = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
    /// Waits on `condition`, whose mutex the caller holds, at most until `deadline`. It may end early for no
    /// reason: the caller tests its own condition, and the time, in a loop.
    virtual void waitUntil(ACE_Condition_Thread_Mutex& condition, const ACE_Time_Value& deadline) = 0;

    /// The current time in seconds since 1970.
    static long seconds() { return static_cast<long>(instance().now().sec()); }
};

}  // namespace Kofafm
