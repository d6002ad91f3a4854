/*
 * Changes fields of alarms that stay current, such as the element they belong to, their severity,
 * flags and link. The new value is written to the alarm in memory, and queueChange hands the
 * matching column values to m_buffer for the rows. Both steps happen under the attribute mutex, so
 * that changes to the same alarm are queued in the order in which memory received them. That mutex
 * is taken before the table's read lock throughout, and a new method must keep this order to avoid
 * a deadlock. Apart from modifyAlarmIdentifier, the methods also post the alarms they report as
 * changed.
 */
#include <algorithm>

#include "alarmstore/common/Post.h"
#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "alarmstore/outside/faultbase/RecStringMap.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

FMNameValue_t numberFor(const char* column, long value) {
    return {column, LongToString(value)};
}

// Any mode but Set subtracts, so a negative level raises the number. If the levels ran from 1 to
// 4, a present 3 less 1 would give 2, and 3 less 5 would give -2 and so 1. The range is applied to
// the long before the cast, as a value such as 300 would not fit a signed char.
signed char redefinedSeverity(signed char present, long mode, long level) {
    // Any level beyond this leads out of the range anyway, and the subtraction must not overflow.
    constexpr long kFar = 1000;
    const long wanted = mode == RedefineMode::Set ? level : present - std::clamp(level, -kFar, kFar);
    const CRecStringMap* severities = CRecStringMap::Instance();
    return static_cast<signed char>(
        std::clamp<long>(wanted, severities->getAlmLevelMin(), severities->getAlmLevelMax()));
}

}  // namespace

/// Called with the attribute mutex held.
void CurAlmMgrImpl::queueChange(std::list<long> logIds, NameValues changes) {
    // All the ids receive the same column values, so alarms with different values need a call
    // each. The id list can be empty: updateNefdn and deleteLink call this even if they found no
    // alarm.
    AlarmAttribute_t attribute{std::move(logIds), std::move(changes)};
    m_buffer.addModLog(attribute);
}

// What one run of updateNefdn carries from alarm to alarm. The references point to the caller's
// arguments, so it must not outlive that call.
struct CurAlmMgrImpl::Renaming {
    const FdnUpdateSource& source;
    const std::map<long, long>& objectNumbers;
    long elementNumber;

    std::set<long>& unclearedIds;
    std::list<long> renumberedIds;  ///< The alarms whose row does not have the element's number yet.
    AlarmHandles representatives;
};

long CurAlmMgrImpl::updateNefdn(const FdnUpdateSource& rename, const std::map<long, long>& fdnIds,
                                long newNeFdnId, std::set<long>& unclearedIds) {
    CCalculateTime timer("CurAlmMgrImpl::updateNefdn", 0);
    // The caller's set is an output only; whatever it held before is lost.
    unclearedIds.clear();
    Renaming renaming{rename, fdnIds, newNeFdnId, unclearedIds};
    {
        const MutexGuard attributeGuard(m_attributeMutex);
        const ReadGuard guard = m_tableLock.read();
        for (const AlmListItem& list : m_lists) {
            updateSingleAlarmNeFdn(list.representative, Role::Representative, renaming);
            for (const long logId : list.repeats()) {
                updateSingleAlarmNeFdn(logId, Role::Repeat, renaming);
            }
        }
        // Read before the move in the next statement empties the list.
        timer.setHandleNum(renaming.renumberedIds.size());
        // One change serves all these rows, since they get the same type and number.
        queueChange(std::move(renaming.renumberedIds),
                    {numberFor(Column::NEType, rename.neType), numberFor(Column::NEFDNId, newNeFdnId)});
    }
    post(PostProcess::Resynchronised, renaming.representatives);
    return FM_SUCCESS;
}

