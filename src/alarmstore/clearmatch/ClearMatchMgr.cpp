/*
 * Takes batches in front of the matching engine, CFMClearMatchMgrImpl, and turns its answers into
 * changes of the batch. process() drops records that are null or invalid, and has match() put each
 * other one to the engine, adding clears around it where the engine calls for them. Key events,
 * renames and requests for waiting clears go straight to the engine, without waiting for a turn.
 * The timer task holds a bare pointer to the engine, so Init() and the destructor must detach it
 * before an engine goes away.
 */
#include "alarmstore/clearmatch/ClearMatchMgr.h"

#include "alarmstore/clearmatch/ClearMatchMgrImpl.h"
#include "alarmstore/clearmatch/TimerCheckClrBufTsk.h"
#include "alarmstore/common/Singleton.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"

namespace Kofafm {
namespace {

// A false answer makes process() erase the record from the batch. The null test must come first,
// as the rest reads the record.
bool isAcceptable(const AlarmHandle& handle) {
    if (!handle) {
        FM_TRACE(Failure, "CFMClearMatchMgr::process, alarm is empty pointer");
        return false;
    }
    const AlmRecord_t& alarm = handle.read();
    if (CAlmValidCheck::isAlmValid(alarm)) {
        return true;
    }
    FM_TRACE(
        Failure,
        "CFMClearMatchMgr::process, CAlmValidCheck::isAlmValid(Rec),Type:%d,Level:%d,Restore:%d,Confirm:%d,DevCsn:%d,                                        FDN:%s,Id:%d,LinkFDN:%s,LinkType:%d,NEType:%d,NEFDN:%s, OccurUtcTime:%d,OccurNeTime:%d, SpecialAlarmStatus:%d",
        alarm.Type, alarm.AlmLevel, alarm.IsCleared, alarm.IsConfirmed, alarm.DevCsn, alarm.FDNId, alarm.Id,
        alarm.LinkFDNId, alarm.LinkType, alarm.NEType, alarm.NEFDNId, alarm.getOccurUtcTime(),
        alarm.getOccurNeTime(), alarm.getSpecialAlmStatus());
    return false;
}

/// The clear that an element must have sent, unheard, if it now reports the same fault anew.
AlarmHandle clearImpliedBy(AlmRecord_t fault) {
    // The parameter is a copy, so the reported fault stays a fault. The fields not set here, such
    // as the FDN and the times, are those of the new report.
    fault.Cat = SubType::Clear;
    fault.ClearOperator = Operators::Element;
    fault.setClearType(ClearType::Normal);
    return makeAlarm(std::move(fault));
}

/// Matches one record, putting the clears that it implies before it and a clear that overtook it after it.
/// Answers whether the record is accepted.
bool match(CFMClearMatchMgrImpl& engine, AlarmHandles& alarms, AlarmHandles::iterator at) {
    AlarmHandle bufferedClear;
    long status = engine.ProcessAlarm(*at, bufferedClear);

    // Another thread may remove the stored fault in between. Then there is nothing to clear, and one more
    // try.
    for (bool cleared = true; cleared && status == FM_MATCH_REPEATED_FAULT;) {
        AlarmHandle clear = clearImpliedBy(at->read());
        cleared = engine.ProcessImpliedClear(clear) == FM_SUCCESS;
        if (cleared) {
            // `at` is used again after this, so insert() must leave it valid, as a std::list does.
            // The clear goes before the fault, so that later stages end the old occurrence before
            // they see the new one. process() moves on from `at` and does not match this clear
            // again.
            alarms.insert(at, std::move(clear));
        }
        status = engine.ProcessAlarm(*at, bufferedClear);
    }

    if (status == FM_MATCH_BUFFERED_CLEAR) {
        // Behind `at`, where process() comes to it next: this clear is checked and matched like
        // any other record, now that its fault is known.
        alarms.insert(std::next(at), std::move(bufferedClear));
        return true;
    }
    return status == FM_SUCCESS;
}

}  // namespace

ACE_Thread_Mutex CFMClearMatchMgr::m_InstanceMutex;
std::atomic<CFMClearMatchMgr*> CFMClearMatchMgr::m_instance = nullptr;
ACE_Thread_Mutex CFMClearMatchMgr::m_turnMutex;

CFMClearMatchMgr* CFMClearMatchMgr::instance() {
    return createOnce(m_instance, m_InstanceMutex, [] {
        auto* manager = new CFMClearMatchMgr;
        if (manager->Init() != FM_SUCCESS) {
            FM_TRACE(Failure, "CFMClearMatchMgr::Init failed!");
            // Empties `manager` as it deletes, so that null is returned and not a dangling
            // pointer.
            delete std::exchange(manager, nullptr);
        }
        return manager;
    });
}

void CFMClearMatchMgr::Destroy() {
    const MutexGuard guard(m_InstanceMutex);
    // The pointer is emptied before the manager is deleted. A second call deletes null, which does
    // nothing.
    delete m_instance.exchange(nullptr);
}

// The timer is stopped and loses its pointer while the engine still exists, since _impl is
// released only after this body has run.
CFMClearMatchMgr::~CFMClearMatchMgr() {
    CTimerCheckClrBufTsk::instance()->stopTimer();
    CTimerCheckClrBufTsk::instance()->setClearMatchImpl(nullptr);
    CTimerCheckClrBufTsk::destroy();
}

int CFMClearMatchMgr::Init() {
    // The check must let go of an earlier engine before that is replaced.
    CTimerCheckClrBufTsk::instance()->setClearMatchImpl(nullptr);
    _impl = std::make_shared<CFMClearMatchMgrImpl>();
    if (_impl->initAlarmMatchInfo() != FM_SUCCESS) {
        FM_TRACE(Failure, "initAlarmMatchInfo init failed!");
        return FM_FAIL;
    }
    // Handed over only after the table was filled, so a failed start leaves the timer task without
    // an engine.
    CTimerCheckClrBufTsk::instance()->setClearMatchImpl(_impl.get());
    return FM_SUCCESS;
}

void CFMClearMatchMgr::process(AlarmHandles& alarms) {
    if (!_impl) {
        FM_TRACE(Failure, "CFMClearMatchMgr::process _impl is NULL");
        return;
    }
    const MutexGuard turn(m_turnMutex);
    // The batch grows and shrinks during the loop. An accepted record leads to its successor,
    // which may be a clear that match() just put there; a refused one is erased, and erase() gives
    // the next.
    for (auto at = alarms.begin(); at != alarms.end();) {
        const bool accepted = isAcceptable(*at) && match(*_impl, alarms, at);
        at = accepted ? std::next(at) : alarms.erase(at);
    }
}

// A failure is only traced, so the caller does not learn of it. Event types other than these three
// are ignored.
void CFMClearMatchMgr::processEvent(long eventType, const NameValues& keys) {
    if (!_impl) {
        FM_TRACE(Failure, "CFMClearMatchMgr::processEvent _impl is NULL");
    } else if (eventType == KeyEvent::DeleteMatchKeys) {
        if (const long status = _impl->delAlmClearMatchInfoEvent(keys); status != FM_SUCCESS) {
            FM_TRACE(Failure, "CFMClearMatchMgr processEvent lEventType:%d, error:%d", eventType, status);
        }
    } else if (eventType == KeyEvent::UpdateMatchKeys) {
        if (const long status = _impl->updateAlmClearMatchInfoEvent(keys); status != FM_SUCCESS) {
            FM_TRACE(Failure, "CFMClearMatchMgr processEvent lEventType:%d,error:%d", eventType, status);
        }
    } else if (eventType == KeyEvent::DumpMatchKeys) {
        FM_TRACE(Detail, "CFMClearMatchMgr processEvent,get match keys.lEventType:%d", eventType);
        _impl->printClearMatchKeyToFile();
    }
}

void CFMClearMatchMgr::processNefdnUpdate(const NameValues& fdnChange, std::set<long>& logIds) {
    if (_impl) {
        _impl->updateNefdn(fdnChange, logIds);
    }
}

void CFMClearMatchMgr::getClearAlmFromBuff(const std::string& neFdn, unsigned int endNo,
                                           AlarmHandles& clears) {
    if (_impl) {
        _impl->getClearAlmFromBuff(neFdn, endNo, clears);
    }
}

}  // namespace Kofafm
