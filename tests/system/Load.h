#pragma once

#include <random>
#include <string>
#include <vector>

#include "AlarmService.h"

namespace Kofafm::test {

/// Something that the library has accepted.
struct Fact {
    enum Kind : char { Raised = 'r', Cleared = 'c', Acknowledged = 'a' };

    Kind kind;
    long logId;
};

/// One element whose alarms come, go and are acknowledged at random, on few ports and over three weeks. It
/// also finishes those that it finds in memory. For one thread.
class Load {
public:
    /// No earlier load of the element may have used the serial numbers from `firstSerial` on.
    Load(example::AlarmService& service, std::string element, long firstSerial, unsigned seed);

    std::vector<Fact> step();

private:
    template <class T>
    std::vector<T> takeSome(std::vector<T>& from);

    example::AlarmService& m_service;
    const std::string m_element;
    long m_nextSerial;
    std::mt19937 m_random;
    std::vector<AlmRecord_t> m_uncleared;
    std::vector<long> m_unacknowledged;
};

}  // namespace Kofafm::test
