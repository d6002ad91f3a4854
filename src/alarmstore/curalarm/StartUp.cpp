#include <algorithm>

#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/faultbase/RecStringMap.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

constexpr long kAlarmsPerListBucket = 4;
constexpr long kAlarmsPerAlarmBucket = 2;
constexpr std::size_t kListStripes = 500;
constexpr std::size_t kAlarmStripes = 1000;
constexpr long kSecondsPerHour = 3600;

std::size_t bucketsFor(long maxCount, long alarmsPerBucket) {
    return static_cast<std::size_t>(std::max(maxCount, 0L) / alarmsPerBucket);
}

}  // namespace

CurAlmMgrImpl::CurAlmMgrImpl(const std::string& table, long maxCount)
    : m_maxCount(static_cast<unsigned long>(maxCount)),
      m_levelCount(CRecStringMap::Instance()->getAlmLevelCount()),
      m_table(table),
      m_lists(bucketsFor(maxCount, kAlarmsPerListBucket), kListStripes),
      m_alarms(bucketsFor(maxCount, kAlarmsPerAlarmBucket), kAlarmStripes),
      m_buffer(static_cast<unsigned int>(maxCount)) {
    m_lists.addRoom(roomForAlarms());
    m_alarms.addRoom(roomForAlarms());
}

void CurAlmMgrImpl::initialize() {
    m_attributes.initialize();
    m_delHisAlmAtOnce = getAlmListExpireTime() <= 0 ? 1 : 0;
    initCurAlm();
    m_discardLog.emplace(m_attributes);
    m_historyWriter.open(nullptr);
}

long CurAlmMgrImpl::getAlmListExpireTime() {
    long hours = 0;
    if (CKofaSettingOP::instance()->getAlmListExpireTime(hours) != FM_SUCCESS) {
        FM_TRACE(Failure, "getAlarmListExpireTime Fail");
    }
    return std::clamp(hours, 0L, std::numeric_limits<long>::max() / kSecondsPerHour) * kSecondsPerHour;
}

void CurAlmMgrImpl::initCurAlm() {
    CCalculateTime timer("CurAlmMgrImpl::initCurAlm", 0);
    m_isLoadComplete =
        m_table.getCurAlmFromDB([this](AlarmHandle alarm) { loadAlarm(std::move(alarm)); }) == FM_SUCCESS;
    if (m_isLoadComplete) {
        FM_TRACE(Failure, "CurAlmLogMgr::getCurAlmFromDB,almTable size:%d", m_alarms.size());
    }

    std::map<long, std::string> correlationIds;
    const long status = CFMDBUtil::getCorrIdFromDB(correlationIds);
    FM_TRACE(Progress, "init current alm>>getCorrIdFromDB(%d), mapCsnCorrId size: %d", status,
             correlationIds.size());

    rebuildLists(correlationIds);
    FM_TRACE(Progress, "init current alm,list size %d, alm size %d", m_lists.size(), m_alarms.size());
    timer.setHandleNum(m_alarms.size());
}

void CurAlmMgrImpl::loadAlarm(AlarmHandle alarm) {
    const AlmRecord_t& record = alarm.read();
    if (record.Csn < 0 || record.getListId() < 0) {
        FM_TRACE(Failure,
                 "CurAlmLogMgr::getCurAlmFromDB, row with a negative id is not loaded, Csn:%d, listId:%d",
                 record.Csn, record.getListId());
        m_unusableRows.insert(record.Csn);
        return;
    }
    m_alarms.insertWithoutCheck(std::move(alarm));
}

void CurAlmMgrImpl::rebuildLists(const std::map<long, std::string>& correlationIds) {
    const WriteGuard guard = m_tableLock.write();

    // Two passes, because a list is never looked up under an alarm's stripe.
    std::vector<std::pair<long, long>> listAndLogIds;
    listAndLogIds.reserve(m_alarms.size());
    for (AlarmHandle& handle : m_alarms) {
        AlmRecord_t& alarm = handle.write();
        const auto correlation = correlationIds.find(alarm.Csn);
        alarm.setAlmCorrId(correlation != correlationIds.end() ? correlation->second
                                                               : "&" + LongToString(alarm.Csn) + "&");
        ListSummary::ofSingle(alarm).writeTo(alarm);
        listAndLogIds.emplace_back(alarm.getListId(), alarm.Csn);
    }
    for (const auto& [listId, logId] : listAndLogIds) {
        if (const auto [isNew, list] = m_lists.insert({listId, logId}); !isNew) {
            initMergerAlarm(*list, logId);
        }
    }
}

void CurAlmMgrImpl::initMergerAlarm(AlmListItem& list, long logId) {
    // An uncleared alarm outranks a cleared one, and otherwise the newer the older.
    const auto rankOf = [](const AlmRecord_t& alarm) {
        return std::pair(!alarm.isCleared(), recencyOf(alarm));
    };

    // Both alarms were loaded a moment ago, and no other thread knows the manager yet.
    AlmRecord_t* representative = &m_alarms.find(list.representative)->write();
    AlmRecord_t* repeat = &m_alarms.find(logId)->write();

    ListSummary summary = ListSummary::of(*representative);
    summary.add(Occurrence::of(*repeat));
    if (rankOf(*repeat) > rankOf(*representative)) {
        std::swap(representative, repeat);
    }
    list.representative = representative->Csn;
    list.fileRepeat(repeat->Csn, repeat->isCleared());
    summary.writeTo(*representative);
}

/// Newest first. Clear matching files the first alarm of a key, and a kill can leave two live alarms of one
/// key: the older had left memory, and its end had not reached its row. The clear is meant for the newer, and
/// log ids are handed out in order.
long CurAlmMgrImpl::getAlarmClearTable(AlarmHandles& alarms) {
    CCalculateTime timer("CurAlmMgrImpl::getAlarmClearTable", 0);
    alarms.clear();
    for (const AlarmHandle& alarm : m_alarms) {
        if (!alarm.read().isCleared()) {
            alarms.push_back(alarm);
        }
    }
    alarms.sort(
        [](const AlarmHandle& one, const AlarmHandle& other) { return one.read().Csn > other.read().Csn; });
    timer.setHandleNum(alarms.size());
    return FM_SUCCESS;
}

/// The newest list first, for the same reason: merging files the first list of a key, and a repeat is meant
/// for the list that was opened last.
long CurAlmMgrImpl::getAlarmMergerTable(AlarmHandles& alarms) {
    CCalculateTime timer("CurAlmMgrImpl::getAlarmMergerTable", 0);
    alarms.clear();
    for (const AlmListItem& list : m_lists) {
        if (const AlarmEntry representative = m_alarms.find(list.representative)) {
            alarms.push_back(*representative);
        } else {
            FM_TRACE(Failure, "can not find src alm,log id:%d", list.representative);
        }
    }
    alarms.sort([](const AlarmHandle& one, const AlarmHandle& other) {
        return one.read().getListId() > other.read().getListId();
    });
    timer.setHandleNum(alarms.size());
    return FM_SUCCESS;
}

}  // namespace Kofafm
