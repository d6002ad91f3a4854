#pragma once

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// The northbound interface: passes changed alarms on to the Receiver.
class ALARMSTORE_PLATFORM_API AlarmSupplierImplMgr {
public:
    static AlarmSupplierImplMgr* instance();

    void AddRecords(const AlarmHandles& alarms) const;
};

}  // namespace Kofafm
