#pragma once

#include <string>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// One holder's share of a process-wide named count, given back when the holder ends. Holders of one name may
/// be on different threads.
class ALARMSTORE_PLATFORM_API CFMCounter {
public:
    CFMCounter(std::string name, long share);
    ~CFMCounter();
    CFMCounter(const CFMCounter&) = delete;
    CFMCounter& operator=(const CFMCounter&) = delete;

    /// Adds to this holder's share, and answers the count of all holders of the name.
    long addCount(long amount);

private:
    std::string m_name;
    long m_share = 0;
};

}  // namespace Kofafm
