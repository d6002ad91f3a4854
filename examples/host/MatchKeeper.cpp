#include "MatchKeeper.h"

#include <algorithm>
#include <string>
#include <unordered_map>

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
    {
        const MutexGuard guard(m_mutex);
        if (std::ranges::none_of(moved, [&](long logId) { return m_holders.contains(logId); })) {
            return;
        }
    }
    // Gathered before the mutex is taken: the library sends its messages under its own locks, and
    // onPostProcess takes the mutex.
    AlarmHandles uncleared;
    CurAlmMgr::instance(Table::CurrentAlarms)->getAlarmClearTable(uncleared);

    const MutexGuard guard(m_mutex);
    const auto keyOfHolder = [&](const AlarmHandle& alarm, std::string& key) {
        return m_holders.contains(alarm.read().Csn) &&
               QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(alarm.read(), key, FM_INVALID_ID) == FM_SUCCESS;
    };
    std::unordered_map<std::string, long> movedHolders;
    for (const AlarmHandle& alarm : uncleared) {
        if (std::string key; moved.contains(alarm.read().Csn) && keyOfHolder(alarm, key)) {
            movedHolders.emplace(std::move(key), alarm.read().Csn);
        }
    }
    // Clear matching leaves a key that a moved alarm meets to the alarm that held it, and drops the moved
    // one's entry. Ending the moved alarm must not free the key then.
    for (const AlarmHandle& alarm : uncleared) {
        if (std::string key; !moved.contains(alarm.read().Csn) && keyOfHolder(alarm, key)) {
            if (const auto lost = movedHolders.find(key); lost != movedHolders.end()) {
                m_holders.erase(lost->second);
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
