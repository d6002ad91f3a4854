#pragma once

#include <string>

#include "alarmstore/common/ErrSeq.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"

namespace Kofafm {

class ALARMSTORE_PLATFORM_API QZFMAlarmLogUpdater {
public:
    /// Applies an attribute change to the rows of a table or of the current-alarm view. Values are converted
    /// as in memory, and names that are no changeable column are passed over. Meeting no row is success. On
    /// FM_FAIL no row has changed, and the ids stand under that code in `errSeq`.
    long setAlarmAttribute(const AlarmAttribute_t& attribute, ErrSeq& errSeq, const std::string& table) const;
    /// Also tells how many rows it met.
    long setAlarmAttribute(const AlarmAttribute_t& attribute, ErrSeq& errSeq, const std::string& table,
                           long& changedRows) const;
};

}  // namespace Kofafm