// Handles three cases: the object lies under the old FDN and everything is renamed, only the
// reporting element lies under it and just NEFDNId changes, or neither does and the alarm is left
// alone. Only representatives are marked and collected, so a list is reported once however many
// repeats it has.
void CurAlmMgrImpl::updateSingleAlarmNeFdn(long logId, Role role, Renaming& renaming) {
    const FdnUpdateSource& source = renaming.source;
    const AlarmEntry stored = m_alarms.find(logId);
    if (!stored) {
        return;
    }
    if (!CAlmValidCheck::isFdnParent(source.oldFdn, stored->read().getMoDn(), true)) {
        // An element under the old FDN that reports on an object elsewhere: the directory renames it under
        // its own number, which the alarm keeps, and so its type.
        if (source.oldFdn != source.newFdn &&
            CAlmValidCheck::isFdnParent(source.oldFdn, stored->read().NEFDNId, true)) {
            AlmRecord_t& alarm = stored->write();
            replaceStrFirst(alarm.NEFDNId, source.oldFdn, source.newFdn);
            if (role == Role::Representative) {
                markOperation(alarm, ALM_EVENT_WHOLE_LIST);
                renaming.representatives.push_back(*stored);
            }
        }
        return;
    }
    AlmRecord_t& alarm = stored->write();
    // Tells the caller which alarms of the renamed element are still uncleared; those of the
    // branch above are not among them.
    if (!alarm.isCleared()) {
        renaming.unclearedIds.insert(logId);
    }

    const long objectNumber = alarm.get(ExtParam::ObjectFdnNumber);
    const auto mapped = renaming.objectNumbers.find(objectNumber);
    if (mapped != renaming.objectNumbers.end() && mapped->second != objectNumber) {
        FM_TRACE(
            Progress,
            "CurAlmMgrImpl::updateSingleAlarmNeFdn, should never happen here!!! Csn %d old FDNID %d new FDNID %d",
            logId, objectNumber, mapped->second);
        alarm.set(ExtParam::ObjectFdnNumber, mapped->second);
        // Queued alarm by alarm, because the number depends on the object, unlike the element's
        // number below.
        queueChange({logId}, {numberFor(Column::FDNId, mapped->second)});
    }
    // An alarm that has the element's number already is not queued for it again.
    if (alarm.get(ExtParam::NeFdnNumber) != renaming.elementNumber) {
        renaming.renumberedIds.push_back(logId);
        alarm.set(ExtParam::NeFdnNumber, renaming.elementNumber);
    }

    // In FDNId only the old part is replaced, so that the path below the element survives: with
    // "NE=1" renamed to "NE=7", "NE=1,Board=2" becomes "NE=7,Board=2". NEFDNId is overwritten
    // whole.
    replaceStrFirst(alarm.FDNId, source.oldFdn, source.newFdn);
    alarm.NEFDNId = source.newNeFdn;
    alarm.NEType = source.neType;
    if (role == Role::Representative) {
        markOperation(alarm, ALM_EVENT_WHOLE_LIST);
        renaming.representatives.push_back(*stored);
    }
}

void CurAlmMgrImpl::applyAckNotClearRules(SeverityRule rule) {
    if (rule == nullptr) {
        return;
    }
    AlarmHandles changed;
    {
        const MutexGuard attributeGuard(m_attributeMutex);
        const ReadGuard guard = m_tableLock.read();
        // Collects the ids by new level so that each level needs one queued change: alarms 5 and 9
        // going to level 2 and alarm 7 to level 3 make two changes, not three.
        std::map<long, std::list<long>> idsBySeverity;
        for (const AlmListItem& list : m_lists) {
            const std::size_t changedBefore = changed.size();
            // Declared outside the inner loop because the trace after it needs the level; that is
            // the last one the rule gave, even if the list's alarms got different ones.
            long severity = 0;
            // Cleared repeats are left out and keep their severity.
            for (const long logId : list.representativeAndActive()) {
                const AlarmEntry stored = m_alarms.find(logId);
                if (stored && rule(stored->read(), severity)) {
                    AlmRecord_t& alarm = stored->write();
                    alarm.setSeverity(static_cast<signed char>(severity));
                    markOperation(alarm, eventFlagOf(roleOf(list, logId)));
                    changed.push_back(*stored);
                    idsBySeverity[severity].push_back(logId);
                }
            }
            if (changed.size() != changedBefore) {
                FM_TRACE(Progress, "applyAckNotClearRules,lstCsnNum:%d, lNewLevel:%d",
                         changed.size() - changedBefore, severity);
            }
        }
        for (auto& [severity, logIds] : idsBySeverity) {
            queueChange(std::move(logIds), {numberFor(Column::AlmLevel, severity)});
        }
    }
    if (!changed.empty()) {
        // Runs after both locks are released, unlike the post in deleteLink.
        post(PostProcess::AttributesChanged, changed);
        FM_TRACE(Progress, "applyAckNotClearRules messCode: %d, almNum %d",
                 static_cast<unsigned>(PostProcess::AttributesChanged), changed.size());
    }
}

