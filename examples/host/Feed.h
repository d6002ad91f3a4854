#pragma once

#include "AlarmService.h"
#include "LineReader.h"

namespace Kofafm::example {

/// Plays a feed (see sample.tsv) into the service, in order. Bad lines are skipped, and so is the rest after
/// a signal. The first few bad lines are reported on standard error, and then how many more there were.
/// Answers whether nothing was skipped.
bool playFeed(LineReader& feed, AlarmService& service);

}  // namespace Kofafm::example
