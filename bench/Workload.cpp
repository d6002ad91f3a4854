/*
 * Computes each alarm from its number and a time fixed when the program starts, so that a fault
 * and its clear can be built apart and still agree in all but Cat. Numbers run over the elements
 * first: each block of 2000 gives every element one more fault, with the next serial. Batches hold
 * 1000 alarms, the last one perhaps fewer.
 */
#include "Workload.h"

#include <fmt/core.h>

#include "alarmstore/outside/sysutil/Clock.h"

namespace Kofafm::bench {
namespace {

constexpr long kElementsPerRegion = 100;
constexpr long kPortsPerBoard = 16;
constexpr long kFirstAlarmId = 1000;
constexpr long kKindsOfAlarm = 199;
constexpr long kRouter = 77;
/// One element in so many sends no serial numbers, and is matched by the IP strategy.
constexpr long kIpElementEvery = 5;
constexpr long kAlarmsPerSecond = 500;
constexpr long kSecondsPerHour = 3600;

const long kStormBegan = Clock::seconds() - kSecondsPerHour;

void append(Batches& batches, AlarmHandle alarm) {
    if (batches.empty() || std::ssize(batches.back()) == kBatchSize) {
        batches.emplace_back();
    }
    batches.back().push_back(std::move(alarm));
}

}  // namespace

std::string elementName(long element) {
    return fmt::format("Region={},NE={}", element / kElementsPerRegion, element);
}

AlarmHandle faultOf(long number) {
    const long element = number % kElements;
    // Counts from 1, as DevCsn 0 is for the elements without serial numbers. Number 34,001 is
    // element 1 with serial 18, so board 1, port 2.
    const long serial = number / kElements + 1;
    const long board = serial / kPortsPerBoard;
    const long port = serial % kPortsPerBoard;
    const bool isIp = element % kIpElementEvery == 0;

    AlmRecord_t alarm;
    alarm.Cat = SubType::Fault;
    alarm.Type = 1;
    alarm.AlmLevel = static_cast<signed char>(Severity::Critical + serial % Severity::Warning);
    alarm.para10 = alarm.AlmLevel;
    alarm.Id = kFirstAlarmId + number % kKindsOfAlarm;
    alarm.DevCsn = isIp ? 0 : serial;
    alarm.setClearMatchStrategy(isIp ? MatchStrategy::Ip : MatchStrategy::Default);
    alarm.NEType = kRouter;
    alarm.NEFDNId = elementName(element);
    alarm.FDNId = fmt::format("{},Shelf=1,Board={},Port={}", alarm.NEFDNId, board, port);
    alarm.ExtendInfo =
        fmt::format("Site {}, shelf 1, slot {}, port {}: uplink to the core", element, board, port);
    // 500 faults share a second, so number 1250 lies 2 seconds after the beginning.
    alarm.setOccurUtcTime(kStormBegan + number / kAlarmsPerSecond);
    alarm.setOccurNeTime(alarm.getOccurUtcTime() + kSecondsPerHour);
    return makeAlarm(std::move(alarm));
}

AlarmHandle clearOf(long number) {
    AlarmHandle clear = faultOf(number);
    clear->Cat = SubType::Clear;
    return clear;
}

Batches batchesOf(AlarmHandle (*make)(long), long first, long count) {
    Batches batches;
    for (long number = first; number < first + count; ++number) {
        append(batches, make(number));
    }
    return batches;
}

std::vector<Batches> faultsByThread(long count, int threads) {
    std::vector<Batches> shares(threads);
    for (int thread = 0; thread < threads; ++thread) {
        for (long number = 0; number < count; ++number) {
            // The element decides, not the number: with 3 threads, number 2000 is element 0 and
            // goes to thread 0, though 2000 % 3 is 2. The faults of an element thus stay in order.
            if (number % kElements % threads == thread) {
                append(shares[thread], faultOf(number));
            }
        }
    }
    return shares;
}

}  // namespace Kofafm::bench
