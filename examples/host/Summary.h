#pragma once

#include <iosfwd>

namespace Kofafm::example {

/// Shows the newest current alarms, history alarms and events as tables. False when a query failed.
bool printSummary(std::ostream& out);

}  // namespace Kofafm::example
