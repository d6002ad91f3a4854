#pragma once

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"

/// Both callbacks run on the caller's thread while the library holds the alarm's locks: they do not call back
/// into the library, and do not keep the record they are shown. The library only borrows them for one call.
namespace Kofafm {

/// Walks current alarms. An answer of false ends the walk.
class ALARMSTORE_API AlarmVisitor {
public:
    virtual ~AlarmVisitor() = default;

    virtual bool process(const AlmRecord_t& alarm) = 0;
    /// Called in a walk by log id for each id that is not in memory.
    virtual bool processNotFound(long /*logId*/) { return true; }
};

/// Selects alarms inside an operation. One that selects alarms for acknowledgement passes over those that
/// are acknowledged already.
class ALARMSTORE_API AlarmFilter {
public:
    virtual ~AlarmFilter() = default;

    virtual bool isMatched(const AlmRecord_t& alarm) = 0;
};

}  // namespace Kofafm
