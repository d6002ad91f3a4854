/*
 * Changes named attributes of current alarms in memory, queues the same change for the database
 * when asked, and tells other parts of the service. The changes are first turned into setters,
 * once for the whole call, and then applied to each alarm through its list. A ChangeOp collects
 * the alarms to report on the way, and the messages go out after the attribute mutex is released.
 * Log ids and list ids are never changed, because alarms are found by them.
 */
#include "alarmstore/common/Post.h"
#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/evtpush/AlmEFDImpl.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "alarmstore/outside/nbside/AlarmSupplierImplMgr.h"

namespace Kofafm {
namespace {

constexpr unsigned long kMaxPendingChanges = 1'000'000;

/// Alarms are filed under these; changing one would lose the alarm.
bool changesAnId(const FMNameValue_t& change) {
    return change.name == Column::Csn || change.name == Column::ListId;
}

// The test keeps the trace quiet when there is nothing to send; post() itself already passes over
// an empty list.
void postChanges(PostProcess code, const AlarmHandles& alarms) {
    if (!alarms.empty()) {
        post(code, alarms);
        FM_TRACE(Progress, "CAlarmListMgr::setAlmAttr, the code of massage is: %d, rec size: %d",
                 static_cast<unsigned>(code), alarms.size());
    }
}

// Works on copies, because the event flag set here is meant for the receivers and must not show in
// the stored alarms. Empty handles are skipped.
void forwardChanges(const AlarmHandles& changed) {
    AlarmHandles copies;
    for (const AlarmHandle& alarm : changed) {
        if (alarm) {
            copies.push_back(makeAlarm(alarm.read()));
            copies.back()->setAlarmEventFlag(ALM_EVENT_REPEAT);
        }
    }
    CAlmEFDImpl::Instance()->AddRecords(copies);
    AlarmSupplierImplMgr::instance()->AddRecords(copies);
}

}  // namespace

long CurAlmMgrImpl::setAlarmAttrByLogId(const AlarmAttribute_t& attribute, std::list<long>& failedIds,
                                        ChangeOp& changeOp, bool sendEvent, bool storeToDB) {
    // Refuses before anything is touched, so memory and database do not drift apart. At exactly
    // 1,000,000 pending changes the call is refused already; a call with storeToDB false is not
    // held back.
    if (const unsigned long pending = m_buffer.getDoingModBufSize();
        storeToDB && pending >= kMaxPendingChanges) {
        FM_TRACE(Progress, "CurAlmMgr::setAlarmAttrByLogId, the modify buff size if up limit,full size:%d",
                 pending);
        return FM_FAIL;
    }
    const std::vector<Setter> setters = settersOf(attribute.changes);
    // What the database is to get: the changes without the id columns, and only the log ids that
    // were changed in memory.
    AlarmAttribute_t applied{.changes = attribute.changes};
    applied.changes.remove_if(changesAnId);
    ErrSeq failures;
    {
        // Held across both the change in memory and addModLog, so that concurrent calls queue
        // their changes in the order in which memory took them.
        const MutexGuard guard(m_attributeMutex);
        forEachByList(attribute.logIds, failures, nullptr, [&](const ListEntry& list, long logId) {
            const long status = setAlarmAttr_cl(*list, logId, attribute, setters, changeOp);
            if (status == FM_SUCCESS) {
                applied.logIds.push_back(logId);
            }
            return status;
        });
        if (storeToDB) {
            m_buffer.addModLog(applied);
        }
    }
    // FM_ALARM_NOT_FOUND is the one failure that setAlarmAttr_cl answers.
    failedIds.splice(failedIds.end(), failures[FM_ALARM_NOT_FOUND]);

    postChanges(PostProcess::AttributesChanged, changeOp._chgAlms);
    postChanges(PostProcess::SeverityChanged, changeOp._lvlChgAlms);
    if (sendEvent) {
        forwardChanges(changeOp._chgAlms);
    }
    return FM_SUCCESS;
}

// Pairs each usable change with its accessor and final value, so that the loop over the alarms
// needs no lookups by name.
std::vector<CurAlmMgrImpl::Setter> CurAlmMgrImpl::settersOf(const NameValues& changes) const {
    std::vector<Setter> setters;
    for (const FMNameValue_t& change : changes) {
        const QZFMAlarmFieldProp* column = QZFMAlarmFieldPropManager::instance()->find(change.name);
        const AlmAttr* accessor = m_attributes.getAttr(change.name.c_str());
        // This test has to come first, as the next branch dereferences `column`.
        if (column == nullptr || accessor == nullptr || changesAnId(change)) {
            FM_TRACE(Progress, "AlarmAttribute name:%s not handle", change.name);
        } else if (column->dataType == FieldType::Fdn) {
            // The table reads a decimal value as a number of the directory, and memory must agree with it.
            setters.push_back({accessor, CFdnManager::instance()->fdnOfAttribute(change.value.c_str())});
        } else {
            setters.push_back({accessor, change.value});
        }
    }
    return setters;
}

// A representative is always reported, a repeat only when _bSentEvent is set.
long CurAlmMgrImpl::setAlarmAttr_cl(AlmListItem& list, long logId, const AlarmAttribute_t& attribute,
                                    const std::vector<Setter>& setters, ChangeOp& changeOp) {
    const AlarmEntry stored = m_alarms.find(logId);
    if (!stored) {
        return FM_ALARM_NOT_FOUND;
    }
    const Role role = roleOf(list, logId);
    const bool isReported = role == Role::Representative || changeOp._bSentEvent;
    if (isReported) {
        changeOp._oriAlms.push_back(*stored);
    }

    AlmRecord_t& alarm = stored->write();
    // Saved before the setters run, because one of them may overwrite para8 and the change flag
    // needs the former value.
    const long oldPara8 = alarm.para8;
    for (const auto& [accessor, value] : setters) {
        accessor->setStrValue(alarm, value.c_str());
    }
    markOperation(alarm, eventFlagOf(role));
    if (role == Role::Repeat) {
        list.fileRepeat(logId, alarm.isCleared());  // The change may have been one of "IsCleared".
    } else if (!changeOp._bSentEvent) {
        // Replaces the flag that markOperation was given, for a representative whose change is not
        // to be sent as an event.
        alarm.setAlarmEventFlag(ALM_EVENT_LIST_ONLY);
        FM_TRACE(Progress, "setAlarmAttr, setAlarmEventFlag ALM_EVENT_LIST_ONLY");
    }

    if (isReported) {
        // Comes after the setters and flags, so that the change flag is written into the record
        // that is reported.
        setAlmChangeFlg(attribute, alarm, oldPara8);
        changeOp._chgAlms.push_back(*stored);
    }
    // Only the first change counts: a severity that stands second in the list brings no severity
    // notice.
    const bool changesSeverityFirst =
        !attribute.changes.empty() && attribute.changes.front().name == Column::AlmLevel;
    if (role == Role::Representative && changesSeverityFirst) {
        // Set before the snapshot, so that the notice carries this flag.
        stored->write().setAlarmEventFlag(ALM_EVENT_REPEAT);
        changeOp._lvlChgAlms.push_back(snapshotForReport(*stored, SubType::SeverityNotice));
    }
    return FM_SUCCESS;
}

void CurAlmMgrImpl::setAlmChangeFlg(const AlarmAttribute_t& attribute, AlmRecord_t& alarm, long oldPara8) {
    // The views point into the names held by `attribute`, which outlives them.
    std::vector<std::string_view> columns;
    for (const FMNameValue_t& change : attribute.changes) {
        columns.push_back(change.name);
    }
    const std::string flag = changeFlagOf(columns, oldPara8);
    FM_TRACE(Progress, "setAlmChangeFlg_1, szChangeFlag = [%s]", flag);
    alarm.setAlmChangeFlg(flag);
}

}  // namespace Kofafm
