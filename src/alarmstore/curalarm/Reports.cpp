/*
 * Prepares what messages say about stored alarms. The snapshots copy an alarm for one report and
 * then reset the marks of the stored one, and changeFlagOf lists the changed columns within a
 * fixed length.
 */
#include "alarmstore/curalarm/Reports.h"

#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

constexpr std::size_t kMaxChangeFlagLength = 255;

}  // namespace

AlarmHandle snapshotForReport(AlarmHandle& stored, signed char subType) {
    // The copy must come before the reset below, or it would lose the event flag and other marks
    // set for this report.
    AlarmHandle report = makeAlarm(stored.read());
    report.shared().setEventSubType(subType);
    stored->setEventSubType(SubType::Fault);
    return report;
}

AlarmHandle snapshotForReport(AlarmHandle& stored, signed char subType, signed char eventFlag) {
    AlarmHandle report = snapshotForReport(stored, subType);
    report.shared().setAlarmEventFlag(eventFlag);
    stored->setAlarmEventFlag(ALM_EVENT_REPRESENTATIVE);
    return report;
}

// The columns "a", "" and "para8" with a former value of 4 give "a,para8(4)". A negative oldPara8
// leaves out the brackets.
std::string changeFlagOf(const std::vector<std::string_view>& columns, long oldPara8) {
    std::string flag;
    const char* separator = "";
    for (const std::string_view column : columns) {
        if (column.empty()) {
            continue;
        }
        std::string piece = std::string(std::exchange(separator, ",")).append(column);
        if (column == Column::Flags && oldPara8 >= 0) {
            piece += "(" + LongToString(oldPara8) + ")";
        }
        // A column is added whole or not at all, and a shorter one after it may still fit.
        if (flag.size() + piece.size() <= kMaxChangeFlagLength) {
            flag += piece;
        }
    }
    return flag;
}

}  // namespace Kofafm
