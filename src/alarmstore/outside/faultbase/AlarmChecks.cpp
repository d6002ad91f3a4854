#include "alarmstore/outside/faultbase/AlarmChecks.h"

#include "alarmstore/outside/faultbase/Settings.h"
#include "alarmstore/outside/sysutil/Immortal.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

/// The last flag that fits a long on every machine.
constexpr unsigned char kLastFlag = 30;

long flagBit(char number) {
    return static_cast<unsigned char>(number) <= kLastFlag ? 1L << number : 0;
}

bool isStorableFdn(std::string_view fdn) {
    return fdn.size() <= CAlmValidCheck::kMaxFdnLength && isStorableText(fdn);
}

bool hasValidFdns(const AlmRecord_t& alarm) {
    return !alarm.NEFDNId.empty() && !alarm.FDNId.empty() && isStorableFdn(alarm.NEFDNId) &&
           isStorableFdn(alarm.FDNId) && isStorableFdn(alarm.LinkFDNId);
}

bool hasValidSeverity(const AlmRecord_t& alarm) {
    const bool needsOne = alarm.Cat == SubType::Fault || alarm.Cat == SubType::Change;
    return !needsOne || (alarm.AlmLevel >= Severity::Critical && alarm.AlmLevel <= Severity::Warning);
}

}  // namespace

bool CAlmValidCheck::isAlmValid(const AlmRecord_t& alarm) {
    return hasValidFdns(alarm) && hasValidSeverity(alarm) && alarm.getOccurUtcTime() >= 0 &&
           alarm.getOccurNeTime() >= 0;
}

bool CAlmValidCheck::isLinkAlarm(const AlmRecord_t& alarm) {
    return !alarm.LinkFDNId.empty();
}

bool CAlmValidCheck::isFromManagementSystem(const AlmRecord_t& alarm) {
    int omcNeType = 0;
    CKofaSettingOP::instance()->getOMCNeType(omcNeType);
    return alarm.NEType == omcNeType;
}

bool CAlmValidCheck::isFdnParent(std::string_view parent, std::string_view fdn, bool includingItself) {
    return (includingItself || fdn.size() > parent.size()) &&
           CheckFdnParent(parent, fdn, CKofaSettingOP::instance()->getFDNSplitter());
}

bool CAlmValidCheck::CheckFdnParent(std::string_view parent, std::string_view fdn, char separator) {
    return !parent.empty() && fdn.starts_with(parent) &&
           (fdn.size() == parent.size() || fdn[parent.size()] == separator);
}

CAlmPersistSettingMgr* CAlmPersistSettingMgr::Instance() {
    return &immortal<CAlmPersistSettingMgr>();
}

long CAlmPersistSettingMgr::GetPersistStyle() const {
    return CKofaSettingOP::instance()->get().persistStyle;
}

bool CAlmPersistSettingMgr::IsAlarmHasPersistFlag(const AlmRecord_t& alarm) {
    return getParamFlag(alarm.getFlag(), ParamFlag::Persist);
}

bool getParamFlag(long flags, char number) {
    return (flags & flagBit(number)) != 0;
}

void setParamFlag(long& flags, char number, char on) {
    flags = on != 0 ? flags | flagBit(number) : flags & ~flagBit(number);
}

void getAlmStatus(long status, signed char& acknowledged, signed char& cleared) {
    acknowledged = status == AlarmStatus::Acknowledged || status == AlarmStatus::Finished;
    cleared = status == AlarmStatus::Cleared || status == AlarmStatus::Finished;
}

bool matchObject(const std::string& boardFdn, const std::string& objectFdn) {
    return CAlmValidCheck::isFdnParent(boardFdn, objectFdn, true);
}

void getSuccIDsAndRemainAlm(const std::map<std::string, long>& current,
                            const std::map<std::string, AlarmHandle>& incoming, std::list<long>& logIds,
                            AlarmHandles& remaining) {
    for (const auto& [key, alarm] : incoming) {
        if (const auto partner = current.find(key); partner != current.end()) {
            logIds.push_back(partner->second);
        } else {
            remaining.push_back(alarm);
        }
    }
}

}  // namespace Kofafm
