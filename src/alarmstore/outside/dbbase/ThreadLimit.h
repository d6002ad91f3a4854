#pragma once

#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// Lets only a few threads at a time into the scope of one call site, so that a flood of one kind of request
/// leaves connections for the others. The constructor waits for a place.
class ALARMSTORE_PLATFORM_API CFMThreadLimitSingle {
public:
    static constexpr int kThreadsPerSite = 4;

    /// `file` lives as long as the process, as __FILE__ does.
    CFMThreadLimitSingle(const char* file, unsigned line);
    ~CFMThreadLimitSingle();
    CFMThreadLimitSingle(const CFMThreadLimitSingle&) = delete;
    CFMThreadLimitSingle& operator=(const CFMThreadLimitSingle&) = delete;

private:
    int* m_threadsInside;
};

}  // namespace Kofafm
