/*
 * Forwards each request to the Receiver, which is looked up anew at each call. The fronts hold no
 * data, so one shared instance of each serves all callers.
 */
#include "alarmstore/outside/faultbase/ServiceFronts.h"

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {
namespace {

// A plain static object, so that the pointer below is a constant address and is set before any
// dynamic initializer runs.
CUserIDMaintain users;

}  // namespace

CUserIDMaintain* g_UserMaintain = &users;

CFMAudit* CFMAudit::Instance() {
    return &immortal<CFMAudit>();
}

void CFMAudit::handleSysAudit(long result, long done, long failed, AuditOperation operation,
                              long limit) const {
    // The first three values are all of type long, so the compiler would not notice if two of them
    // changed places.
    Receiver::installed()->onAudit({result, done, failed, operation, limit});
}

CFMCallMedImpl* CFMCallMedImpl::instance() {
    return &immortal<CFMCallMedImpl>();
}

void CFMCallMedImpl::sendToMed(const AlarmHandles& clears) const {
    Receiver::installed()->onMediationClears(clears);
}

CFMClientMgr* CFMClientMgr::instance() {
    return &immortal<CFMClientMgr>();
}

bool CFMClientMgr::SessionExist(const ClientOPInfo_t& client) const {
    return Receiver::installed()->isLoggedIn(client);
}

bool CMOAuditBase::hasRight(const std::string& neFdn, const std::string& right,
                            const Kofasm::SecurityToken& token) const {
    return Receiver::installed()->hasRight(neFdn, right, token);
}

CMOAuditMgr* CMOAuditMgr::instance() {
    return &immortal<CMOAuditMgr>();
}

const CMOAuditBase* CMOAuditMgr::getMoAudit() const {
    return &immortal<CMOAuditBase>();
}

std::string CUserIDMaintain::GetUserNameA(long userId) const {
    return Receiver::installed()->userName(userId);
}

CAlarmExpQueryer* CAlarmExpQueryer::instance() {
    return &immortal<CAlarmExpQueryer>();
}

void CAlarmExpQueryer::getExplainAndClearAdvice(const AlarmInfo_t& info, long reasonId, std::string& cause,
                                                std::string& advice) const {
    // The whole answer is fetched before either output changes, so both keep their old texts if
    // this throws. Afterwards both are replaced, whatever they held.
    Explanation explanation = Receiver::installed()->explain(info, reasonId);
    cause = std::move(explanation.cause);
    advice = std::move(explanation.advice);
}

}  // namespace Kofafm
