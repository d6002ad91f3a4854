/*
 * Keeps process-wide counts by name in one shared map; a holder's own share changes together with
 * the count, so its destructor can take back exactly what it added.
 */
#include "alarmstore/outside/faultbase/Counter.h"

#include <map>

#include "alarmstore/outside/sysutil/Immortal.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {
namespace {

struct Counts {
    ACE_Thread_Mutex mutex;
    std::map<std::string, long> byName;
};

}  // namespace

CFMCounter::CFMCounter(std::string name, long share) : m_name(std::move(name)) {
    addCount(share);
}

CFMCounter::~CFMCounter() {
    addCount(-m_share);
}

long CFMCounter::addCount(long amount) {
    auto& counts = immortal<Counts>();
    const MutexGuard guard(counts.mutex);
    m_share += amount;
    const long count = counts.byName[m_name] += amount;
    // A name at zero leaves the map; a later addition starts it from 0 again.
    if (count == 0) {
        counts.byName.erase(m_name);
    }
    return count;
}

}  // namespace Kofafm
