/*
 * Takes finished alarm lists out of the current alarms once their time is up, and single alarms
 * that a history table holds already. A pass of autoDelAlmListByTime walks the lists under the
 * table's read lock, gathers what it did in a RelatedOp and sends that after the lock is released.
 * Until one crossCheckHistory has succeeded in full, a pass begins with that comparison and also
 * deletes finished repeats from lists that stay. Expired alarms go to the history through
 * doDelAlarm_cl, whereas dropRepeatedAlarm_cl removes an alarm without writing it there again.
 */
#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/ServiceFronts.h"
#include "alarmstore/outside/faultmsg/MessageSendTool.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

constexpr std::size_t kIdsPerTraceLine = 100;

// The later of acknowledgement and clearing starts the clock, since a list is finished only after
// both. With an expiry of 3600 and now at 10000, a list finished at 6400 is expired and one
// finished at 6401 is not. An expiry of 0 lets any finished list go at once.
bool isAlmListExpired(const AlmRecord_t& representative, long expirySeconds, long now) {
    const long finishedAt = std::max(representative.getAckUtcTime(), representative.getClearUtcTime());
    return representative.isFinished() && (expirySeconds == 0 || finishedAt <= now - expirySeconds);
}

// Splits the ids over several trace lines: 250 ids give two lines of 100 and a last one with 50
// and the total. The last line is written for an empty list too, with a total of 0.
void traceRepeatedAlarms(const std::list<long>& logIds, const std::string& historyTable) {
    const char* const format = "CurAlmMgrImpl::autoVerifyCurAlmByHisAlm:%s";
    const std::string title = " tbl_cur_alm and " + historyTable + " have same alarm Csn:";
    std::string line;
    std::size_t count = 0;
    for (const long logId : logIds) {
        line += LongToString(logId) + ",";
        if (++count % kIdsPerTraceLine == 0) {
            FM_TRACE(Progress, format, title + line);
            line.clear();
        }
    }
    FM_TRACE(Progress, format, title + line + " Total:" + std::to_string(count));
}

}  // namespace

void CurAlmMgrImpl::setDelHisAlmAtOnce(int on) {
    // Stored before the pass below starts, so the pass already runs under the new setting.
    m_delHisAlmAtOnce = on;
    if (on > 0) {
        autoDelAlmListByTime();
    }
}

long CurAlmMgrImpl::autoDelAlmListByTime() {
    // Check first: an alarm that a kill left in both tables would otherwise expire into the history again. A
    // pass whose check missed a table does not count as the first.
    const bool isFirstPass = m_isFirstExpiry;
    if (isFirstPass && crossCheckHistory() == FM_SUCCESS) {
        m_isFirstExpiry = false;
    }

    RelatedOp op{._bSendOMCClear = true};
    {
        // This block ends before sendRelatedOp, so the table is not held while the results are
        // sent.
        const ReadGuard guard = m_tableLock.read();
        const CCalculateTime timer("CurAlmMgrImpl::autoDelAlmListByTime", 1);
        const Actor system = Actor::systemNow();
        const long expirySeconds = getAlmListExpireTime();
        eraseListsIf([&](AlmListItem& list) {
            const bool expired = expireList_cl(list, expirySeconds, system, op);
            // Tests the copy taken before the check, because m_isFirstExpiry is already false here
            // if the check has just succeeded. An expired list needs no such cleaning, as its
            // repeats have gone with it.
            if (!expired && isFirstPass) {
                deleteHistoryMergedAlarm_cl(list, op);
            }
            return expired;
        });
    }

    // reportListDeleted adds one representative per list, so this counts lists and not alarms.
    const long expiredLists = static_cast<long>(op._delAlms.size());
    if (expiredLists > 0) {
        CFMMessageSendTool::instance()->sendOtherNotifyMessage(Notification::ExpiryBegins);
    }
    sendRelatedOp(op);
    if (expiredLists > 0) {
        CFMMessageSendTool::instance()->sendOtherNotifyMessage(Notification::ExpiryEnds);
        CFMAudit::Instance()->handleSysAudit(FM_SUCCESS, expiredLists, 0, AuditOperation::Expiry, 0);
    }
    FM_TRACE(Progress, "autoDelAlmListByTime,clearNum:%d,AckNum:%d, delNum:%d", op._clearAlms.size(),
             op._ackAlms.size(), op._delAlms.size());
    return FM_SUCCESS;
}

/// Deletes the alarms of an expired list. If so, the caller erases the list.
bool CurAlmMgrImpl::expireList_cl(AlmListItem& list, long expirySeconds, const Actor& system, RelatedOp& op) {
    AlarmEntry representative = m_alarms.find(list.representative);
    if (!representative) {
        FM_TRACE(Failure, "autoDelAlmListByTime,listId:%d, Csn:%d not found in cur alarm", list.listId,
                 list.representative);
        // Without its representative the list has no finishing time to judge by, so it stays.
        return false;
    }
    // One uncleared repeat keeps the whole list, however long ago the representative was finished.
    if (!list.active.empty() || !isAlmListExpired(representative->read(), expirySeconds, system.time)) {
        return false;
    }
    doDelAlarm_cl(list, representative, Role::Representative, op);
    // The representative's age alone decides, so repeats may still be unacknowledged here; they
    // are acknowledged in the name of the system before they go.
    fullProcessInactiveAlarm_cl(list, system, Repeats::Every, op);
    return true;
}

