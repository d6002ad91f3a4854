#pragma once

#include <string>

/// The library at work, through its exported classes, with merging on and the default trace levels. The
/// current-alarm manager lasts as long as its process, so each of these runs in a process of its own, and
/// all but timeStartUp on an empty database. Times are seconds.
namespace Kofafm::bench {

struct Filling {
    double intake;  ///< Clear matching and addRecords.
    double store;
};

/// Takes in `count` faults on that many threads and stores them.
Filling timeFilling(const std::string& database, long count, int threads);

struct StartUp {
    double platform;  ///< Connecting, checking the schema, reserving ids and reading the FDN directory.
    double load;  ///< Creating the current-alarm manager, which loads the alarms and rebuilds their lists.
};

/// Starts on a database that holds `count` alarms.
StartUp timeStartUp(const std::string& database, long count);

/// Raises, stores, clears and acknowledges `count` alarms, and moves them to the history.
double timeWholeLife(const std::string& database, long count);

struct AtScale {
    double
        bytesPerAlarm;  ///< What the resident memory of the process has grown by since the library started.
    double secondsPerFault;
    double update;  ///< One store of 1000 acknowledgements and 1000 removals, spread over the table.
};

/// What things cost with `count` alarms in memory and in the table.
AtScale measureAtScale(const std::string& database, long count);

/// Renames one element after another, through the example host, with `count` alarms in memory and in the
/// table, and answers the median.
double timeRename(const std::string& database, long count);

}  // namespace Kofafm::bench
