#pragma once

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// The event channel: passes changed alarms on to the Receiver.
class ALARMSTORE_PLATFORM_API CAlmEFDImpl {
public:
    static CAlmEFDImpl* Instance();

    void AddRecords(const AlarmHandles& alarms) const;
};

}  // namespace Kofafm