long CurAlmMgrImpl::modifyAlarmIdentifier(long logId, long flagNumber, long on) {
    const MutexGuard attributeGuard(m_attributeMutex);
    const ReadGuard guard = m_tableLock.read();
    const AlarmEntry stored = m_alarms.find(logId);
    if (!stored) {
        FM_TRACE(Detail, "CCurAlmLogImpl::modifyAlarmIdentifier, can't find alarm with logID=%d", logId);
        return FM_ALARM_NOT_FOUND;
    }
    // The flags are read, changed and written back as one number, and the row gets that whole
    // number too. Without the mutex, two calls for different flags of one alarm could undo each
    // other.
    long flags = stored->read().getFlag();
    setParamFlag(flags, static_cast<char>(flagNumber), static_cast<char>(on));
    stored->write().setFlag(flags);
    queueChange({logId}, {numberFor(Column::Flags, flags)});
    return FM_SUCCESS;
}

void CurAlmMgrImpl::deleteLink(const std::string& linkFdn) {
    const MutexGuard attributeGuard(m_attributeMutex);
    const ReadGuard guard = m_tableLock.read();
    // A set, because several alarms of one list may have the link while the list is to be reported
    // once.
    std::set<long> listIds;
    std::list<long> logIds;
    for (AlarmHandle& stored : m_alarms) {
        // The empty FDN is no link: it is what all other alarms have.
        if (!linkFdn.empty() && stored.read().LinkFDNId == linkFdn) {
            AlmRecord_t& alarm = stored.write();
            alarm.LinkFDNId.clear();
            alarm.LinkType = kNoLinkType;
            listIds.insert(alarm.getListId());
            logIds.push_back(alarm.Csn);
        }
    }

    AlarmHandles representatives;
    for (const long listId : listIds) {
        const ListEntry list = m_lists.find(listId);
        if (const AlarmEntry representative = representativeOf(list)) {
            // The representative is reported for its list even if only a repeat had the link.
            markOperation(representative->write(), ALM_EVENT_WHOLE_LIST);
            representatives.push_back(*representative);
        }
    }
    post(PostProcess::AttributesChanged, representatives);
    // The row holds a number for the link, so it gets kNoFdn where memory has an empty string.
    queueChange(std::move(logIds), {numberFor(Column::LinkFDNId, CFdnManager::kNoFdn),
                                    numberFor(Column::LinkType, kNoLinkType)});
}

int CurAlmMgrImpl::levelRedefine(const std::list<long>& logIds, long mode, long level) {
    AlarmHandles changed;
    {
        const MutexGuard attributeGuard(m_attributeMutex);
        const ReadGuard guard = m_tableLock.read();
        // Unknown ids and alarms whose DevCsn is 0 are skipped, and the result is still
        // FM_SUCCESS. In Subtract mode an id that occurs twice is lowered twice, as the second
        // round starts from the severity left by the first.
        for (const long logId : logIds) {
            const AlarmEntry stored = m_alarms.find(logId);
            if (!stored) {
                FM_TRACE(Progress, "levelRedefine, not find source csn:%d", logId);
                continue;
            }
            if (const AlmRecord_t& alarm = stored->read(); alarm.DevCsn == 0) {
                FM_TRACE(Failure, "levelRedefine, illegal change alarm, csn:%d, nefdn:%s, fdn:%s, devcsn:%d",
                         logId, alarm.NEFDNId, alarm.FDNId, alarm.DevCsn);
                continue;
            }
            if (mode != RedefineMode::Set && mode != RedefineMode::Subtract) {
                FM_TRACE(Failure, "levelRedefine, illegal redefineMode: %d", mode);
                // The mode is the same for all ids, so this return comes before any alarm has been
                // changed.
                return FM_FAIL;
            }
            AlmRecord_t& alarm = stored->write();
            alarm.setSeverity(redefinedSeverity(alarm.getSeverity(), mode, level));
            // Queues the severity as limited by redefinedSeverity, not the requested level, so
            // that row and memory agree.
            queueChange({logId}, {numberFor(Column::AlmLevel, alarm.getSeverity())});

            // The event flag and the Fault sub type are set on the alarm that makeAlarm builds for
            // the report, not through the stored entry. It is marked as a representative whatever
            // its role in its list.
            AlmRecord_t& report = changed.emplace_back(makeAlarm(alarm)).shared();
            markOperation(report, ALM_EVENT_REPRESENTATIVE);
            report.setEventSubType(SubType::Fault);
            FM_TRACE(Progress, "find source, nefdn:%s, devcsn:%d, csn:%d", alarm.NEFDNId, alarm.DevCsn,
                     logId);
        }
    }
    post(PostProcess::Reported, changed);
    FM_TRACE(Progress, "CurAlmMgrImpl::levelRedefine, levelRedefine %d, changAlms: %d ", logIds.size(),
             changed.size());
    return FM_SUCCESS;
}

}  // namespace Kofafm
