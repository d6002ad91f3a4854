#include "alarmstore/outside/dbbase/ThreadLimit.h"

#include <ace/Condition_Thread_Mutex.h>

#include <map>
#include <string_view>

#include "alarmstore/outside/sysutil/Immortal.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

namespace {

struct Sites {
    ACE_Thread_Mutex mutex;
    ACE_Condition_Thread_Mutex threadLeft{mutex};
    std::map<std::pair<unsigned, std::string_view>, int> threadsInside;
};

}  // namespace

CFMThreadLimitSingle::CFMThreadLimitSingle(const char* file, unsigned line) {
    auto& sites = immortal<Sites>();
    const MutexGuard guard(sites.mutex);
    m_threadsInside = &sites.threadsInside[{line, file}];
    while (*m_threadsInside == kThreadsPerSite) {
        sites.threadLeft.wait();
    }
    ++*m_threadsInside;
}

CFMThreadLimitSingle::~CFMThreadLimitSingle() {
    auto& sites = immortal<Sites>();
    const MutexGuard guard(sites.mutex);
    --*m_threadsInside;
    sites.threadLeft.broadcast();
}

}  // namespace Kofafm
