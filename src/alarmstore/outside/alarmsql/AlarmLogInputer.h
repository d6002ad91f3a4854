#pragma once

#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// Inserts records into tables of one layout. Thread-safe.
class ALARMSTORE_PLATFORM_API QZFMAlarmLogInputer {
public:
    explicit QZFMAlarmLogInputer(const std::string& layoutTable);

    /// A row whose log id is there already is replaced, so a repeated batch is harmless. Empty handles are
    /// passed over. On FM_FAIL, exactly the alarms that are not in the table have been appended to `failed`;
    /// when the table cannot be asked, all that are not known to be there.
    long addRecords(const AlarmHandles& alarms, const std::string& table, AlarmHandles& failed) const;
};

}  // namespace Kofafm
