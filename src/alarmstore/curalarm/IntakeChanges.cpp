/*
 * Applies a reported change to the stored alarm it names, then swaps the caller's change for a
 * snapshot of that alarm. A serial change brings its own change flag; for other changes the fields
 * are compared, and the columns that differ make up the flag. Correlation flags are not copied but
 * looked up in a table that weighs the reported place, the stored place and the alarm's root id.
 * The list and the alarm must both be found before anything is altered.
 */
#include <algorithm>

#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"

namespace Kofafm {
namespace {

/// An alarm's place in a correlation, as three flags of its flag word.
struct Correlation {
    bool child;
    bool rootChild;
    bool root;

    static Correlation of(long flags) {
        return {getParamFlag(flags, ParamFlag::Child), getParamFlag(flags, ParamFlag::RootChild),
                getParamFlag(flags, ParamFlag::Root)};
    }

    // Writes all three flags, so the place held before is replaced and not added to.
    void writeTo(long& flags) const {
        setParamFlag(flags, ParamFlag::Child, child);
        setParamFlag(flags, ParamFlag::RootChild, rootChild);
        setParamFlag(flags, ParamFlag::Root, root);
    }

    bool operator==(const Correlation&) const = default;
};

// The four places the table knows. A mix such as child and root together equals none of them, so
// it matches no row.
constexpr Correlation kUnrelated{false, false, false};
constexpr Correlation kChild{true, false, false};
constexpr Correlation kRootChild{false, true, false};
constexpr Correlation kRoot{false, false, true};

/// What becomes of a stored alarm's place when its element reports another. An alarm to which the management
/// system has given a root id stays that root's child, whatever the element says.
struct Transition {
    // The first two places select a row; the last two are its outcomes, chosen by whether the
    // stored alarm's root id is empty.
    Correlation reported;
    Correlation stored;
    Correlation withoutRootId;
    Correlation withRootId;
};

// A pair without a row leaves the stored place alone. That covers equal places, a reported root
// child, and a reported child where a root child is stored.
constexpr Transition kTransitions[] = {
    {kUnrelated, kChild, kUnrelated, kChild},
    {kUnrelated, kRoot, kUnrelated, kUnrelated},
    {kUnrelated, kRootChild, kUnrelated, kRootChild},
    {kChild, kUnrelated, kChild, kChild},
    {kChild, kRoot, kRootChild, kRootChild},
    {kRoot, kUnrelated, kRoot, kRoot},
    {kRoot, kChild, kRoot, kRootChild},
    {kRoot, kRootChild, kRoot, kRootChild},
};

/// Answers whether the flag word changed.
bool applyCorrelation(const AlmRecord_t& change, AlmRecord_t& alarm) {
    // Kept because the row found is written over the same word. Example: root reported on a stored
    // child gives root without a root id, and root child with one.
    const long before = alarm.para8;
    const auto transition = std::ranges::find_if(kTransitions, [&](const Transition& candidate) {
        return candidate.reported == Correlation::of(change.para8) &&
               candidate.stored == Correlation::of(before);
    });
    if (transition != std::end(kTransitions)) {
        (alarm.getRootId().empty() ? transition->withoutRootId : transition->withRootId).writeTo(alarm.para8);
    }
    // Finding a row does not prove a change: an unrelated report on a stored child with a root id
    // writes child again, and the answer is false.
    return alarm.para8 != before;
}

// Only traces; the alarm keeps its place. Either root id is enough to keep it quiet.
void warnOfChildWithoutRoot(const AlmRecord_t& alarm) {
    const Correlation place = Correlation::of(alarm.para8);
    if ((place.child || place.rootChild) && alarm.getRootId().empty() && alarm.getDevRootID().empty()) {
        FM_TRACE(Failure,
                 "processRudoAlarmChange.RootId and devRootId are empty.Alarm:%ld.Child:%d.RootChild:%d",
                 alarm.Csn, place.child, place.rootChild);
    }
}

/// Copies what differs from the change into the alarm, and answers the change flag that names it.
std::string processRudoAlarmChange(const AlmRecord_t& change, AlmRecord_t& alarm) {
    // Read before applyCorrelation can alter the word, since the change flag is built from the old
    // value.
    const long oldPara8 = alarm.para8;
    // From such a change only the location is taken over; severity, text, root and flags stay as
    // stored.
    const bool locationOnly = CAlmValidCheck::isFromManagementSystem(change);
    std::vector<std::string_view> columns;

    if (alarm.getLocation() != change.getLocation()) {
        alarm.setLocation(change.getLocation());
        columns.push_back(Column::ExtendInfo);
    }
    if (!locationOnly) {
        if (alarm.getSeverity() != change.getSeverity()) {
            alarm.setSeverity(change.getSeverity());
            columns.push_back(Column::AlmLevel);
        }
        if (alarm.getAddtionalText() != change.getAddtionalText()) {
            alarm.setAddtionalText(change.getAddtionalText());
            columns.push_back(Column::AppendInfo);
        }
        if (alarm.getDevRootID() != change.getDevRootID()) {
            alarm.setDevRootID(change.getDevRootID());
            columns.push_back(Column::DevRootID);
        }
        if (applyCorrelation(change, alarm)) {
            columns.push_back(Column::Flags);
        }
    }

    // With no differing column this is still built, and the caller logs and reports the change all
    // the same.
    const std::string flag = changeFlagOf(columns, oldPara8);
    FM_TRACE(Progress, "setAlmChangeFlg_2, szChangeFlag = [%s]", flag);
    // Runs after the copying because it judges the new device root id and the new flags.
    if (!locationOnly) {
        warnOfChildWithoutRoot(alarm);
    }
    return flag;
}

}  // namespace

/// On success the handle holds the changed alarm in place of the change.
long CurAlmMgrImpl::processAlarmChange_il_cl(AlarmHandle& handle) {
    // Refers into the record behind the handle, so it must not be used once the handle is replaced
    // at the end.
    const AlmRecord_t& change = handle.read();
    if (change.getAgentCsn() == 0) {
        FM_TRACE(
            Failure,
            "CurAlmMgrImpl::processAlarmChange_il_cl, illegal change alarm, logId : %d, nefdn : %s, fdn : %s, devcsn : %d",
            change.Csn, change.NEFDNId, change.FDNId, change.DevCsn);
        return FM_FAIL;
    }
    // The list is looked up before the alarm, the same order as on the fault path.
    const ListEntry list = m_lists.find(change.getListId());
    if (!list) {
        FM_TRACE(
            Failure,
            "CurAlmMgrImpl::processAlarmChange_il_cl, not found source list, list id : %d, dev csn : %d, alarm id : %d",
            change.getListId(), change.getAgentCsn(), change.getAlarmId());
        return FM_FAIL;
    }
    const AlarmEntry source = m_alarms.find(change.getRelatedLogId());
    if (!source) {
        FM_TRACE(
            Progress,
            "CurAlmMgrImpl::processAlarmChange_il_cl, not find source, nefdn:%s, devcsn:%d, logId:%d, listId: %d",
            change.NEFDNId, change.getAgentCsn(), change.getRelatedLogId(), change.getListId());
        return FM_FAIL;
    }

    AlmRecord_t& alarm = source->write();
    alarm.setRelatedLogId(change.getRelatedLogId());
    // A serial change replaces just the agent serial number and the flag; the other reported
    // fields are not compared.
    if (change.Cat == SubType::SerialChange) {
        alarm.setAgentCsn(change.getAgentCsn());
        alarm.setAlmChangeFlg(change.getAlmChangeFlg());
    } else {
        alarm.setAlmChangeFlg(processRudoAlarmChange(change, alarm));
    }
    // The change may concern a repeat as well as the representative, so the event flag follows
    // from the role the list gives this alarm.
    markOperation(alarm, eventFlagOf(roleOf(*list, alarm.Csn)));
    // Recorded while the source entry is still in scope, before the snapshot is made.
    m_buffer.addChangeLog(alarm);
    handle = snapshotForReport(*source, SubType::Change);
    return FM_SUCCESS;
}

}  // namespace Kofafm
