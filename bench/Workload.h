#pragma once

#include <string>
#include <vector>

#include "alarmstore/common/AlarmHandle.h"

/// The alarms of a network of 2,000 elements. Each has a number, from 0 up, and an object of its own.
namespace Kofafm::bench {

inline constexpr long kBatchSize = 1000;

using Batches = std::vector<AlarmHandles>;

inline constexpr long kElements = 2000;

/// The FDN of an element; those from kElements on are nobody's.
std::string elementName(long element);

AlarmHandle faultOf(long number);
AlarmHandle clearOf(long number);

/// The records that `make` gives for `count` alarms from number `first` on.
Batches batchesOf(AlarmHandle (*make)(long), long first, long count);

/// The first `count` faults dealt out among threads, each element to one of them.
std::vector<Batches> faultsByThread(long count, int threads);

}  // namespace Kofafm::bench
