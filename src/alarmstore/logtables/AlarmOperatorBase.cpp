#include "alarmstore/logtables/AlarmOperatorBase.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "alarmstore/common/SortKeyLess.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/logtables/EventLogMgr.h"
#include "alarmstore/logtables/Weeks.h"
#include "alarmstore/outside/alarmsql/AlarmLogUpdater.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/faultbase/ServiceFronts.h"
#include "alarmstore/outside/faultbase/TimeUtil.h"
#include "alarmstore/outside/sysutil/Clock.h"

namespace Kofafm {
namespace {

/// The numbers by which the callers of getAlmTime name the logs.
constexpr long kEventLogTypes[] = {2, 7};
constexpr long kAlarmLogTypes[] = {3, 6};

bool changesOccurrenceTime(const NameValues& changes) {
    return std::ranges::any_of(changes, [](const FMNameValue_t& change) {
        return change.name == Column::OccurUtc || change.name == Column::OccurTime;
    });
}

/// A record that is moved in time must take its table's range along, or no query by time would find it.
long changeTable(CLogTableStrategy& strategy, const std::string& table, const AlarmAttribute_t& attribute,
                 ErrSeq& errSeq, long& changedRows) {
    const auto update = [&] {
        return QZFMAlarmLogUpdater().setAlarmAttribute(attribute, errSeq, table, changedRows);
    };
    if (!changesOccurrenceTime(attribute.changes)) {
        return update();
    }
    long status = FM_FAIL;
    {
        const ReadGuard batch = strategy.beginBatch();
        if (strategy.markForRebuild(table, attribute.changes) != FM_SUCCESS) {
            std::ranges::copy(attribute.logIds, std::back_inserter(errSeq[FM_FAIL]));
            return FM_FAIL;
        }
        status = update();
    }
    strategy.updateLogTableInfo({table});
    return status;
}

/// Stops at the limits of `long`.
long daysAgo(long days) {
    using Limits = std::numeric_limits<long>;
    constexpr std::int64_t kAges = std::numeric_limits<std::int32_t>::max();
    const std::int64_t time =
        Clock::seconds() - std::clamp<std::int64_t>(days, -kAges, kAges) * Week::kSecondsPerDay;
    return static_cast<long>(std::clamp<std::int64_t>(time, Limits::min(), Limits::max()));
}

}  // namespace

CAlarmOperatorBase::CAlarmOperatorBase() {
    const FuncTraceWrapper scope("CAlarmOperatorBase:CAlarmOperatorBase");
}

CAlarmOperatorBase::CAlarmOperatorBase(int /*unused*/) {
    const FuncTraceWrapper scope("CAlmLog::CAlmLog (int)");
}

CAlarmOperatorBase::~CAlarmOperatorBase() {
    const FuncTraceWrapper scope("CAlarmOperatorBase::~CAlarmOperatorBase");
}

long CAlarmOperatorBase::Init(const std::string& table, long maxRecordNum) {
    const FuncTraceWrapper scope("CAlarmOperatorBase::Init");
    long count = 0;
    if (const long status = CFMDBUtil::getCurrentCount(table, count); status != FM_SUCCESS) {
        FM_TRACE(Failure, "get Current Count fail: Table Name:%s, Error : %d", table, status);
        return FM_FAIL;
    }
    m_count = count;
    m_tableName = table;
    m_maxRecordNum = maxRecordNum;
    if (count > maxRecordNum) {
        FM_TRACE(
            Warning,
            "Record count of table %s has reached max count, current record count %d, max record count %d!",
            table, count, maxRecordNum);
        return FM_OVER_LIMIT_OR_BUSY;
    }
    FM_TRACE(Warning, "The number of records of table [%s]: %d", table, count);
    return FM_SUCCESS;
}

long CAlarmOperatorBase::GetMaxCsn() const {
    const FuncTraceWrapper scope("CAlarmOperatorBase::GetMaxCsn");
    long maxCsn = 0;
    if (CFMDBUtil::getMaxFieldValue(m_tableName, Column::Csn, maxCsn) != FM_SUCCESS) {
        FM_TRACE(Failure, "CAlarmOperatorBase::GetMaxCsn, get Max Csn Fail.");
        return FM_FAIL;
    }
    return maxCsn;
}

void CAlarmOperatorBase::WaitUntilQueryStop() const {
    for (long seconds = 1; !IsQueryStatusIdle(); ++seconds) {
        Clock::instance().sleep(std::chrono::seconds(1));
        FM_TRACE(Detail, "WaitUntilQueryStop, %d second(s)", seconds);
    }
}

long CAlarmOperatorBase::getAlmTime(long logType, long which, long timeType, long& date, long& time) const {
    const FuncTraceWrapper scope("CAlarmOperatorBase::getAlmTime");
    date = time = 0;
    long status = 0;
    if (std::ranges::count(kEventLogTypes, logType) > 0) {
        status = CEventLogMgr::instance()->getAlmTime(which, timeType, date, time);
    } else if (std::ranges::count(kAlarmLogTypes, logType) > 0) {
        status = CAlarmLogMgr::instance()->getAlmTime(which, timeType, date, time);
    } else {
        FM_TRACE(Progress, "CAlarmOperatorBase::getAlmTime the logType is error!");
    }
    FM_TRACE(Detail, " CAlarmOperatorBase::getAlmTime, retVal=%d, date=%d, time=%d ", status, date, time);
    return status;
}

void CAlarmOperatorBase::getExportTables(long days, TableNames& tables) const {
    if (m_pLogTableMgr) {
        m_pLogTableMgr->getLogTableNames(TimeType::Server, 0, daysAgo(days), tables);
    }
}

// ---- Attribute changes

long CAlarmOperatorBase::statusOfTables(std::size_t failed, std::size_t all) {
    if (failed == 0) {
        return FM_SUCCESS;
    }
    return failed == all ? FM_FAIL : FM_PART_SUCCESS;
}

std::size_t CAlarmOperatorBase::changeTablesOf(const std::list<long>& logIds, ErrSeq& errSeq,
                                               const TableChange& change) const {
    LogIdsByTable tables;
    m_pLogTableMgr->getTableByLogIds(logIds, tables, errSeq);
    const auto view = tables.extract(Table::CurrentAlarmView);
    if (view) {
        change(view.key(), view.mapped());
        tables.clear();
        ErrSeq filedAlready;
        m_pLogTableMgr->getTableByLogIds(logIds, tables, filedAlready);
        tables.erase(view.key());
    }
    for (const auto& [table, tableIds] : tables) {
        change(table, tableIds);
    }
    return tables.size() + (view ? 1 : 0);
}

long CAlarmOperatorBase::setAlmAttr(const AlarmAttribute_t& attribute, ErrSeq& errSeq) {
    if (!m_pLogTableMgr) {
        FM_TRACE(Failure, "CAlarmOperatorBase::setAlmAttr, m_pLogTableMgr is NULL");
        return FM_FAIL;
    }
    std::size_t failed = 0;
    bool isAnyRowChanged = false;
    const auto change = [&](const std::string& table, const std::list<long>& logIds) {
        long changedRows = 0;
        if (changeTable(*m_pLogTableMgr, table, {logIds, attribute.changes}, errSeq, changedRows) ==
            FM_FAIL) {
            FM_TRACE(Progress, "CAlarmOperatorBase::setAlmAttr, setAlarmAttribute failed.Ret: %d,Cnt:%d",
                     FM_FAIL, failed);
            ++failed;
        }
        isAnyRowChanged = isAnyRowChanged || changedRows > 0;
    };
    const std::size_t tables = changeTablesOf(attribute.logIds, errSeq, change);
    if (tables == 0 || (failed > 0 && !isAnyRowChanged)) {
        FM_TRACE(Progress, "CAlarmOperatorBase::setAlmAttr,all failed! Cnt:%d", failed);
        return FM_FAIL;
    }
    return statusOfTables(failed, tables);
}

long CAlarmOperatorBase::setAlarmAttribute(const std::list<AlarmAttribute_t>& attributes, ErrSeq& errSeq) {
    if (attributes.empty()) {
        return FM_SUCCESS;
    }
    std::size_t expected = 0;
    std::size_t done = 0;
    bool isAnyMade = false;
    for (const AlarmAttribute_t& attribute : attributes) {
        const long outcome = setAlmAttr(attribute, errSeq);
        expected += attribute.logIds.size();
        done += outcome == FM_SUCCESS ? attribute.logIds.size() : 0;
        isAnyMade = isAnyMade || outcome != FM_FAIL;
    }
    long status = FM_FAIL;
    if (isAnyMade) {
        status = done < expected ? FM_PART_SUCCESS : FM_SUCCESS;
    }
    FM_TRACE(Progress, "CAlarmOperatorBase::setAlarmAttribute ,ExceptCount: %d, SuccessCount: %d, Ret: %d",
             expected, done, status);
    return status;
}

// ---- Records in hand

void CAlarmOperatorBase::filterAlarmMapByMORight(std::map<long, AlmRecord_t>& alarms,
                                                 const std::list<std::string>& rights,
                                                 const Kofasm::SecurityToken& token, ErrSeq& errSeq,
                                                 bool requireAll) {
    std::map<std::string, std::list<long>> byElement;
    for (const auto& [logId, alarm] : alarms) {
        byElement[alarm.getNE().fdn].push_back(logId);
    }
    const CMOAuditBase* audit = CMOAuditMgr::instance()->getMoAudit();
    for (const auto& element : byElement) {
        const auto granted = std::ranges::count_if(
            rights, [&](const std::string& right) { return audit->hasRight(element.first, right, token); });
        if (requireAll ? granted == std::ssize(rights) : granted > 0) {
            continue;
        }
        for (const long logId : element.second) {
            addToErrSeq(errSeq, logId, FM_NO_MO_RIGHT);
            alarms.erase(logId);
        }
    }
}

void CAlarmOperatorBase::assignAutoAckAlarm(AlmRecord_t& alarm) {
    const long now = Clock::seconds();
    alarm.setAckUtcTime(now);
    alarm.setAckDst(QZFMTimeUtil::GetSvrCurrentDstOffset(now));
    alarm.setAckOperator(Operators::System);
    alarm.setAckStatus(1);
    FM_TRACE(Progress, "assignAutoAckAlarm, csn is : %d", alarm.Csn);
}

void CAlarmOperatorBase::SortBrowseAlarms(const std::list<AlmRecord_t>& alarms,
                                          const std::vector<FieldSortItem_t>& sortItems,
                                          std::list<long>& logIds) {
    if (sortItems.size() == 1 && sortItems.front().field == SortField::LogId) {
        if (sortItems.front().order == SortOrder::Ascending) {
            std::ranges::transform(alarms, std::back_inserter(logIds), &AlmRecord_t::Csn);
        } else if (sortItems.front().order == SortOrder::Descending) {
            std::ranges::transform(alarms | std::views::reverse, std::back_inserter(logIds),
                                   &AlmRecord_t::Csn);
        }
        FM_TRACE(Progress, "CCurAlmLogImpl::QueryIndexOrder, csn sort end, sortItem.size=%d ", logIds.size());
        return;
    }
    FM_TRACE(Progress, "CCurAlmLogImpl::QueryIndexOrder, begin to join sort, sortItem.size=%d ",
             sortItems.size());
    AlarmSorter sorter(sortItems);
    for (const AlmRecord_t& alarm : alarms) {
        sorter.add(alarm);
    }
    const std::vector<long> sorted = sorter.sortedLogIds();
    logIds.assign(sorted.begin(), sorted.end());
}

}  // namespace Kofafm
