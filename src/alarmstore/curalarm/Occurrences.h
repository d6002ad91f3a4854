#pragma once

#include <utility>

#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// When an alarm occurred.
struct Occurrence {
    long neTime = 0;
    long utcTime = 0;
    long dst = 0;

    static Occurrence of(const AlmRecord_t& alarm) {
        return {alarm.getOccurNeTime(), alarm.getOccurUtcTime(), alarm.getOccurDst()};
    }
};

/// Orders the alarms of a list: by occurrence time, and within one second by device serial number.
using Recency = std::pair<long, long>;

inline Recency recencyOf(const AlmRecord_t& alarm) {
    return {alarm.getOccurUtcTime(), alarm.getAgentCsn()};
}

/// What a representative says about its list, and hands on to its successor.
struct ListSummary {
    long count = 0;
    Occurrence first;
    long operateTimes = 0;  ///< Rises with each report about the list, so that receivers can order them.

    static ListSummary of(const AlmRecord_t& representative) {
        return {representative.getOccurCount(),
                {representative.getFirstOccurNeTime(), representative.getFirstOccurUtcTime(),
                 representative.getFirstOccurDst()},
                representative.getAlmOperateTimes()};
    }

    /// The summary of a list that holds only this alarm.
    static ListSummary ofSingle(const AlmRecord_t& alarm) { return {1, Occurrence::of(alarm), 0}; }

    void add(const Occurrence& occurrence) {
        ++count;
        if (occurrence.utcTime < first.utcTime) {
            first = occurrence;
        }
    }

    void writeTo(AlmRecord_t& representative) const {
        representative.setOccurCount(count);
        representative.setFirstOccurNeTime(first.neTime);
        representative.setFirstOccurUtcTime(first.utcTime);
        representative.setFirstOccurDst(first.dst);
        representative.setAlmOperateTimes(operateTimes);
    }
};

}  // namespace Kofafm
