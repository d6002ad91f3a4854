#include "alarmstore/curalarm/merging/MergeMatchMgr.h"

#include "alarmstore/common/Singleton.h"
#include "alarmstore/curalarm/merging/MergerProcess.h"
#include "alarmstore/outside/faultbase/Settings.h"

namespace Kofafm {

ACE_Thread_Mutex CFMMergeMatchMgr::m_InstanceMutex;
ACE_Thread_Mutex CFMMergeMatchMgr::m_turnMutex;
std::atomic<CFMMergeMatchMgr*> CFMMergeMatchMgr::m_instance = nullptr;

CFMMergeMatchMgr* CFMMergeMatchMgr::instance() {
    return createOnce(m_instance, m_InstanceMutex, [] {
        auto* manager = new CFMMergeMatchMgr;
        if (manager->Init() != FM_SUCCESS) {
            FM_TRACE(Failure, "CFMMergeMatchMgr::Init failed!");
            delete std::exchange(manager, nullptr);
        }
        return manager;
    });
}

void CFMMergeMatchMgr::Destroy() {
    const MutexGuard guard(m_InstanceMutex);
    delete m_instance.exchange(nullptr);
}

int CFMMergeMatchMgr::Init() {
    _impl = CKofaSettingOP::instance()->getIsMergerAlmFlag() ? std::make_shared<CFMMergerProcess>()
                                                             : std::make_shared<CFMNotMergerProcess>();
    if (_impl->initAlarmMergerInfo() != FM_SUCCESS) {
        FM_TRACE(Failure, "initAlarmMatchInfo init failed!");
        return FM_FAIL;
    }
    return FM_SUCCESS;
}

void CFMMergeMatchMgr::process(AlarmHandles& alarms) {
    if (!_impl) {
        FM_TRACE(Failure, "CFMMergeMatchMgr::process _impl is NULL");
        return;
    }
    const MutexGuard turn(m_turnMutex);
    for (auto at = alarms.begin(); at != alarms.end();) {
        if (const long status = _impl->ProcessAlarm(*at); status == FM_SUCCESS) {
            ++at;
        } else {
            FM_TRACE(Failure, "CFMMergeMatchMgr process error:%d,almid:%d", status, at->read().getAlarmId());
            at = alarms.erase(at);
        }
    }
}

void CFMMergeMatchMgr::processEvent(long eventType, const NameValues& keys) {
    if (!_impl) {
        FM_TRACE(Failure, "CFMMergeMatchMgr::processEvent _impl is NULL");
    } else if (eventType == KeyEvent::UpdateMergeKeys) {
        if (const long status = _impl->updateAlmMergerMatchInfoEvent(keys); status != FM_SUCCESS) {
            FM_TRACE(Failure, "CFMMergeMatchMgr processEvent lEventType:%d, error:%d", eventType, status);
        }
    } else if (eventType == KeyEvent::DumpMergeKeys) {
        FM_TRACE(Detail, "CFMMergeMatchMgr processEvent,get match keys.lEventType:%d", eventType);
        _impl->printMergerInfoToFile();
    }
}

void CFMMergeMatchMgr::processNefdnUpdate(const NameValues& fdnChange) {
    if (_impl) {
        _impl->processNefdnUpdate(fdnChange);
    }
}

void CFMMergeMatchMgr::deleteKey(const std::string& key) {
    if (_impl) {
        _impl->deleteKey(key);
    }
}

void CFMMergeMatchMgr::deleteKeyOfList(const std::string& key, long listId) {
    if (_impl) {
        _impl->deleteKeyOfList(key, listId);
    }
}

}  // namespace Kofafm
