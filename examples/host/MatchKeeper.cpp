#include "MatchKeeper.h"

#include <algorithm>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "alarmstore/clearmatch/ClearMatchMgr.h"
#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/curalarm/CurAlmMgr.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"

namespace Kofafm::example {
namespace {

bool getsNoKey(const AlmRecord_t& fault) {
    return CAlmPersistSettingMgr::IsAlarmHasPersistFlag(fault) &&
           CAlmPersistSettingMgr::Instance()->GetPersistStyle() != 0;
}

/// Finds the uncleared alarms that a rename left where they were and whose key moved alarms now have as well.
/// Every match key holds the element's FDN or the object's, so only an alarm that shares one of those with a
/// moved alarm needs its key made.
class StayersOnMovedKeys : public AlarmVisitor {
public:
    StayersOnMovedKeys(const std::set<long>& moved, const AlarmHandles& movedAlarms) : m_moved(moved) {
        for (const AlarmHandle& alarm : movedAlarms) {
            std::string key;
            if (QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(alarm.read(), key, FM_INVALID_ID) ==
                FM_SUCCESS) {
                m_movedTo[std::move(key)].push_back(alarm.read().Csn);
                m_places.insert(alarm.read().NEFDNId);
                m_places.insert(alarm.read().FDNId);
            }
        }
    }

    bool process(const AlmRecord_t& alarm) override {
        std::string key;
        if (!alarm.isCleared() && !m_moved.contains(alarm.Csn) &&
            (m_places.contains(alarm.NEFDNId) || m_places.contains(alarm.FDNId)) &&
            QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(alarm, key, FM_INVALID_ID) == FM_SUCCESS &&
            m_movedTo.contains(key)) {
            m_found.emplace_back(alarm.Csn, std::move(key));
        }
        return true;
    }

    /// Each as its log id and key.
    const std::vector<std::pair<long, std::string>>& found() const { return m_found; }
    const std::vector<long>& movedTo(const std::string& key) const { return m_movedTo.at(key); }

private:
    const std::set<long>& m_moved;
    std::unordered_map<std::string, std::vector<long>> m_movedTo;
    std::unordered_set<std::string> m_places;
    std::vector<std::pair<long, std::string>> m_found;
};

}  // namespace

void MatchKeeper::start() {
    AlarmHandles uncleared;
    CurAlmMgr::instance(Table::CurrentAlarms)->getAlarmClearTable(uncleared);
    // Clear matching files each key for the first of these that has it; a later one holds none, and ending it
    // by hand must leave the key to the first.
    std::unordered_set<std::string> filed;
    const MutexGuard guard(m_mutex);
    for (const AlarmHandle& alarm : uncleared) {
        std::string key;
        if (!getsNoKey(alarm.read()) &&
            QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(alarm.read(), key, FM_INVALID_ID) == FM_SUCCESS &&
            filed.insert(std::move(key)).second) {
            m_holders.insert(alarm.read().Csn);
        }
    }
}

MatchKeeper::Faults MatchKeeper::match(AlarmHandles& batch) {
    const MutexGuard guard(m_mutex);
    deleteKeysOfEnded();
    CFMClearMatchMgr::instance()->process(batch);

    Faults accepted;
    for (const AlarmHandle& handle : batch) {
        if (const AlmRecord_t& record = handle.read(); record.Cat == SubType::Fault) {
            accepted.push_back(handle);
            if (!getsNoKey(record)) {
                m_holders.insert(record.Csn);
            }
        } else if (record.Cat == SubType::Clear) {
            m_holders.erase(record.Csn);
        }
    }
    return accepted;
}

bool MatchKeeper::settle(const Faults& accepted, const AlarmHandles& takenIn) {
    const MutexGuard guard(m_mutex);
    std::vector<long> logIds;
    for (const AlarmHandle& alarm : takenIn) {
        logIds.push_back(alarm.read().Csn);
    }
    std::ranges::sort(logIds);

    const std::size_t endedBefore = m_ended.size();
    std::ranges::copy_if(accepted, std::back_inserter(m_ended), [&](const AlarmHandle& fault) {
        return !std::ranges::binary_search(logIds, fault.read().Csn);
    });
    return m_ended.size() == endedBefore;
}

void MatchKeeper::onPostProcess(PostProcess code, const AlarmHandles& alarms) {
    if (code == PostProcess::Cleared || code == PostProcess::AttributesChanged) {
        const MutexGuard guard(m_mutex);
        std::ranges::copy_if(alarms, std::back_inserter(m_ended), [&](const AlarmHandle& alarm) {
            return code == PostProcess::Cleared || alarm.read().isCleared();
        });
    }
}

void MatchKeeper::renamed(const std::set<long>& moved) {
    std::list<long> movedHolders;
    {
        const MutexGuard guard(m_mutex);
        std::ranges::copy_if(moved, std::back_inserter(movedHolders),
                             [&](long logId) { return m_holders.contains(logId); });
    }
    if (movedHolders.empty()) {
        return;
    }
    // Gathered before the mutex is taken: the library sends its messages under its own locks, and
    // onPostProcess takes the mutex.
    CurAlmMgr& current = *CurAlmMgr::instance(Table::CurrentAlarms);
    AlarmHandles movedAlarms;
    ErrSeq goneMeanwhile;
    current.getAlarmByLogId(movedHolders, movedAlarms, goneMeanwhile);
    StayersOnMovedKeys stayers(moved, movedAlarms);
    current.visitCurrentAlarm(&stayers);

    // Clear matching leaves a key that moved alarms meet to the alarm that held it, and drops the moved ones'
    // entries. Ending a moved alarm must not free the key then.
    const MutexGuard guard(m_mutex);
    for (const auto& [logId, key] : stayers.found()) {
        if (m_holders.contains(logId)) {
            for (const long loser : stayers.movedTo(key)) {
                m_holders.erase(loser);
            }
        }
    }
}

void MatchKeeper::forgetEnded() {
    const MutexGuard guard(m_mutex);
    deleteKeysOfEnded();
}

void MatchKeeper::deleteKeysOfEnded() {
    NameValues keys;
    for (const AlarmHandle& alarm : std::exchange(m_ended, {})) {
        if (m_holders.erase(alarm.read().Csn) != 0) {
            QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(alarm.read(), keys.emplace_back().name,
                                                          FM_INVALID_ID);
        }
    }
    if (!keys.empty()) {
        CFMClearMatchMgr::instance()->processEvent(KeyEvent::DeleteMatchKeys, keys);
    }
}

}  // namespace Kofafm::example
