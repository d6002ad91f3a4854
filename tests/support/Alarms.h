#pragma once

#include <string>
#include <vector>

#include "alarmstore/common/AlarmHandle.h"
#include "support/ManualClock.h"

/// Records for the tests' stories.
namespace Kofafm::test {

inline constexpr long kLinkDown = 1001;
inline constexpr long kRouter = 77;  ///< An NE type.

/// A major fault on a port of element "NE=1", as the element sends it. Faults of one port share a list, and
/// a serial number of 0 means the IP strategy.
inline AlmRecord_t fault(long serial, long port = 1, long time = kNow, const std::string& element = "NE=1") {
    AlmRecord_t record;
    record.Cat = SubType::Fault;
    record.AlmLevel = Severity::Major;
    record.Id = kLinkDown;
    record.DevCsn = serial;
    record.NEType = kRouter;
    record.NEFDNId = element;
    record.FDNId = element + ",Port=" + std::to_string(port);
    record.ExtendInfo = "port " + std::to_string(port);
    record.setOccurUtcTime(time);
    record.setOccurNeTime(time + kHour);
    record.setClearMatchStrategy(serial == 0 ? MatchStrategy::Ip : MatchStrategy::Default);
    return record;
}

/// The clear that the element sends for a fault.
inline AlmRecord_t clearOf(AlmRecord_t record, long time = kNow) {
    record.Cat = SubType::Clear;
    record.setOccurUtcTime(time);
    record.setOccurNeTime(time + kHour);
    return record;
}

/// A fault that has its ids already, on a port and in a list of its own.
inline AlmRecord_t numbered(long logId, long time = kNow) {
    AlmRecord_t record = fault(logId, logId, time);
    record.Csn = logId;
    record.setListId(logId);
    return record;
}

inline AlmRecord_t finished(AlmRecord_t record) {
    record.IsCleared = 1;
    record.IsConfirmed = 1;
    return record;
}

inline AlarmHandles handlesOf(const std::vector<AlmRecord_t>& records) {
    AlarmHandles handles;
    for (const AlmRecord_t& record : records) {
        handles.push_back(makeAlarm(record));
    }
    return handles;
}

inline const AlmRecord_t& recordOf(const AlmRecord_t& record) {
    return record;
}

inline const AlmRecord_t& recordOf(const AlarmHandle& handle) {
    return handle.read();
}

/// The log ids of any sequence of records or handles.
template <class Alarms>
std::vector<long> logIdsOf(const Alarms& alarms) {
    std::vector<long> logIds;
    for (const auto& alarm : alarms) {
        logIds.push_back(recordOf(alarm).Csn);
    }
    return logIds;
}

}  // namespace Kofafm::test
