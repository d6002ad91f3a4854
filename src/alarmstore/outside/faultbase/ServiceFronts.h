#pragma once

#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"
#include "alarmstore/outside/faultmsg/Messages.h"

/// Other components of the service. Each only passes on to the Receiver that the host installed.
namespace Kofafm {

class ALARMSTORE_PLATFORM_API CFMAudit {
public:
    static CFMAudit* Instance();
    void handleSysAudit(long result, long done, long failed, AuditOperation operation, long limit) const;
};

class ALARMSTORE_PLATFORM_API CFMCallMedImpl {
public:
    static CFMCallMedImpl* instance();
    void sendToMed(const AlarmHandles& clears) const;
};

class ALARMSTORE_PLATFORM_API CFMClientMgr {
public:
    static CFMClientMgr* instance();
    bool SessionExist(const ClientOPInfo_t& client) const;
};

class ALARMSTORE_PLATFORM_API CMOAuditBase {
public:
    bool hasRight(const std::string& neFdn, const std::string& right,
                  const Kofasm::SecurityToken& token) const;
};

class ALARMSTORE_PLATFORM_API CMOAuditMgr {
public:
    static CMOAuditMgr* instance();
    const CMOAuditBase* getMoAudit() const;
};

class ALARMSTORE_PLATFORM_API CUserIDMaintain {
public:
    std::string GetUserNameA(long userId) const;
};

/// Set from the start; a host without user management may set it to null, and then cannot export.
ALARMSTORE_PLATFORM_API extern CUserIDMaintain* g_UserMaintain;

class ALARMSTORE_PLATFORM_API CAlarmExpQueryer {
public:
    static CAlarmExpQueryer* instance();
    void getExplainAndClearAdvice(const AlarmInfo_t& info, long reasonId, std::string& cause,
                                  std::string& advice) const;
};

}  // namespace Kofafm
