#pragma once

#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"

namespace Kofafm {

/// The keys by which clears find their faults and repeated faults their list.
///
/// No key holds what may change during an alarm's life, and a row that is read back gives the keys of its
/// record. A strategy of FM_INVALID_ID lets the record choose. Building a key answers FM_FAIL when the FDN
/// that it needs is empty or the strategy is unknown.
class ALARMSTORE_PLATFORM_API QZFMAlarmDefineUtil {
public:
    /// The record's MatchStrategy, with the default resolved.
    static long GetAlarmMatchStrategy(const AlmRecord_t& alarm);
    static bool IsVelkIpStrategy(long strategy);

    static long GetAlmMatchKeyByStrategy(const AlmRecord_t& alarm, std::string& key, long strategy);

    /// Fills the key, the alarm id, the occurrence time and the strategy of `info`.
    static long CreateAlmMatchInfoByStrategy(const AlmRecord_t& alarm, FaultMatchInfo_t& info, long strategy);

    /// The merge key: object FDN and alarm id.
    static long CreatetMergeMatchInfo(const AlmRecord_t& alarm, std::string& key);

    /// What a match key becomes when its element is renamed; FM_FAIL for a key of another element.
    static long getAlmNewKey(const std::string& oldFdn, const std::string& oldNeFdn,
                             const std::string& newFdn, const std::string& newNeFdn,
                             const std::string& oldKey, long strategy, std::string& newKey);
};

}  // namespace Kofafm