/// Deletes the finished repeats that the load brought back.
void CurAlmMgrImpl::deleteHistoryMergedAlarm_cl(AlmListItem& list, RelatedOp& op) {
    for (const long logId : list.inactive.ids()) {
        AlarmEntry repeat = m_alarms.find(logId);
        if (!repeat) {
            FM_TRACE(
                Failure,
                "Current Alarm Not Found in function deleteHistoryMergedAlarm_cl, Csn : %d, listId : %d.",
                logId, list.listId);
        } else if (repeat->read().isAcknowledged()) {
            // A cleared repeat that nobody has acknowledged stays with its list.
            doDelAlarm_cl(list, repeat, Role::Repeat, op);
        }
    }
}

long CurAlmMgrImpl::autoVerifyCurAlmByHisAlm() {
    // A table that could not be compared still counts as success here; only autoDelAlmListByTime
    // needs the difference, to decide whether to check again.
    return crossCheckHistory() == FM_FAIL ? FM_FAIL : FM_SUCCESS;
}

/// FM_PART_SUCCESS when some table could not be compared, FM_FAIL when the service is stopping.
long CurAlmMgrImpl::crossCheckHistory() {
    CCalculateTime timer("CurAlmMgrImpl::autoVerifyCurAlmByHisAlm", 1);
    std::list<std::string> historyTables;
    CAlarmLogMgr::instance()->getAllLogTables(historyTables);

    // If the log tables did not initialise, the list of tables may be incomplete, so even a
    // faultless run must not pass for a full check.
    long status = CAlarmLogMgr::instance()->isInitOK() ? FM_SUCCESS : FM_PART_SUCCESS;
    std::list<long> repeated;
    for (const std::string& table : historyTables) {
        if (mustStop("CurAlmMgrImpl::autoVerifyCurAlmByHisAlm")) {
            // Leaves before dealRepeatedCurAlm, so the ids found so far are dropped unused and
            // nothing is deleted.
            return FM_FAIL;
        }
        if (table == Table::CurrentAlarmView) {
            continue;  // Its rows are those of the current table.
        }
        std::set<long> inBoth;
        if (CFMDBUtil::getSameCsnBetweenTwoTbl(m_table.getCurTblName(), table, inBoth) != FM_SUCCESS) {
            FM_TRACE(Failure, "CurAlmMgrImpl::autoVerifyCurAlmByHisAlm getSameCsnBetweenTwoTbl %s fail",
                     table);
            status = FM_PART_SUCCESS;
            continue;
        }
        // The database answers from its rows, but only alarms still in memory can be dropped
        // below.
        std::list<long> inMemory;
        std::ranges::copy_if(inBoth, std::back_inserter(inMemory),
                             [this](long logId) { return bool(m_alarms.find(logId)); });
        // Must come before the splice, which empties inMemory.
        traceRepeatedAlarms(inMemory, table);
        repeated.splice(repeated.end(), inMemory);
    }
    if (!repeated.empty()) {
        dealRepeatedCurAlm(repeated);
        timer.setHandleNum(repeated.size());
    }
    return status;
}

void CurAlmMgrImpl::dealRepeatedCurAlm(const std::list<long>& logIds) {
    RelatedOp op{._bSendOMCClear = true};
    TimeInfoCache elementClocks;
    const Clearing clearing = Clearing::bySystem(ClearType::Normal, elementClocks);
    ErrSeq goneMeanwhile;
    forEachByList(logIds, goneMeanwhile, nullptr, [&](ListEntry& list, long logId) {
        if (dropRepeatedAlarm_cl(*list, logId, clearing, op)) {
            m_lists.remove(list);
        }
        return FM_SUCCESS;
    });
    sendRelatedOp(op);
}

/// Takes an alarm that the history has already out of memory and out of the current table. Answers whether it
/// was the last of its list, which the caller then erases.
bool CurAlmMgrImpl::dropRepeatedAlarm_cl(AlmListItem& list, long logId, const Clearing& clearing,
                                         RelatedOp& op) {
    AlarmEntry alarm = m_alarms.find(logId);
    if (!alarm) {
        // An id found in two history tables is collected twice, so a missing alarm is no error
        // here.
        return false;
    }
    const Role role = roleOf(list, logId);
    const bool isLast = role == Role::Representative && list.active.empty() && list.inactive.empty();
    // Both values are read now because the entry is released before they are needed.
    const long occurUtcTime = alarm->read().getOccurUtcTime();
    const long operateTimes = alarm->read().getAlmOperateTimes();

    // A representative whose list lives on is cleared as a mere repeat; only the last alarm of a
    // list closes the list as a whole.
    clearAndAckAlarm(*alarm, clearing, isLast ? Role::Representative : Role::Repeat, op);
    if (isLast) {
        reportListDeleted(*alarm, op);
    }
    // addDelLog, as in doDelAlarm_cl, would send the alarm to the history, where it is already.
    m_buffer.addDumpLog(logId);
    m_alarms.remove(alarm);

    if (role == Role::Representative) {
        // A remaining repeat takes over as representative, with the old one's operate count handed
        // on. Only when none can does the caller erase the list.
        return !replaceRepresentative_cl(list, operateTimes, op);
    }
    list.eraseRepeat(logId);
    noteLostRepeat_cl(list, occurUtcTime, op);
    return false;
}

}  // namespace Kofafm
