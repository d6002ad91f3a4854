#pragma once

#include <memory>
#include <optional>
#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"
#include "alarmstore/outside/faultmsg/Messages.h"

namespace Kofafm {

/// The rest of the service, as the platform sees it: everything that the platform only passes on ends here.
/// A host overrides what it cares for. Otherwise messages go nowhere, and rights and logins are refused.
///
/// It is called on any thread, under the library's locks: it queues what it gets, never calls back into the
/// library, and never writes to a record.
class ALARMSTORE_PLATFORM_API Receiver {
public:
    virtual ~Receiver() = default;

    /// Null puts the silent receiver back.
    static void install(std::shared_ptr<Receiver> receiver);
    static std::shared_ptr<Receiver> installed();

    // What happened to alarms.
    virtual void onPostProcess(PostProcess, const AlarmHandles&) {}
    virtual void onNotification(Notification) {}
    virtual void onAudit(const AuditRecord&) {}
    /// Alarms that the management system cleared, not their element.
    virtual void onOmcClear(const AlarmHandles&) {}
    /// Clears that a refresh made up; the host feeds them in like any others.
    virtual void onMediationClears(const AlarmHandles&) {}
    virtual void onEventChannel(const AlarmHandles&) {}
    virtual void onNorthbound(const AlarmHandles&) {}

    // What only the rest of the service knows.
    virtual bool isLoggedIn(const ClientOPInfo_t&) { return false; }
    virtual bool hasRight(const std::string& /*neFdn*/, const std::string& /*right*/,
                          const Kofasm::SecurityToken&) {
        return false;
    }
    virtual std::string userName(long userId) { return std::to_string(userId); }
    virtual std::string elementName(const std::string& neFdn) { return neFdn; }
    virtual std::string externalFdn(const std::string& fdn) { return fdn; }
    /// Without an answer, the element keeps the server's time.
    virtual std::optional<TimeZone> elementTimeZone(const std::string& /*neFdn*/) { return std::nullopt; }
    virtual Explanation explain(const AlarmInfo_t&, long /*reasonId*/) { return {}; }
};

}  // namespace Kofafm
