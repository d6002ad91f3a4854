#pragma once

#include <map>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// What one operation did to the current alarms, gathered under its locks and reported after them.
struct ALARMSTORE_API RelatedOp {
    // Values of _firstOccurLists.
    static constexpr long kReportOnly = 0;
    static constexpr long kRecompute = 1;

    bool _bSendOMCClear = false;  ///< The cleared alarms also go out as the management system's own clears.
    AlarmHandles _delAlms;        ///< The representatives of deleted lists.
    AlarmHandles _clearAlms;
    AlarmHandles _ackAlms;
    AlarmHandles _otherAlms;
    /// The lists that lost a repeat, and whether their first occurrence may have gone with it.
    std::map<long, long> _firstOccurLists;
};

/// The outcome of an attribute change. It is only added to, and the messages carry all that it holds.
struct ALARMSTORE_API ChangeOp {
    AlarmHandles _oriAlms;     ///< The alarms as they were.
    AlarmHandles _chgAlms;     ///< The alarms as changed, with their change flag.
    AlarmHandles _lvlChgAlms;  ///< A notice for each representative whose first change is the severity.
    /// False: representatives are reported as ALM_EVENT_LIST_ONLY, and repeats not at all.
    bool _bSentEvent = true;
};

/// The operations for which CurAlmMgr::getLogIdByListIdAndStatus collects the alarms of lists.
namespace ListOperation {
inline constexpr char Acknowledge = 7;
inline constexpr char Unacknowledge = 8;
inline constexpr char Clear = 9;
inline constexpr char ForceClear = 12;
inline constexpr char Representative = 17;
}  // namespace ListOperation

/// The operations for which CurAlmMgr::filterLogIdByStatus keeps log ids.
namespace AlarmOperation {
inline constexpr char Acknowledge = 20;
inline constexpr char Unacknowledge = 21;
inline constexpr char Clear = 22;
inline constexpr char ForceClear = 23;
}  // namespace AlarmOperation

/// What a store does while another store or a verification runs.
namespace SyncType {
inline constexpr int NoWait = 0;
inline constexpr int WaitUnlessBusy = 1;  ///< As Wait, but never runs with more than 1000 pending operations.
inline constexpr int Wait = 2;
}  // namespace SyncType

/// The modes of CurAlmMgr::levelRedefine.
namespace RedefineMode {
inline constexpr long Set = 1;
inline constexpr long Subtract = 2;
}  // namespace RedefineMode

/// Decides whether an alarm gets a new severity, and which.
using SeverityRule = bool (*)(const AlmRecord_t& alarm, long& newSeverity);

/// The alarms that an element reports as active, by device serial number.
using ReportedAlarms = std::multimap<long, AlmRecord_t>;

/// The `matchMark` of a reported alarm that is current already.
inline constexpr signed char kMatchedMark = 8;

}  // namespace Kofafm
