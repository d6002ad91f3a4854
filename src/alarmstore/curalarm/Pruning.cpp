/*
 * Keeps the table of current alarms near its maximum by removing about a tenth of that maximum per
 * run, and holds intake back while removed alarms wait to be stored. A run takes the table lock
 * for writing and goes through stages of rising loss until its quota is met. The stages gather
 * what they did in one RelatedOp, which is reported only after the lock has been released. The
 * delay works apart from this: it measures the buffer of deleted alarms against the same maximum
 * and sleeps in steps of one second.
 */
#include <algorithm>
#include <functional>
#include <ranges>

#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/curalarm/tables/FMBoundedHeap.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/ServiceFronts.h"
#include "alarmstore/outside/faultmsg/MessageSendTool.h"

namespace Kofafm {
namespace {

/// One run prunes this part of the maximum.
constexpr unsigned long kPruningDivisor = 10;
// With a maximum of 1000, a table of 1500 alarms is not yet full, and one of 1501 is.
constexpr double kFullAbove = 1.5;

/// The whole lists that pruning takes before it touches live alarms, from the cheapest loss on.
enum ListLevel { Finished, OnlyCleared, AwaitsManualClear, ListLevelCount };

// Sorts a list by what its removal would lose; nothing means that the list must not go as a whole
// yet. A cleared representative whose list still has active repeats matches neither case and so
// stays.
std::optional<ListLevel> levelOf(const AlmListItem& list, const AlmRecord_t& representative) {
    if (representative.isCleared() && list.active.empty()) {
        return representative.isAcknowledged() ? Finished : OnlyCleared;
    }
    if (!representative.isCleared() && representative.isAcknowledged() &&
        representative.getClearCategory() == kManualClearCategory) {
        // Active repeats do not matter here, so a list of this level can still hold some; they are
        // cleared and deleted along with it.
        return AwaitsManualClear;
    }
    return std::nullopt;
}

/// How far the history is behind, in percent of the maximum, and how many seconds intake waits for it at
/// most.
struct Backlog {
    unsigned long fromPercent;
    int maxWaits;
};

// The percentages must rise and the first must be 0, because a state is found by counting the
// entries reached and taking one off. The last entry lets intake wait for up to a minute.
constexpr Backlog kBacklogStates[] = {{0, 0}, {20, 10}, {50, 60}};

}  // namespace

bool CurAlmMgrImpl::isCurMemoryFull() const {
    return static_cast<double>(m_alarms.size()) > kFullAbove * static_cast<double>(m_maxCount);
}

void CurAlmMgrImpl::pruneIfOverloaded() {
    // This first look spares the usual intake the write lock; fullProcess_il_cl looks again once
    // it holds the lock.
    if (!isOverloaded()) {
        return;
    }
    FM_TRACE(Progress, "addRecords fullprocess curSize : %d, _maxCount : %d", m_alarms.size(), m_maxCount);
    RelatedOp op{._bSendOMCClear = true};
    if (fullProcess_il_cl(op)) {
        sendEventForAlmListFullProcess(op);
    }
}

/// Answers whether there was still reason to prune.
bool CurAlmMgrImpl::fullProcess_il_cl(RelatedOp& op) {
    const WriteGuard guard = m_tableLock.write();
    if (!isOverloaded()) {
        return false;  // Another intake has pruned while this one waited for the lock.
    }
    // A maximum of 10000 gives a quota of 1000. A maximum below 10 would give 0 by integer
    // division, so at least one alarm is asked for.
    const long needProcNum = static_cast<long>(std::max(m_maxCount / kPruningDivisor, 1UL));
    const CCalculateTime timer("fullProcess_il_cl", needProcNum);
    TimeInfoCache elementClocks;
    const Clearing clearing = Clearing::bySystem(ClearType::Overload, elementClocks);

    // Repeats go before whole lists, and project alarms before the others. The last stage alone
    // takes lists that levelOf spares.
    const std::pair<const char*, std::function<long(long need)>> stages[] = {
        {"fullProcess project merger Alm, needProcNum:%d",
         [&](long need) { return fullProcessMergedAlarm_il_cl(need, clearing, Repeats::Project, op); }},
        {"fullProcess project  AlmList, needProcNum:%d",
         [&](long need) { return fullProcessAlarmList_il_cl(need, clearing, false, op); }},
        {"fullProcess normal merger alm, needProcNum:%d",
         [&](long need) { return fullProcessMergedAlarm_il_cl(need, clearing, Repeats::Normal, op); }},
        {"fullProcess normal AlmList, needProcNum:%d",
         [&](long need) { return fullProcessAlarmList_il_cl(need, clearing, true, op); }},
        {"fullProcess clear&ack Alm, needProcNum:%d",
         [&](long need) { return fullProcessDelUnclearedAlarm_il_cl(need, clearing, op); }},
    };
    long removed = 0;
    long removedByLastStage = 0;
    for (const auto& [announcement, stage] : stages) {
        FM_TRACE(Progress, announcement, needProcNum - removed);
        // Each stage is asked only for what is still lacking: if the first removes 300 of 1000,
        // the second is asked for 700.
        removedByLastStage = stage(needProcNum - removed);
        removed += removedByLastStage;
        if (removed >= needProcNum) {
            break;
        }
    }
    CFMAudit::Instance()->handleSysAudit(removedByLastStage > 0 ? FM_SUCCESS : FM_FAIL, removed, 0,
                                         AuditOperation::Pruning, getUpperLimit());
    return true;
}

long CurAlmMgrImpl::fullProcessMergedAlarm_il_cl(long need, const Clearing& clearing, Repeats which,
                                                 RelatedOp& op) {
    long count = 0;
    // Inactive repeats of all lists go before any active one is touched. The count is checked
    // between lists and not within one, so the result can exceed the need.
    for (ListEntry list = m_lists.begin(); list && count < need; ++list) {
        count += fullProcessInactiveAlarm_cl(*list, clearing.system, which, op);
    }
    for (ListEntry list = m_lists.begin(); list && count < need; ++list) {
        count += fullProcessActiveAlarm_cl(*list, clearing, which, op);
    }
    FM_TRACE(Progress, "fullProcessMergedAlarm_il_cl, needProcNum : %d, count : %d", need, count);
    return count;
}

long CurAlmMgrImpl::fullProcessAlarmList_il_cl(long need, const Clearing& clearing, bool allLists,
                                               RelatedOp& op) {
    // One walk serves all levels: in a storm these walks are most of what an alarm costs.
    std::vector<long> listIdsByLevel[ListLevelCount];
    forEachRepresentative([&](const AlmListItem& list, const AlarmHandle& representative) {
        const std::optional<ListLevel> level = levelOf(list, representative.read());
        if (level && (allLists || isProjectAlarm(representative.read()))) {
            listIdsByLevel[*level].push_back(list.listId);
        }
    });

    long count = 0;
    // The join runs through the levels in the order of ListLevel, so every finished list goes
    // before the first that is only cleared. Only ids were kept from the walk, as the lists are
    // removed while this loop runs.
    for (const long listId : listIdsByLevel | std::views::join) {
        // Under the table lock for writing, what the walk found is still there.
        ListEntry list = m_lists.find(listId);
        AlarmEntry representative = representativeOf(list);
        finishAndDelete_cl(*list, representative, Role::Representative, clearing, op);
        // The 1 stands for the representative. A list with two active and three inactive repeats
        // therefore counts as 6.
        count += 1 + fullProcessActiveAlarm_cl(*list, clearing, Repeats::Every, op);
        count += fullProcessInactiveAlarm_cl(*list, clearing.system, Repeats::Every, op);
        m_lists.remove(list);
        if (count > need) {
            FM_TRACE(Progress, "fullProcessAlarmList_il_cl, needProcNum : %d, count : %d", need, count);
            break;
        }
    }
    return count;
}

long CurAlmMgrImpl::fullProcessDelUnclearedAlarm_il_cl(long need, const Clearing& clearing, RelatedOp& op) {
    // Every list yields at least its representative, so no more lists than the need have to be
    // kept, however many there are.
    FMBoundedHeap heap(std::min(m_lists.size(), static_cast<std::size_t>(need)));
    forEachRepresentative([&](const AlmListItem& list, const AlarmHandle& representative) {
        heap.push(representative.read().getOccurUtcTime(), list.listId);
    });
    const std::vector<FMBoundedHeap::Pair>& oldestLists = heap.sort();

    // The representatives go last, so each goes with a list that has no repeats left.
    const std::function<long(ListEntry&)> levels[] = {
        [&](ListEntry& list) {
            return fullProcessInactiveAlarm_cl(*list, clearing.system, Repeats::Every, op);
        },
        [&](ListEntry& list) { return fullProcessActiveAlarm_cl(*list, clearing, Repeats::Every, op); },
        [&](ListEntry& list) {
            AlarmEntry representative = m_alarms.find(list->representative);
            // A list without a stored representative counts for nothing and is left in place.
            if (!representative) {
                return 0L;
            }
            finishAndDelete_cl(*list, representative, Role::Representative, clearing, op);
            m_lists.remove(list);
            return 1L;
        },
    };
    long count = 0;
    for (const auto& level : levels) {
        for (const auto& [occurUtcTime, listId] : oldestLists) {
            // The list is looked up by id in each pass, because the heap holds ids and not
            // entries.
            if (ListEntry list = m_lists.find(listId)) {
                count += level(list);
            }
            // This can end the work within a pass. With a need of 3 and two lists of two inactive
            // repeats each, the count goes from 2 to 4, and both lists keep their active repeats
            // and representatives.
            if (count > need) {
                return count;
            }
        }
    }
    return count;
}

void CurAlmMgrImpl::sendEventForAlmListFullProcess(RelatedOp& op) {
    FM_TRACE(
        Progress,
        "CAlmRecTask::sendEventForAlmListFullProcess, delete alm size: %d, clear alm size: %d,ack alm size:%d",
        op._delAlms.size(), op._clearAlms.size(), op._ackAlms.size());
    // The two notices enclose the reports, so their order must stay as it is.
    CFMMessageSendTool::instance()->sendOtherNotifyMessage(Notification::PruningBegins);
    sendRelatedOp(op);
    CFMMessageSendTool::instance()->sendOtherNotifyMessage(Notification::PruningEnds);
}

/// Slows intake down while removed alarms pile up faster than they are stored.
void CurAlmMgrImpl::checkForDelay() const {
    // The limit is set by the state on entry and does not change if the backlog grows or shrinks
    // during the wait.
    const int maxWaits = kBacklogStates[getDelAlmCacheState()].maxWaits;
    if (maxWaits == 0) {
        return;
    }
    FM_TRACE(Progress, "CurAlmMgr::checkForDelay>> delay max times(%d)", maxWaits);
    for (int waits = 1; !mustStop("CurAlmMgr::checkForDelay"); ++waits) {
        Clock::instance().sleep(std::chrono::seconds(1));
        // The wait ends early only at state 0. If it began at state 2, a fall to state 1 does not
        // end it.
        if (waits == maxWaits || getDelAlmCacheState() == 0) {
            return;
        }
    }
}

/// An index into kBacklogStates.
long CurAlmMgrImpl::getDelAlmCacheState() const {
    // Without a maximum there is no percentage, and the division below would be by zero.
    if (m_maxCount == 0) {
        return 0;
    }
    const std::size_t waiting = m_buffer.getDelAlmBuffSize();
    // The division rounds down. With a maximum of 1000, 199 waiting alarms are 19 percent and give
    // state 0, while 250 are 25 percent, reach two entries and give state 1.
    const std::size_t percent = waiting * 100 / m_maxCount;
    const long state =
        std::ranges::count_if(kBacklogStates,
                              [&](const Backlog& backlog) { return percent >= backlog.fromPercent; }) -
        1;
    if (state != 0) {
        FM_TRACE(Progress, "CurAlmMgr::getDelAlmCacheState>>delAlmBuff size:%ld,lStatus(%ld),lBuffPoint(%ld)",
                 waiting, state, percent);
    }
    return state;
}

}  // namespace Kofafm
