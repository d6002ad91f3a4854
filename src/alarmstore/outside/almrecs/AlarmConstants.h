#pragma once

#include "alarmstore/outside/almrecs/ExtensionTables.h"

namespace Kofafm {

/// What a record is (`Cat`, the event sub-type): on the way in, and in the reports that go out.
namespace SubType {
inline constexpr signed char Fault = 1;
inline constexpr signed char Clear = 2;
inline constexpr signed char Event = 3;
inline constexpr signed char Change = 9;
inline constexpr signed char ListReport = 11;      ///< A report about an alarm list.
inline constexpr signed char SeverityNotice = 19;  ///< A report that the severity was changed.
inline constexpr signed char SerialChange = 20;    ///< The device serial number of an alarm changed.
}  // namespace SubType

// The alarm event flag: what a reported record stands for in its list.
inline constexpr signed char ALM_EVENT_REPRESENTATIVE = 0;
inline constexpr signed char ALM_EVENT_REPEAT = 1;
inline constexpr signed char ALM_EVENT_LIST_ONLY = 2;
/// A representative that was deleted with its list, took the list over, or stands for a change of all of it.
inline constexpr signed char ALM_EVENT_WHOLE_LIST = 3;

namespace Severity {
inline constexpr signed char Critical = 1;
inline constexpr signed char Major = 2;
inline constexpr signed char Minor = 3;
inline constexpr signed char Warning = 4;
}  // namespace Severity

/// The acknowledged and cleared flags as one number.
namespace AlarmStatus {
inline constexpr long Active = 1;
inline constexpr long Acknowledged = 2;
inline constexpr long Cleared = 3;
inline constexpr long Finished = 4;  ///< Acknowledged and cleared.
}  // namespace AlarmStatus

/// Operator ids that are no user.
namespace Operators {
inline constexpr long System = -1;
inline constexpr long Element = -2;  ///< The network element sent the clear.
}  // namespace Operators

namespace ClearType {
inline constexpr long Normal = 1;
inline constexpr long Overload = 6;  ///< Cleared by pruning.
}  // namespace ClearType

/// The clear category of alarms that their element never clears by itself.
inline constexpr long kManualClearCategory = 2;

/// What a clear must have in common with its fault.
namespace MatchStrategy {
inline constexpr signed char Default = 0;   ///< BySerial with a device serial number, else ByObject.
inline constexpr signed char BySerial = 1;  ///< NE FDN and device serial number.
inline constexpr signed char ByObject = 2;  ///< Object FDN and alarm id.
inline constexpr signed char Ip = 3;        ///< As ByObject, and clears may overtake their faults.
}  // namespace MatchStrategy

/// The numbers of the flags in `para8` (see getParamFlag).
namespace ParamFlag {
inline constexpr char Child = 6;
inline constexpr char RootChild = 7;
inline constexpr char Root = 8;
inline constexpr char Persist = 9;
}  // namespace ParamFlag

/// Integer extension parameters with a meaning. Hosts keep their own in rows 2 and above.
namespace ExtParam {
inline constexpr ExtIndex ListId{0, 0};
inline constexpr ExtIndex PreLogId{0, 1};
inline constexpr ExtIndex RelatedLogId{0, 2};
inline constexpr ExtIndex OccurNeTime{0, 3};
inline constexpr ExtIndex OccurUtcTime{0, 4};
inline constexpr ExtIndex OccurDst{0, 5};
inline constexpr ExtIndex AckUtcTime{0, 6};
inline constexpr ExtIndex AckDst{0, 7};
inline constexpr ExtIndex ClearNeTime{0, 8};
inline constexpr ExtIndex ClearUtcTime{0, 9};
inline constexpr ExtIndex ClearDst{0, 10};
inline constexpr ExtIndex ClearType{0, 11};
inline constexpr ExtIndex ClearCategory{0, 12};
inline constexpr ExtIndex MatchStrategy{0, 13};
inline constexpr ExtIndex SpecialStatus{0, 14};
inline constexpr ExtIndex NeFdnNumber{0, 15};      ///< Filled when a row is read.
inline constexpr ExtIndex ObjectFdnNumber{0, 16};  ///< Filled when a row is read.
inline constexpr ExtIndex OccurCount{0, 17};
inline constexpr ExtIndex FirstOccurNeTime{0, 18};
inline constexpr ExtIndex FirstOccurUtcTime{0, 19};
inline constexpr ExtIndex FirstOccurDst{0, 20};
inline constexpr ExtIndex OperateTimes{0, 21};
inline constexpr ExtIndex ProcessMode{1, 0};
inline constexpr ExtIndex BackupedOnSource{1, 1};
inline constexpr ExtIndex NewSerial{1, 12};  ///< In a record of SubType::SerialChange.
inline constexpr ExtIndex TraceTag{1, 14};   ///< The host's own mark, shown in the traces of merging.
}  // namespace ExtParam

/// Text extension parameters with a meaning.
namespace ExtText {
inline constexpr ExtIndex AdditionalText{0, 0};
inline constexpr ExtIndex DevRootId{0, 1};
inline constexpr ExtIndex RootId{0, 2};
inline constexpr ExtIndex ChangeFlag{0, 3};
}  // namespace ExtText

}  // namespace Kofafm
