#pragma once

#include <list>
#include <map>
#include <string>
#include <string_view>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// The link type of an alarm whose link has been taken off.
inline constexpr long kNoLinkType = -1;

class ALARMSTORE_PLATFORM_API CAlmValidCheck {
public:
    static constexpr std::size_t kMaxFdnLength = 1024;

    /// False for a record without its NE or object FDN, with an FDN that is too long or not storable, with a
    /// negative occurrence time, or for a fault or a change of sub-type 9 whose severity is out of range.
    static bool isAlmValid(const AlmRecord_t& alarm);

    static bool isLinkAlarm(const AlmRecord_t& alarm);
    static bool isFromManagementSystem(const AlmRecord_t& alarm);

    /// Whether `fdn` lies under `parent`, at a separator: "NE=1" is above "NE=1,Port=2" and not above
    /// "NE=10". An empty parent is above nothing.
    static bool isFdnParent(std::string_view parent, std::string_view fdn, bool includingItself);

    /// The same with a given separator; an FDN counts as its own parent.
    static bool CheckFdnParent(std::string_view parent, std::string_view fdn, char separator);
};

/// Whether faults with ParamFlag::Persist bypass clear matching.
class ALARMSTORE_PLATFORM_API CAlmPersistSettingMgr {
public:
    static CAlmPersistSettingMgr* Instance();

    long GetPersistStyle() const;
    static bool IsAlarmHasPersistFlag(const AlmRecord_t& alarm);
};

/// Flag `number` of a flag word, counting from 0 at the lowest bit. Numbers outside 0 to 30 name no flag:
/// they read as false and are not set.
ALARMSTORE_PLATFORM_API bool getParamFlag(long flags, char number);
ALARMSTORE_PLATFORM_API void setParamFlag(long& flags, char number, char on);

/// The flags of an AlarmStatus.
ALARMSTORE_PLATFORM_API void getAlmStatus(long status, signed char& acknowledged, signed char& cleared);

/// Whether an object is the board or lies on it.
ALARMSTORE_PLATFORM_API bool matchObject(const std::string& boardFdn, const std::string& objectFdn);

/// Pairs incoming with current alarms by key: appends the log ids of the current alarms that have a partner,
/// and the incoming alarms that have none.
ALARMSTORE_PLATFORM_API void getSuccIDsAndRemainAlm(const std::map<std::string, long>& current,
                                                    const std::map<std::string, AlarmHandle>& incoming,
                                                    std::list<long>& logIds, AlarmHandles& remaining);

}  // namespace Kofafm
